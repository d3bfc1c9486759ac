#include "app/serial_data_logger_app.h"

#include "serial/reader_worker.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <exception>

namespace {

constexpr int PUMP_PERIOD_MS = 100;
// A tick that has worked this long lets the window paint and answer before it goes on.
constexpr qint64 TICK_BUDGET_MS = 50;

} // namespace

void SerialDataLoggerApp::process_queue()
{
    QElapsedTimer worked;
    worked.start();
    bool lost = false;
    bool out_of_time = false;
    while (std::optional<QueueItem> item = data_queue.take()) {
        if (item->is_lost_marker()) {
            // A marker of an earlier connection reports a port that is closed already.
            if (item->connection != _current_connection_id())
                continue;
            lost = true;
            break;
        }
        _hand_over_packet(*item->packet);
        if (worked.elapsed() >= TICK_BUDGET_MS) {
            out_of_time = true;
            break;
        }
    }
    _flush_panes_guarded();

    if (lost)
        _end_lost_connection();
    else if (out_of_time)
        _arm_pump_tick(0);
    else if (is_running)
        _arm_pump_tick(PUMP_PERIOD_MS);
}

void SerialDataLoggerApp::_arm_pump_tick(int delay_ms)
{
    // One chain of ticks at a time: a tick armed before a Disconnect carries on for a Connect
    // that follows it, instead of a second chain starting beside it.
    if (pump_tick_armed_)
        return;
    pump_tick_armed_ = true;
    QTimer::singleShot(delay_ms, this, [this] {
        pump_tick_armed_ = false;
        process_queue();
    });
}

// A failing line handler costs its one line, never the lines behind it.
void SerialDataLoggerApp::_hand_over_packet(const QByteArray &packet)
{
    try {
        _parse_packet(packet);
    } catch (const std::exception &e) {
        services().print(QStringLiteral("Could not handle a received line: ") +
                         QString::fromLocal8Bit(e.what()));
    } catch (...) {
        services().print(QStringLiteral("Could not handle a received line."));
    }
}

void SerialDataLoggerApp::_flush_panes_guarded()
{
    try {
        _flush_panes();
    } catch (...) {
        services().print(QStringLiteral("Could not update the display panes."));
    }
}

void SerialDataLoggerApp::_finish_earlier_connections()
{
    while (std::optional<QueueItem> item = data_queue.take()) {
        if (!item->is_lost_marker())
            _hand_over_packet(*item->packet);
    }
    _flush_panes_guarded();
}

void SerialDataLoggerApp::_end_lost_connection()
{
    try {
        services().prompts->show_warning(root, QStringLiteral("Connection Lost"),
                                         QStringLiteral("The serial connection was lost."));
        disconnect_serial();
    } catch (...) {
        services().print(QStringLiteral("Could not close the lost connection."));
    }
    // Should the disconnect have failed half-way, the pump keeps going rather than going deaf.
    if (is_running)
        _arm_pump_tick(PUMP_PERIOD_MS);
}
