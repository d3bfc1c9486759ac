#pragma once

#include "core/lines/measurement_record.h"
#include "core/lines/packed_text.h"
#include "core/lines/read_back.h"
#include "core/util/index_iterator.h"
#include "core/util/paged_vector.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

// The three texts of one record, borrowed from a buffer that the next read overwrites.
struct MeasurementView
{
    QStringView timestamp;
    QStringView value;
    QStringView unit;
};

// The three texts of a record that holds only ASCII, as stored: already UTF-8.
struct MeasurementBytes
{
    QByteArrayView timestamp;
    QByteArrayView value;
    QByteArrayView unit;
};

// The measurements of a run, oldest first, in a few large blocks: a record costs about as
// many bytes as its texts hold instead of three separate strings. Each record is one packed
// entry (timestamp, value and unit one after the other) plus the lengths of value and unit,
// so every text comes back exactly as it went in, whatever characters it holds.
//
// Like PackedText, a long run can drop its oldest records from memory and read them back through
// the owner's reader; views stay valid until the next call on this object, and a failed read-back
// answers with empty texts and leaves its reason in read_error().
class MeasurementCache
{
public:
    using Reader = ReadBack<MeasurementCache>::Reader;

    MeasurementCache() = default;
    MeasurementCache(MeasurementCache &&) noexcept = default;
    MeasurementCache &operator=(MeasurementCache &&) noexcept = default;

    void append(QStringView timestamp, QStringView value, QStringView unit);
    void push_back(const MeasurementRecord &record)
    {
        append(record.timestamp, record.value, record.unit);
    }
    std::size_t size() const { return lengths_.size(); }
    bool empty() const { return lengths_.empty(); }
    MeasurementRecord at(std::size_t index) const;
    MeasurementRecord operator[](std::size_t index) const { return at(index); }
    MeasurementRecord front() const { return at(0); }
    MeasurementRecord back() const { return at(size() - 1); }
    // The record's texts decoded into `buffer`, valid until the buffer changes: lets a writer
    // walk a million records without a million allocations.
    MeasurementView view(std::size_t index, QString &buffer) const;
    // The usual record, all ASCII, with no decoding at all; none for any other. The bytes stay
    // valid until the next call on this cache.
    std::optional<MeasurementBytes> ascii(std::size_t index) const;
    // Empties the cache and gives its memory back; the records dropped, the chunks read back and
    // the error are forgotten, the reader stays.
    void clear();

    // Where dropped records come from: appends records [first, first + count) to the cache it
    // is given, or says why it cannot.
    void set_reader(Reader reader);
    // Gives up the memory of records below `limit`, in whole blocks; returns how many records
    // are dropped now, at most `limit`.
    std::size_t drop_before(std::size_t limit);
    std::size_t dropped() const { return dropped_; }
    // The reason the last failed read-back gave, since the last clear_read_error().
    const QString &read_error() const;
    void clear_read_error() const;
    // Bytes held, blocks and indexes included.
    std::size_t memory_used() const;

    using const_iterator = IndexIterator<MeasurementCache, MeasurementRecord, std::size_t>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    // Lengths in UTF-16 units. Values and units are short; a longer one is marked with
    // LONG and its lengths kept aside.
    struct Lengths
    {
        std::uint8_t value;
        std::uint8_t unit;
    };
    static constexpr std::uint8_t LONG = 0xFF;
    struct LongLengths
    {
        std::size_t index;
        qsizetype value;
        qsizetype unit;
    };
    LongLengths lengths_of(std::size_t index) const;
    // The read-back chunk that holds a dropped record, and where it starts; null on failure.
    const MeasurementCache *chunk_for(std::size_t index, std::size_t &first) const;

    PackedText texts_;
    PagedVector<Lengths> lengths_;
    std::vector<LongLengths> long_lengths_; // by index, ascending
    std::size_t dropped_ = 0;
    mutable std::unique_ptr<ReadBack<MeasurementCache>> back_;
};
