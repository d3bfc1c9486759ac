/*
 * Supplies the per-entry reads that EntryLines builds on, from two kinds of cache. Console entries
 * are stored with their line feed, so the single-line reads drop it. Display lines are put
 * together from a record's timestamp, value and unit, so only the whole-entry read adds one.
 */
#include "core/lines/cache_lines.h"

#include "core/lines/measurement_cache.h"
#include "core/lines/packed_text.h"
#include "core/text/line_texts.h"

qsizetype ConsoleLines::entries() const
{
    return cache_.size();
}

qsizetype ConsoleLines::single_length(qsizetype entry) const
{
    return cache_.length(entry) - 1;
}

void ConsoleLines::read_single(qsizetype entry, QString &into) const
{
    cache_.read(entry, into);
    into.chop(1);
}

QLatin1StringView ConsoleLines::single_latin1(qsizetype entry) const
{
    const QLatin1StringView stored = cache_.latin1(entry);
    // A null view is passed on as it is, having nothing to chop; an entry of just a line feed
    // gives an empty view that is not null.
    return stored.isNull() ? stored : stored.chopped(1);
}

void ConsoleLines::read_entry(qsizetype entry, QString &into) const
{
    cache_.read(entry, into);
}

qsizetype DisplayLines::entries() const
{
    return qsizetype(cache_.size());
}

qsizetype DisplayLines::single_length(qsizetype entry) const
{
    // ASCII takes one byte per character, so the byte sizes give the length without filling
    // record_buffer_.
    if (const std::optional<MeasurementBytes> ascii = cache_.ascii(std::size_t(entry)))
        return display_line_length(ascii->timestamp.size(), ascii->value.size(),
                                   ascii->unit.size());
    const MeasurementView record = cache_.view(std::size_t(entry), record_buffer_);
    return display_line_length(record.timestamp.size(), record.value.size(), record.unit.size());
}

void DisplayLines::read_single(qsizetype entry, QString &into) const
{
    const MeasurementView record = cache_.view(std::size_t(entry), record_buffer_);
    put_display_line(into, record.timestamp, record.value, record.unit);
}

QLatin1StringView DisplayLines::single_latin1(qsizetype entry) const
{
    const std::optional<MeasurementBytes> ascii = cache_.ascii(std::size_t(entry));
    if (!ascii)
        return {};
    put_display_line(latin1_buffer_, ascii->timestamp, ascii->value, ascii->unit);
    // The view points into latin1_buffer_, which the next call overwrites.
    return QLatin1StringView(latin1_buffer_);
}

void DisplayLines::read_entry(qsizetype entry, QString &into) const
{
    read_single(entry, into);
    into += QLatin1Char('\n');
}
