#include "core/lines/session.h"

#include "core/text/decoders.h"
#include "core/text/line_patterns.h"
#include "core/text/line_texts.h"
#include "core/text/measurement_extraction.h"

Session::Session(Clock clock)
    : WEIGHT_PATTERN(make_weight_pattern()), DATE_PATTERN(make_date_pattern()),
      SEPARATOR_PATTERN(make_separator_pattern()), clock_(std::move(clock)),
      time_format_options_(build_time_format_options())
{}

QStringList Session::time_format_labels() const
{
    QStringList labels;
    for (const TimeFormatOption &option : time_format_options_)
        labels << option.label;
    return labels;
}

QString Session::add_console_entry(const QString &message)
{
    QString line = console_line(clock_(), message);
    debug_log_cache_.append(line);
    return line;
}

PacketOutcome Session::take_packet(const QByteArray &packet, QStringView encoding,
                                   const QString &time_format_label)
{
    PacketOutcome outcome;
    const std::optional<QString> decoded = decode_strict(packet, encoding);
    // Undecodable: the bytes as hex, unstripped, and nothing more.
    if (!decoded) {
        outcome.console_line = add_console_entry(undecodable_message(packet));
        outcome.undecodable = true;
        return outcome;
    }
    // Blank lines leave no trace.
    const QString text = strip_whitespace(*decoded);
    if (text.isEmpty())
        return outcome;
    outcome.console_line = add_console_entry(text);
    // Date headers, separators and lines without a number stop here.
    std::optional<ValueAndUnit> found =
        extract_measurement(text, WEIGHT_PATTERN, DATE_PATTERN, SEPARATOR_PATTERN);
    if (!found)
        return outcome;
    // One clock reading, so the milliseconds belong to the second shown. The label is read now,
    // at the moment of stamping: a change of format applies from the next measurement on.
    outcome.record_time = clock_();
    QString timestamp =
        compose_timestamp(time_format_options_, time_format_label, outcome.record_time);
    data_cache_.append(timestamp, found->value, found->unit);
    is_dirty_ = true;
    ++records_received_;
    outcome.record =
        MeasurementRecord{std::move(timestamp), std::move(found->value), std::move(found->unit)};
    return outcome;
}

void Session::restore_console_entry(const QString &line)
{
    debug_log_cache_.append(line);
    is_dirty_ = true;
}

void Session::restore_record(const QString &timestamp, const QString &value, const QString &unit)
{
    data_cache_.append(timestamp, value, unit);
    is_dirty_ = true;
    ++records_received_;
}

void Session::clear()
{
    data_cache_.clear();
    debug_log_cache_.clear();
    records_received_ = 0;
    is_dirty_ = false;
}

void Session::set_readers(PackedText::Reader console, MeasurementCache::Reader measurements)
{
    debug_log_cache_.set_reader(std::move(console));
    data_cache_.set_reader(std::move(measurements));
}

void Session::drop_before(std::size_t console, std::size_t measurements)
{
    debug_log_cache_.drop_before(qsizetype(console));
    data_cache_.drop_before(measurements);
}
