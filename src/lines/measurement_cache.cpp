/*
 * Stores each measurement as one joined text plus the lengths of its value and unit. The
 * timestamp's length is not stored: it is whatever remains of the text, and the readers cut the
 * three fields apart from that. Lengths normally take a byte each, and the rare longer ones go to
 * a side table. The texts and lengths share one index, so they must be appended and cleared
 * together.
 */
#include "lines/measurement_cache.h"

#include <algorithm>

void MeasurementCache::append(QStringView timestamp, QStringView value, QStringView unit)
{
    texts_.append_joined({timestamp, value, unit});
    // If either length reaches LONG, both go to the side table, and LONG in the byte entry points
    // there.
    if (value.size() < LONG && unit.size() < LONG) {
        lengths_.push_back({std::uint8_t(value.size()), std::uint8_t(unit.size())});
        return;
    }
    // Taken before the push below, lengths_.size() is the new record's own index.
    long_lengths_.push_back({lengths_.size(), value.size(), unit.size()});
    lengths_.push_back({LONG, LONG});
}

MeasurementCache::LongLengths MeasurementCache::lengths_of(std::size_t index) const
{
    const Lengths lengths = lengths_[index];
    if (lengths.value != LONG)
        return {index, lengths.value, lengths.unit};
    // Indexes are added in rising order and each LONG entry has its record, so the search lands on
    // an exact match.
    return *std::lower_bound(
        long_lengths_.begin(), long_lengths_.end(), index,
        [](const LongLengths &entry, std::size_t wanted) { return entry.index < wanted; });
}

MeasurementRecord MeasurementCache::at(std::size_t index) const
{
    const LongLengths lengths = lengths_of(index);
    // Latin-1, by far the usual case, is cut straight from the stored bytes.
    const QLatin1StringView latin1 = texts_.latin1(qsizetype(index));
    if (!latin1.isNull()) {
        // Latin-1 has one byte per UTF-16 unit, so the same lengths fit both forms. "12:00:00",
        // "12.5" and "kg" join to 14, and 14 - 4 - 2 = 8 is the timestamp.
        const qsizetype stamp = latin1.size() - lengths.value - lengths.unit;
        return {QString(latin1.first(stamp)), QString(latin1.sliced(stamp, lengths.value)),
                QString(latin1.last(lengths.unit))};
    }
    const QString all = texts_.at(qsizetype(index));
    const qsizetype stamp = all.size() - lengths.value - lengths.unit;
    return {all.first(stamp), all.sliced(stamp, lengths.value), all.last(lengths.unit)};
}

MeasurementView MeasurementCache::view(std::size_t index, QString &buffer) const
{
    const LongLengths lengths = lengths_of(index);
    texts_.read(qsizetype(index), buffer);
    const QStringView all(buffer);
    const qsizetype stamp = all.size() - lengths.value - lengths.unit;
    // The parts point into the caller's buffer and hold only until it is changed or destroyed.
    return {all.first(stamp), all.sliced(stamp, lengths.value), all.last(lengths.unit)};
}

std::optional<MeasurementBytes> MeasurementCache::ascii(std::size_t index) const
{
    const QLatin1StringView latin1 = texts_.latin1(qsizetype(index));
    // Bytes below 0x80 are the same in Latin-1 and UTF-8. A degree sign, 0xB0, is not, so such a
    // record yields nullopt.
    if (latin1.isNull() ||
        !std::all_of(latin1.begin(), latin1.end(), [](char c) { return (uchar(c) & 0x80) == 0; }))
        return std::nullopt;
    const LongLengths lengths = lengths_of(index);
    const QByteArrayView all(latin1.data(), latin1.size());
    const qsizetype stamp = all.size() - lengths.value - lengths.unit;
    return MeasurementBytes{all.first(stamp), all.sliced(stamp, lengths.value),
                            all.last(lengths.unit)};
}

void MeasurementCache::clear()
{
    texts_.clear();
    lengths_.clear();
    std::vector<LongLengths>().swap(long_lengths_);
}

std::size_t MeasurementCache::memory_used() const
{
    // Counts capacity, not size, because reserved room takes memory too.
    return texts_.memory_used() + lengths_.memory_used() +
           long_lengths_.capacity() * sizeof(LongLengths);
}
