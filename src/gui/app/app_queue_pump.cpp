#include "gui/app/serial_data_logger_app.h"

#include "gui/widgets/choice_box.h"

#include <QMainWindow>

void SerialDataLoggerApp::process_queue()
{
    // Neither box can change within one tick.
    const Instrument::PumpResult tick =
        instrument_.pump(encoding_var(), ui_.time_format_combo->shown_text());
    _flush_panes_guarded();

    Acquisition &acquisition = instrument_.acquisition();
    if (tick.lost)
        _end_lost_connection();
    else if (tick.out_of_time)
        acquisition.arm_tick(0);
    else if (acquisition.is_running())
        acquisition.arm_tick(Acquisition::PUMP_PERIOD_MS);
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
    instrument_.finish_earlier_connections(encoding_var(), ui_.time_format_combo->shown_text());
    _flush_panes_guarded();
}

void SerialDataLoggerApp::_end_lost_connection()
{
    Acquisition &acquisition = instrument_.acquisition();
    try {
        if (preferences_.reconnect_automatically && acquisition.is_running()) {
            _wait_for_lost_port();
        } else {
            services_.prompts->show_warning(root_, tr("Connection Lost"),
                                            tr("The serial connection was lost."));
            disconnect_serial();
        }
    } catch (...) {
        services_.print(QStringLiteral("Could not close the lost connection."));
    }
    // Should the disconnect have failed half-way, the pump keeps going rather than going deaf.
    if (acquisition.is_running())
        acquisition.arm_tick(Acquisition::PUMP_PERIOD_MS);
}
