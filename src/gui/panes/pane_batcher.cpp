#include "gui/panes/pane_batcher.h"

#include "gui/panes/line_pane.h"

#include <QLabel>
#include <QTimer>

#include <utility>

PaneBatcher::PaneBatcher(LinePane *console, LinePane *display, QLabel *status_label,
                         ShowStatus show_status, QObject *parent)
    : QObject(parent), console_(console), display_(display), status_label_(status_label),
      show_status_(std::move(show_status))
{}

void PaneBatcher::append_console(const QString &line)
{
    console_->appendText(line);
    console_needs_scroll_ = true;
    schedule();
}

void PaneBatcher::append_display(const QString &line, bool auto_scroll)
{
    display_->appendText(line);
    scroll_display_ = scroll_display_ || auto_scroll;
    schedule();
}

void PaneBatcher::defer_status(const QString &value, const QString &unit)
{
    // Only the last one is seen: its text is put together at the flush.
    status_.pending = true;
    status_.value = value;
    status_.unit = unit;
    status_.text_before = status_label_->text();
    schedule();
}

void PaneBatcher::hold_status(const QString &message, const QString &style)
{
    held_ = StatusMessage{message, style};
    status_ = DeferredStatus{};
}

void PaneBatcher::release_status()
{
    held_.reset();
}

void PaneBatcher::schedule()
{
    if (flush_scheduled_)
        return;
    flush_scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        flush_scheduled_ = false;
        flush();
    });
}

void PaneBatcher::flush()
{
    // The console follows its newest line whatever Auto-scroll says.
    if (std::exchange(console_needs_scroll_, false))
        console_->scrollToEnd();
    // Without Auto-scroll a user who scrolled up keeps reading where they are.
    if (std::exchange(scroll_display_, false))
        display_->scrollToEnd();
    if (std::exchange(status_.pending, false)) {
        // A status set since (connect, disconnect) is newer than the measurement: it stays.
        const bool unchanged = status_label_->text().constData() == status_.text_before.constData();
        const DeferredStatus deferred = std::exchange(status_, DeferredStatus{});
        if (unchanged) {
            if (held_)
                show_status_(held_->message, held_->style);
            else
                show_status_(tr("Receiving data... Last: ") + deferred.value + QLatin1Char(' ') +
                                 deferred.unit,
                             QStringLiteral("success"));
        }
    }
    emit flushed();
}

void PaneBatcher::clear()
{
    scroll_display_ = false;
    status_ = DeferredStatus{};
    display_->clear();
    console_needs_scroll_ = false;
    console_->clear();
}
