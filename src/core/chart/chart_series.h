#pragma once

#include "core/chart/reading_value.h"
#include "core/util/paged_vector.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <vector>

// 128-bit integers, a GCC and Clang extension: wide enough for exact sums of any realistic run.
__extension__ typedef __int128 wide_int;
__extension__ typedef unsigned __int128 wide_uint;

// Sums of (x - shift) and (x - shift)^2 over readings scaled to integers: exact, so the mean
// and standard deviation can be rounded exactly, ties included, at any count. Shifting by the
// first reading keeps 1e9 + small deltas small.
struct ExactSums
{
    wide_int s1 = 0;
    wide_int s2 = 0;
};

// What the statistics need about a run of readings [begin, end) of one series.
struct RangeSummary
{
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype min_index = -1; // the earliest of equal values
    qsizetype max_index = -1;
    int max_decimals = 0;
    ExactSums sums;     // at the series' scale; meaningful only when `exact`
    bool exact = false; // false after an overflow or a reading too long to hold exactly
    qsizetype count() const { return end - begin; }
};

// The readings of one unit, in arrival order, in 20 bytes each: time, the value's digits as an
// integer and its shape. Block summaries every BLOCK readings answer a range in bounded time.
class ChartSeries
{
public:
    static constexpr qsizetype BLOCK = 256;

    explicit ChartSeries(QString unit) : unit_(std::move(unit)) {}

    const QString &unit() const { return unit_; }
    qsizetype size() const { return qsizetype(times_.size()); }
    bool empty() const { return times_.empty(); }

    // Times never go backwards within a series: a clock stepped back is held at the last time,
    // which keeps every range search a binary search.
    // `text` is kept only when the value is too long for the compact form.
    void append(qint64 epoch_ms, const ReadingValue &value, QStringView text);

    qint64 time(qsizetype i) const { return times_[std::size_t(i)]; }
    double value(qsizetype i) const;
    QString text(qsizetype i) const;
    int decimals(qsizetype i) const;

    // First reading at or after t, first reading after t, and the reading nearest to t.
    qsizetype lower_bound(qint64 t) const;
    qsizetype upper_bound(qint64 t) const;
    qsizetype nearest(qint64 t) const;

    RangeSummary summarize(qsizetype begin, qsizetype end) const;
    // Decimal places the exact sums are scaled to.
    int scale() const { return scale_; }
    // What the exact sums were shifted by: the first reading, at the series' scale.
    wide_int shift() const { return shift_; }
    // -1, 0 or 1 as reading a is below, equal to or above reading b; exact where both fit.
    int compare(qsizetype a, qsizetype b) const;

    std::size_t memory_used() const;

private:
    struct Block
    {
        ExactSums before; // sums over every reading before the block
        qsizetype min_index = -1;
        qsizetype max_index = -1;
        int max_decimals = 0;
    };

    quint32 pack_shape(const ReadingValue &v);
    ReadingValue unpack(qsizetype i) const;
    bool scaled(qsizetype i, wide_int &out) const;
    void add_to_sums(qsizetype i);
    void rescale(int new_scale);
    void include_in_block(Block &block, qsizetype i) const;
    ExactSums prefix(qsizetype i) const;

    QString unit_;
    PagedVector<qint64> times_;
    PagedVector<qint64> mantissas_;
    PagedVector<quint32> shapes_;
    // Values too long for the compact form keep their text and their double here.
    QHash<qsizetype, std::pair<QString, double>> long_values_;
    std::vector<char16_t> zeros_{u'0'};
    std::vector<Block> blocks_;
    ExactSums sums_;
    wide_int shift_ = 0;
    int scale_ = 0;
    bool exact_ = true;
};
