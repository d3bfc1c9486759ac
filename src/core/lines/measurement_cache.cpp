/*
 * Stores each measurement as one packed text plus the lengths of its value and unit; reads cut the
 * text apart again from its end, so the timestamp's length is whatever remains. Every read first
 * compares the index with dropped_: older records come from a chunk that is itself a cache,
 * numbered from its own start. That check must come before any use of texts_, whose own reader
 * this class does not set. Dropping keeps texts, lengths and long lengths in step, and indexes
 * never shift.
 */
#include "core/lines/measurement_cache.h"

#include <algorithm>

void MeasurementCache::append(QStringView timestamp, QStringView value, QStringView unit)
{
    texts_.append_joined({timestamp, value, unit});
    if (value.size() < LONG && unit.size() < LONG) {
        lengths_.push_back({std::uint8_t(value.size()), std::uint8_t(unit.size())});
        return;
    }
    // Takes the index before the push below, so it is this record's own and the list stays sorted
    // for the binary searches. A value of 300 units with a unit of 2 stores {index, 300, 2} here
    // and LONG twice in lengths_.
    long_lengths_.push_back({lengths_.size(), value.size(), unit.size()});
    lengths_.push_back({LONG, LONG});
}

MeasurementCache::LongLengths MeasurementCache::lengths_of(std::size_t index) const
{
    const Lengths lengths = lengths_[index];
    // Testing the value alone is enough, because append() marks both fields LONG or neither.
    if (lengths.value != LONG)
        return {index, lengths.value, lengths.unit};
    return *std::lower_bound(
        long_lengths_.begin(), long_lengths_.end(), index,
        [](const LongLengths &entry, std::size_t wanted) { return entry.index < wanted; });
}

const MeasurementCache *MeasurementCache::chunk_for(std::size_t index, std::size_t &first) const
{
    // Called only for an index below dropped_, which drop_before() raises after making back_, so
    // back_ exists here.
    return back_->chunk_for(index, dropped_, first);
}

MeasurementRecord MeasurementCache::at(std::size_t index) const
{
    if (index < dropped_) {
        std::size_t first = 0;
        const MeasurementCache *chunk = chunk_for(index, first);
        return chunk ? chunk->at(index - first) : MeasurementRecord{};
    }
    const LongLengths lengths = lengths_of(index);
    // Latin-1, by far the usual case, is cut straight from the stored bytes.
    const QLatin1StringView latin1 = texts_.latin1(qsizetype(index));
    if (!latin1.isNull()) {
        // With 17 characters stored, a value of 4 and a unit of 1, the timestamp is the first 12.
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
    if (index < dropped_) {
        std::size_t first = 0;
        const MeasurementCache *chunk = chunk_for(index, first);
        if (chunk)
            return chunk->view(index - first, buffer);
        buffer.clear();
        return {};
    }
    const LongLengths lengths = lengths_of(index);
    texts_.read(qsizetype(index), buffer);
    const QStringView all(buffer);
    const qsizetype stamp = all.size() - lengths.value - lengths.unit;
    return {all.first(stamp), all.sliced(stamp, lengths.value), all.last(lengths.unit)};
}

std::optional<MeasurementBytes> MeasurementCache::ascii(std::size_t index) const
{
    if (index < dropped_) {
        std::size_t first = 0;
        const MeasurementCache *chunk = chunk_for(index, first);
        return chunk ? chunk->ascii(index - first) : std::nullopt;
    }
    const QLatin1StringView latin1 = texts_.latin1(qsizetype(index));
    // A Latin-1 character from 0x80 up takes two bytes in UTF-8, so one such character rules out
    // handing over the stored bytes.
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
    // Swapping with an empty vector frees the storage, which a plain clear() would keep.
    std::vector<LongLengths>().swap(long_lengths_);
    dropped_ = 0;
    if (back_)
        back_->forget();
}

void MeasurementCache::set_reader(Reader reader)
{
    if (!back_)
        back_ = std::make_unique<ReadBack<MeasurementCache>>();
    back_->set_reader(std::move(reader));
}

std::size_t MeasurementCache::drop_before(std::size_t limit)
{
    // The texts decide: they drop in whole blocks, and the lengths follow them.
    const std::size_t dropped = std::size_t(texts_.drop_before(qsizetype(limit)));
    // Also covers a drop of nothing at all, so the division below never sees a zero dropped_.
    if (dropped == dropped_)
        return dropped_;
    if (!back_)
        back_ = std::make_unique<ReadBack<MeasurementCache>>();
    dropped_ = dropped;
    back_->set_entry_bytes(texts_.dropped_bytes() / dropped_);
    lengths_.release_before(dropped_);
    // Finds the first long entry still in memory: with entries for records 40, 900 and 1500 and
    // dropped_ at 1000, the first two are erased.
    const auto kept = std::lower_bound(
        long_lengths_.begin(), long_lengths_.end(), dropped_,
        [](const LongLengths &entry, std::size_t wanted) { return entry.index < wanted; });
    long_lengths_.erase(long_lengths_.begin(), kept);
    return dropped_;
}

const QString &MeasurementCache::read_error() const
{
    static const QString none;
    return back_ ? back_->error() : none;
}

void MeasurementCache::clear_read_error() const
{
    if (back_)
        back_->clear_error();
}

std::size_t MeasurementCache::memory_used() const
{
    std::size_t total = texts_.memory_used() + lengths_.memory_used() +
                        long_lengths_.capacity() * sizeof(LongLengths);
    if (back_)
        total += sizeof(*back_) + back_->memory_used();
    return total;
}
