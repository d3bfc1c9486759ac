#include "app/serial_data_logger_app.h"

#include "lines/line_texts.h"
#include "lines/widget_line_pane.h"

#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <utility>

// The panes store an appended line at once and lay out only what is on screen, once per turn of
// the event loop; scrolling waits for the flush.
void SerialDataLoggerApp::_log_to_console(const QString &message)
{
    const QString line = console_line(services().clock(), message);
    debug_console->appendText(line);
    debug_log_cache.append(line);
    console_needs_scroll_ = true;
    _schedule_flush();
}

void SerialDataLoggerApp::update_display(const QString &message)
{
    data_display->appendText(message);
    scroll_display_on_flush_ = scroll_display_on_flush_ || auto_scroll_var.get();
    _schedule_flush();
}

// The status line is redrawn and restyled on every change, which costs more than handling the
// line itself; only the latest measurement's message can be seen, so it is shown at the flush.
void SerialDataLoggerApp::_defer_status(const QString &value, const QString &unit)
{
    status_pending_ = true;
    pending_value_ = value;
    pending_unit_ = unit;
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

void SerialDataLoggerApp::_flush_panes()
{
    // The console follows its newest line whatever Auto-scroll says.
    if (console_needs_scroll_)
        debug_console->scrollToEnd();
    console_needs_scroll_ = false;
    // Without Auto-scroll a user who scrolled up keeps reading where they are.
    if (scroll_display_on_flush_)
        data_display->scrollToEnd();
    scroll_display_on_flush_ = false;
    if (std::exchange(status_pending_, false)) {
        const QString message = QStringLiteral("Receiving data... Last: ") +
                                std::exchange(pending_value_, QString()) + QLatin1Char(' ') +
                                std::exchange(pending_unit_, QString());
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
    scroll_display_on_flush_ = false;
    status_pending_ = false;
    pending_value_ = QString();
    pending_unit_ = QString();
    status_before_pending_ = QString();
    data_display->clear();
    console_needs_scroll_ = false;
    debug_console->clear();
    // Fresh containers, so a long run's memory is given back.
    data_cache.clear();
    debug_log_cache.clear();
    records_received = 0;
    is_dirty = false;
    _update_save_button_state();
    update_status(QStringLiteral("Display and cache cleared."), QStringLiteral("warning"));
}
