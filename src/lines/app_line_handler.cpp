#include "app/serial_data_logger_app.h"

#include "app/widget_choice_box.h"
#include "lines/decoders.h"
#include "lines/line_patterns.h"
#include "lines/line_texts.h"
#include "lines/measurement_extraction.h"
#include "lines/time_formats.h"

void SerialDataLoggerApp::_parse_packet(const QByteArray &packet)
{
    // 1-2. Decode strictly with the chosen character set.
    const std::optional<QString> decoded = decode_strict(packet, encoding_var.get());
    // 3. Undecodable: the bytes as hex, unstripped, and nothing more.
    if (!decoded) {
        _log_to_console(undecodable_message(packet));
        return;
    }
    // 4. Blank lines leave no trace.
    const QString text = strip_whitespace(*decoded);
    if (text.isEmpty())
        return;
    // 5. Every other line reaches the console.
    _log_to_console(text);
    // 6-9. Date headers, separators and lines without a number stop here.
    const std::optional<ValueAndUnit> found =
        extract_measurement(text, WEIGHT_PATTERN, DATE_PATTERN, SEPARATOR_PATTERN);
    if (!found)
        return;
    // 10-12. One clock reading, so the milliseconds belong to the second shown.
    const LocalDateTime reading = services().clock();
    const QString timestamp =
        compose_timestamp(time_format_options, time_format_combo->shown_text(), reading);
    // 13-16.
    data_cache.append(timestamp, found->value, found->unit);
    is_dirty = true;
    _update_save_button_state();
    ++records_received;
    // 17-18. The count is already up to date when the status line shows it.
    update_display(display_line(timestamp, found->value, found->unit));
    _defer_status(found->value, found->unit);
}
