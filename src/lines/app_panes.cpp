#include "app/serial_data_logger_app.h"

#include "lines/line_texts.h"

#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include <utility>

namespace {

// One insert for everything pending: appending line by line is what costs under a flood.
void insert_at_end(QPlainTextEdit *pane, const QString &text)
{
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

void scroll_to_end(QPlainTextEdit *pane)
{
    QScrollBar *bar = pane->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void delete_all(QPlainTextEdit *pane)
{
    QTextCursor cursor(pane->document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

} // namespace

namespace {

// Pending lines are inserted at the latest after this many, so a pump tick's time budget covers
// the pane work too, and no single insert keeps the window from painting for long. Scrolling
// and the status line wait for the flush: each costs a layout, and only the last can be seen.
constexpr int INSERT_CHUNK_LINES = 500;

} // namespace

void SerialDataLoggerApp::_log_to_console(const QString &message)
{
    const QString line = console_line(services().clock(), message);
    pending_console_text_ += line;
    debug_log_cache.append(line);
    if (++pending_lines_ >= INSERT_CHUNK_LINES)
        _insert_pending_lines();
    _schedule_flush();
}

void SerialDataLoggerApp::update_display(const QString &message)
{
    pending_display_text_ += message;
    scroll_display_on_flush_ = scroll_display_on_flush_ || auto_scroll_var.get();
    _schedule_flush();
}

// The status line is redrawn and restyled on every change, which costs more than handling the
// line itself; only the latest measurement's message can be seen, so it is shown at the flush.
void SerialDataLoggerApp::_defer_status(const QString &message)
{
    pending_status_ = message;
    status_before_pending_ = status_label->text();
    _schedule_flush();
}

// Whoever appends, the panes catch up on the next turn of the event loop; the pump also
// flushes at the end of each tick and before it opens a box.
void SerialDataLoggerApp::_schedule_flush()
{
    if (flush_scheduled_)
        return;
    flush_scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        flush_scheduled_ = false;
        _flush_panes();
    });
}

void SerialDataLoggerApp::_insert_pending_lines()
{
    pending_lines_ = 0;
    if (!pending_console_text_.isEmpty()) {
        insert_at_end(debug_console, pending_console_text_);
        pending_console_text_.clear();
        console_needs_scroll_ = true;
    }
    if (!pending_display_text_.isEmpty()) {
        insert_at_end(data_display, pending_display_text_);
        pending_display_text_.clear();
    }
}

void SerialDataLoggerApp::_flush_panes()
{
    _insert_pending_lines();
    // The console follows its newest line whatever Auto-scroll says.
    if (console_needs_scroll_)
        scroll_to_end(debug_console);
    console_needs_scroll_ = false;
    // Without Auto-scroll a user who scrolled up keeps reading where they are.
    if (scroll_display_on_flush_)
        scroll_to_end(data_display);
    scroll_display_on_flush_ = false;
    if (!pending_status_.isNull()) {
        const QString message = std::exchange(pending_status_, QString());
        // A status set since (connect, disconnect) is newer than the measurement: it stays.
        const bool unchanged =
            status_label->text().constData() == status_before_pending_.constData();
        status_before_pending_ = QString();
        if (unchanged)
            update_status(message, QStringLiteral("success"));
    }
}

void SerialDataLoggerApp::clear_data_and_display()
{
    if (is_running) {
        _flush_panes(); // the user answers while seeing the panes as they are
        const bool ok = services().prompts->ask_ok_cancel(
            root, QStringLiteral("Clear Data"),
            QStringLiteral("This will clear both displays and the internal cache. Continue?"));
        if (!ok)
            return;
    }
    pending_display_text_.clear();
    scroll_display_on_flush_ = false;
    pending_status_ = QString();
    status_before_pending_ = QString();
    delete_all(data_display);
    pending_console_text_.clear();
    pending_lines_ = 0;
    console_needs_scroll_ = false;
    delete_all(debug_console);
    // Fresh containers, so a long run's memory is given back.
    data_cache.clear();
    debug_log_cache.clear();
    records_received = 0;
    is_dirty = false;
    _update_save_button_state();
    update_status(QStringLiteral("Display and cache cleared."), QStringLiteral("warning"));
}
