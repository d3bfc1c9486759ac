#include "gui/app/serial_data_logger_app.h"

#include "core/text/line_texts.h"
#include "gui/panes/pane_batcher.h"
#include "gui/widgets/choice_box.h"

void SerialDataLoggerApp::_parse_packet(const QByteArray &packet)
{
    _parse_packet(packet, ui_.time_format_combo->shown_text());
}

void SerialDataLoggerApp::_parse_packet(const QByteArray &packet, const QString &time_format)
{
    const PacketOutcome outcome = session_.take_packet(packet, encoding_var(), time_format);
    if (!outcome.console_line)
        return;
    panes_->append_console(*outcome.console_line);
    _journal_add_console(*outcome.console_line, outcome.undecodable ? packet : QByteArray());
    if (!outcome.record)
        return;
    const MeasurementRecord &record = *outcome.record;
    const qint64 epoch_ms = epoch_ms_of(outcome.record_time);
    _journal_add_record(record, epoch_ms);
    chart_feed_.note(epoch_ms);
    _update_save_button_state();
    // The count is already up to date when the status line shows it.
    update_display(display_line(record.timestamp, record.value, record.unit));
    panes_->defer_status(record.value, record.unit);
}
