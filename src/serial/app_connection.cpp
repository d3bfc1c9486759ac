#include "app/serial_data_logger_app.h"

#include "app/widget_choice_box.h"
#include "serial/port_settings.h"
#include "serial/reader_worker.h"

#include <QMainWindow>
#include <QPushButton>

#include <chrono>

namespace {

constexpr std::chrono::milliseconds DISCONNECT_WAIT{200};

bool is_port_placeholder(const QString &port)
{
    return port.isEmpty() || port.contains(QStringLiteral("No COM ports")) ||
           port.contains(QStringLiteral("Error"));
}

} // namespace

std::uint64_t SerialDataLoggerApp::_current_connection_id() const
{
    return serial_connection ? serial_connection->id() : 0;
}

void SerialDataLoggerApp::connect_serial()
{
    const QString port = port_var.get();
    if (is_port_placeholder(port)) {
        services().prompts->show_error(root, QStringLiteral("Connection Error"),
                                       QStringLiteral("Please select a valid COM port."));
        return;
    }

    const PortSettingsResult converted = port_settings_from_texts(
        {port, baud_var.get(), databits_var.get(), parity_var.get(), stopbits_var.get()});
    ConnectionStart started;
    if (converted.settings) {
        started = open_connection(services().ports, *converted.settings, data_queue,
                                  ++connection_counter_);
    }
    if (!started.connection) {
        const QString error = converted.settings ? started.error : converted.error;
        services().prompts->show_error(
            root, QStringLiteral("Connection Failed"),
            QStringLiteral("Failed to open port ") + port +
                QStringLiteral(".\nCheck parameters.\n\nSystem Error: ") + error);
        return;
    }

    // Lines an earlier connection queued before it ended are its own: they are handled now,
    // before the count restarts, instead of showing up as lines of the new connection.
    _finish_earlier_connections();

    // 1.
    if (serial_connection)
        serial_connection->close();
    serial_connection = started.connection;
    // 2.
    is_running = true;
    // 3.
    toggle_controls_state(true);
    // 4.
    records_received = 0;
    // 5.
    worker_thread = started.worker;
    if (!reader_guard_)
        reader_guard_ = std::make_shared<ReaderGuard>();
    reader_guard_->watch(serial_connection, worker_thread);
    worker_thread->start();
    // 6.
    update_status(QStringLiteral("Connected to ") + port, QStringLiteral("success"));
    // 7.
    _update_save_button_state();
    // 8.
    process_queue();
}

void SerialDataLoggerApp::disconnect_serial()
{
    // 1. The reader stops at its own flag, which only this connection's close sets, so a
    // reader still alive later can never mistake a newer connection's start for its own.
    if (is_running)
        is_running = false;
    if (serial_connection)
        serial_connection->close();
    // 2. The reader looks at its flag every few tens of milliseconds, so this rarely times out.
    if (worker_thread && worker_thread->is_alive())
        worker_thread->wait(DISCONNECT_WAIT);
    // 3. The reader closes the port itself as it ends: only its thread ever touches the port.
    // 4.
    toggle_controls_state(false);
    // 5.
    update_status(QStringLiteral("Disconnected"), QStringLiteral("danger"));
    // 6.
    _update_save_button_state();
}

void SerialDataLoggerApp::toggle_controls_state(bool is_connected)
{
    using State = ChoiceBox::State;
    const State list_state = is_connected ? State::Disabled : State::ReadOnly;
    connect_button->setEnabled(!is_connected);
    disconnect_button->setEnabled(is_connected);
    com_port_combo->set_state(list_state);
    refresh_button->setEnabled(!is_connected);
    // Editable again as created, so that a rate the list does not offer can still be typed.
    baud_rate_combo->set_state(is_connected ? State::Disabled : State::Normal);
    databits_combo->set_state(list_state);
    stopbits_combo->set_state(list_state);
    parity_combo->set_state(list_state);
    encoding_combo->set_state(list_state);
}
