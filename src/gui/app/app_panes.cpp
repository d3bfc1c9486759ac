/*
 * Passes console lines to the instrument and display text to the panes, and empties both together
 * on a confirmed clear, so panes and caches agree afterwards.
 */
#include "gui/app/serial_data_logger_app.h"

#include "gui/panes/pane_batcher.h"

#include <QMainWindow>

void SerialDataLoggerApp::_log_to_console(const QString &message)
{
    instrument_.add_console_message(message);
}

void SerialDataLoggerApp::update_display(const QString &message)
{
    panes_->append_display(message, auto_scroll_var());
}

void SerialDataLoggerApp::clear_data_and_display()
{
    if (is_running()) {
        const bool ok = services_.prompts->ask_ok_cancel(
            root_, tr("Clear Data"),
            tr("This will clear both displays and the internal cache. Continue?"));
        if (!ok)
            return;
    }
    panes_->clear();
    // Asked anew after the question: a connection that ended while it stood hands over no session
    // start.
    instrument_.clear(is_running() ? std::optional(_journal_session_start()) : std::nullopt);
    _update_save_button_state();
    update_status(tr("Display and cache cleared."), QStringLiteral("warning"));
}
