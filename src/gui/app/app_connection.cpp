#include "gui/app/serial_data_logger_app.h"

#include "core/serial/port_settings.h"
#include "gui/panes/pane_batcher.h"

#include <QMainWindow>

namespace {

bool is_port_placeholder(const QString &port)
{
    return port.isEmpty() || port.contains(QStringLiteral("No COM ports")) ||
           port.contains(QStringLiteral("Error"));
}

} // namespace

void SerialDataLoggerApp::connect_serial()
{
    const QString port = port_var();
    if (is_port_placeholder(port)) {
        services_.prompts->show_error(root_, tr("Connection Error"),
                                      tr("Please select a valid COM port."));
        return;
    }

    const PortSettingsResult converted =
        port_settings_from_texts({port, baud_var(), databits_var(), parity_var(), stopbits_var()});
    Acquisition &acquisition = instrument_.acquisition();
    ConnectionStart started;
    if (converted.settings)
        started = acquisition.open(services_.ports, *converted.settings);
    if (!started.connection) {
        const QString error = converted.settings ? started.error : converted.error;
        services_.prompts->show_error(root_, tr("Connection Failed"),
                                      tr("Failed to open port ") + port +
                                          tr(".\nCheck parameters.\n\nSystem Error: ") + error);
        return;
    }

    // Lines an earlier connection queued before it ended are its own: they are handled now,
    // before the count restarts, instead of showing up as lines of the new connection.
    _finish_earlier_connections();

    acquisition.adopt(started);
    _journal_begin_session();
    toggle_controls_state(true);
    panes_->release_status();
    instrument_.session().restart_count();
    acquisition.start_reading();
    update_status(tr("Connected to ") + port, QStringLiteral("success"));
    _update_save_button_state();
    process_queue();
}

void SerialDataLoggerApp::disconnect_serial()
{
    // The reader stops at its own flag, which only this connection's close sets, so a reader
    // still alive later can never mistake a newer connection's start for its own.
    instrument_.acquisition().stop();
    _journal_end_session();
    toggle_controls_state(false);
    const QString message = tr("Disconnected"), style = QStringLiteral("danger");
    panes_->hold_status(message, style);
    update_status(message, style);
    _update_save_button_state();
}

void SerialDataLoggerApp::toggle_controls_state(bool is_connected)
{
    ui_.set_connected(is_connected);
}
