#include "gui/app/serial_data_logger_app.h"

#include <QMainWindow>
#include <QTimer>

void SerialDataLoggerApp::on_closing()
{
    // A second request while one is under way would arm a second sequence and could ask twice.
    if (shutdown_pending_)
        return;
    shutdown_pending_ = true;
    if (is_running())
        disconnect_serial();
    QTimer::singleShot(100, this, &SerialDataLoggerApp::_perform_shutdown);
}

void SerialDataLoggerApp::_perform_shutdown()
{
    // Waiting by re-arming keeps the window answering while the worker sees is_running cleared.
    if (_worker_alive()) {
        QTimer::singleShot(100, this, &SerialDataLoggerApp::_perform_shutdown);
        return;
    }
    if (is_dirty()) {
        const YesNoCancel answer = services_.prompts->ask_yes_no_cancel(
            root_, tr("Quit"),
            tr("You have unsaved data. Do you want to save it before quitting?"));
        if (answer == YesNoCancel::Yes)
            save_data_to_file(); // goes on only if the measurements were written
        const bool called_off =
            answer == YesNoCancel::Cancel || (answer == YesNoCancel::Yes && is_dirty());
        if (called_off) {
            shutdown_pending_ = false;
            return;
        }
    }
    _save_config();
    _journal_shut_down();
    _stop_publishing();
    // The application object is the window's child and goes with it; main() quits on destroyed.
    root_->deleteLater();
}

bool SerialDataLoggerApp::_worker_alive() const
{
    return acquisition().worker_alive();
}
