/*
 * Passes packets to the instrument with the chosen encoding and time format, and shows the line
 * spans that come back through the sink in the panes.
 */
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
    instrument_.take_packet(packet, encoding_var(), time_format);
    instrument_.deliver();
}

void SerialDataLoggerApp::_show_lines(const LineSpan &span)
{
    const MeasurementRecord *last = nullptr;
    for (const ReceivedLine &line : span.lines) {
        // Null means no console line; an empty but non-null text is still appended.
        if (!line.console.isNull())
            panes_->append_console(line.console);
        if (line.record) {
            last = &*line.record;
            update_display(display_line(last->timestamp, last->value, last->unit));
        }
    }
    // Of three records all are displayed, but only the third reaches the status; without records,
    // button and status stay as they are.
    if (!last)
        return;
    _update_save_button_state();
    // The count is already up to date when the status line shows it; restored lines were not
    // received now.
    if (!span.restored)
        panes_->defer_status(last->value, last->unit);
}
