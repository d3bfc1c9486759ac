#include "gui/app/serial_data_logger_app.h"

#include "gui/widgets/choice_box.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <exception>

void SerialDataLoggerApp::process_queue()
{
    QElapsedTimer worked;
    worked.start();
    bool lost = false;
    bool out_of_time = false;
    const QString time_format = ui_.time_format_combo->shown_text();
    // The clock is read every few short lines (a line takes microseconds, and under a flood
    // reading the clock for each cost as much as storing it) and after every long one.
    qsizetype unclocked = 0;
    while (std::optional<QueueItem> item = acquisition_.take()) {
        if (item->is_lost_marker()) {
            // A marker of an earlier connection reports a port that is closed already.
            if (item->connection != acquisition_.current_connection_id())
                continue;
            lost = true;
            break;
        }
        _hand_over_packet(*item->packet, time_format);
        unclocked += 1 + item->packet->size() / 1024;
        if (unclocked < 16)
            continue;
        unclocked = 0;
        if (worked.elapsed() >= Acquisition::TICK_BUDGET_MS) {
            out_of_time = true;
            break;
        }
    }
    // One batch per tick for the journal's writer thread.
    _send_journal_batch();
    _flush_panes_guarded();

    if (lost)
        _end_lost_connection();
    else if (out_of_time)
        acquisition_.arm_tick(0);
    else if (acquisition_.is_running())
        acquisition_.arm_tick(Acquisition::PUMP_PERIOD_MS);
}

// A failing line handler costs its one line, never the lines behind it.
void SerialDataLoggerApp::_hand_over_packet(const QByteArray &packet, const QString &time_format)
{
    try {
        _parse_packet(packet, time_format);
    } catch (const std::exception &e) {
        services_.print(QStringLiteral("Could not handle a received line: ") +
                        QString::fromLocal8Bit(e.what()));
    } catch (...) {
        services_.print(QStringLiteral("Could not handle a received line."));
    }
}

// A failing pane update must not stop the pump: the lines are in the caches already.
void SerialDataLoggerApp::_flush_panes_guarded()
{
    try {
        _flush_panes();
    } catch (...) {
        services_.print(QStringLiteral("Could not update the display panes."));
    }
}

void SerialDataLoggerApp::_finish_earlier_connections()
{
    const QString time_format = ui_.time_format_combo->shown_text();
    while (std::optional<QueueItem> item = acquisition_.take()) {
        if (!item->is_lost_marker())
            _hand_over_packet(*item->packet, time_format);
    }
    _send_journal_batch();
    _flush_panes_guarded();
}

void SerialDataLoggerApp::_end_lost_connection()
{
    try {
        if (preferences_.reconnect_automatically && acquisition_.is_running()) {
            _wait_for_lost_port();
        } else {
            services_.prompts->show_warning(root_, QStringLiteral("Connection Lost"),
                                            QStringLiteral("The serial connection was lost."));
            disconnect_serial();
        }
    } catch (...) {
        services_.print(QStringLiteral("Could not close the lost connection."));
    }
    // Should the disconnect have failed half-way, the pump keeps going rather than going deaf.
    if (acquisition_.is_running())
        acquisition_.arm_tick(Acquisition::PUMP_PERIOD_MS);
}
