/*
 * Keeps one unit's readings in parallel columns of time, integer mantissa and packed shape, and
 * answers range queries from per-block summaries. append() writes the columns first, because the
 * sums and the block summary then read the new reading back by its index. The exact sums live at
 * one common decimal scale, which only grows, and a single overflow or long value turns exact_ off
 * for the rest of the series' life. summarize() combines whole-block extremes with readings at the
 * ragged ends, and gets its sums as the difference of two prefixes.
 */
#include "core/chart/chart_series.h"

#include <algorithm>

namespace {

// Shape bits: decimals 0-4, digits before the point 5-12, sign 13, point 14, long 15,
// script 16-23.
constexpr quint32 NEGATIVE = 1u << 13;
constexpr quint32 POINT = 1u << 14;
constexpr quint32 LONG = 1u << 15;

int shape_decimals(quint32 s)
{
    return int(s & 0x1f);
}

// Returns false on overflow, and out then holds a wrapped result. The operands are taken by value,
// so out may be one of them, as in the running sums.
bool checked_mul(wide_int a, wide_int b, wide_int &out)
{
    return !__builtin_mul_overflow(a, b, &out);
}

bool checked_add(wide_int a, wide_int b, wide_int &out)
{
    return !__builtin_add_overflow(a, b, &out);
}

// Fits wide_int up to n = 38; zero or a negative n gives 1.
wide_int power_of_ten(int n)
{
    wide_int p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

} // namespace

// "-12.50" packs as 2 | 2 << 5 | NEGATIVE | POINT, with script 0 because zeros_ starts with the
// ASCII zero. The script field has 8 bits, so a reading that would need a 257th script is returned
// as LONG and append() stores its text instead.
quint32 ChartSeries::pack_shape(const ReadingValue &v)
{
    quint32 script = 0;
    auto found = std::find(zeros_.begin(), zeros_.end(), v.zero);
    if (found != zeros_.end()) {
        script = quint32(found - zeros_.begin());
    } else if (zeros_.size() < 256) {
        script = quint32(zeros_.size());
        zeros_.push_back(v.zero);
    } else {
        return LONG;
    }
    return quint32(v.decimals) | quint32(v.int_digits) << 5 | (v.negative ? NEGATIVE : 0) |
           (v.point ? POINT : 0) | script << 16;
}

// Only for compact readings: a LONG shape carries no digits or script. The value field stays 0,
// since formatting works from the mantissa alone.
ReadingValue ChartSeries::unpack(qsizetype i) const
{
    const quint32 s = shapes_[std::size_t(i)];
    ReadingValue v;
    v.mantissa = mantissas_[std::size_t(i)];
    v.decimals = shape_decimals(s);
    v.int_digits = int(s >> 5 & 0xff);
    v.negative = s & NEGATIVE;
    v.point = s & POINT;
    v.zero = zeros_[s >> 16 & 0xff];
    v.compact = true;
    return v;
}

void ChartSeries::append(qint64 epoch_ms, const ReadingValue &value, QStringView text)
{
    // size() follows times_, so the index has to be taken before the push on the next line.
    const qsizetype i = size();
    times_.push_back(empty() ? epoch_ms : std::max(epoch_ms, time(i - 1)));
    const quint32 shape = value.compact ? pack_shape(value) : LONG;
    // One long reading ends exact sums for the whole series, as it has no integer to add.
    if (shape & LONG) {
        long_values_.insert(i, {text.toString(), value.value});
        exact_ = false;
    }
    // The 0 is a placeholder that keeps the three columns aligned by index.
    mantissas_.push_back(shape & LONG ? 0 : value.mantissa);
    shapes_.push_back(shape);

    // Must run before the new reading is added, so that the block's sums cover exactly the
    // readings [0, i). A rescale triggered by this same reading then converts the new block along
    // with the older ones.
    if (i % BLOCK == 0)
        blocks_.push_back(Block{sums_, -1, -1, 0});
    if (exact_)
        add_to_sums(i);
    include_in_block(blocks_.back(), i);
}

double ChartSeries::value(qsizetype i) const
{
    const quint32 s = shapes_[std::size_t(i)];
    if (s & LONG)
        return long_values_.value(i).second;
    const qint64 m = mantissas_[std::size_t(i)];
    // An integer zero has no sign, so the shape bit restores it for readings such as "-0.0".
    if (m == 0 && (s & NEGATIVE))
        return -0.0;
    return double(m) / exact_power_of_ten(shape_decimals(s));
}

QString ChartSeries::text(qsizetype i) const
{
    if (shapes_[std::size_t(i)] & LONG)
        return long_values_.value(i).first;
    return format_reading_value(unpack(i));
}

int ChartSeries::decimals(qsizetype i) const
{
    const quint32 s = shapes_[std::size_t(i)];
    if (!(s & LONG))
        return shape_decimals(s);
    // The reference binds to a member of the temporary pair, which keeps that pair alive until the
    // function returns.
    const QString &t = long_values_.value(i).first;
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(t.size() - point - 1);
}

// The reading as an integer at the series' scale.
bool ChartSeries::scaled(qsizetype i, wide_int &out) const
{
    const quint32 s = shapes_[std::size_t(i)];
    if (s & LONG)
        return false;
    // Needs scale_ to be at least the reading's decimals, which add_to_sums() ensures by rescaling
    // first. At scale 3, "1.5" becomes 15 * 100 = 1500.
    return checked_mul(mantissas_[std::size_t(i)], power_of_ten(scale_ - shape_decimals(s)), out);
}

// With 12.5 and then 12.7 at scale 1, the shift is 125 and the second reading gives d = 2, so s1 =
// 2 and s2 = 4. After an overflow the sums may be half updated, but exact_ is false by then and
// they are no longer used.
void ChartSeries::add_to_sums(qsizetype i)
{
    if (decimals(i) > scale_)
        rescale(decimals(i));
    wide_int x = 0;
    if (!exact_ || !scaled(i, x))
        return void(exact_ = false);
    if (i == 0)
        shift_ = x;
    wide_int d = 0;
    wide_int d2 = 0;
    exact_ = !__builtin_sub_overflow(x, shift_, &d) && checked_mul(d, d, d2) &&
             checked_add(sums_.s1, d, sums_.s1) && checked_add(sums_.s2, d2, sums_.s2);
}

// A reading with more decimals than any before: every sum so far moves to the finer scale.
// Instruments keep their number of decimals, so this happens once or twice in a run.
void ChartSeries::rescale(int new_scale)
{
    const wide_int f = power_of_ten(new_scale - scale_);
    const wide_int f2 = f * f;
    scale_ = new_scale;
    // Deviations grow by f and their squares by f * f: going from scale 1 to 2, s1 = 2 becomes 20
    // and s2 = 4 becomes 400.
    auto scale_sums = [&](ExactSums &s) {
        return checked_mul(s.s1, f, s.s1) && checked_mul(s.s2, f2, s.s2);
    };
    bool ok = checked_mul(shift_, f, shift_) && scale_sums(sums_);
    // The stored block sums must move with sums_ and shift_, because prefix() mixes them with
    // readings scaled at the current scale_.
    for (Block &b : blocks_)
        ok = ok && scale_sums(b.before);
    exact_ = exact_ && ok;
}

int ChartSeries::compare(qsizetype a, qsizetype b) const
{
    const quint32 sa = shapes_[std::size_t(a)];
    const quint32 sb = shapes_[std::size_t(b)];
    const int da = shape_decimals(sa);
    const int db = shape_decimals(sb);
    // Both mantissas are brought to the finer of the two scales, so 1.5 and 1.50 compare as 150
    // and 150 and are equal. A long value, or a product that overflows, falls through to the
    // doubles below.
    if (!((sa | sb) & LONG)) {
        wide_int xa = 0;
        wide_int xb = 0;
        const int d = std::max(da, db);
        if (checked_mul(mantissas_[std::size_t(a)], power_of_ten(d - da), xa) &&
            checked_mul(mantissas_[std::size_t(b)], power_of_ten(d - db), xb))
            return xa < xb ? -1 : xa > xb ? 1 : 0;
    }
    const double va = value(a);
    const double vb = value(b);
    return va < vb ? -1 : va > vb ? 1 : 0;
}

void ChartSeries::include_in_block(Block &block, qsizetype i) const
{
    // The strict comparisons keep the earliest of equal readings, and -1 marks a block that has
    // none yet.
    if (block.min_index < 0 || compare(i, block.min_index) < 0)
        block.min_index = i;
    if (block.max_index < 0 || compare(i, block.max_index) > 0)
        block.max_index = i;
    block.max_decimals = std::max(block.max_decimals, decimals(i));
}

qsizetype ChartSeries::lower_bound(qint64 t) const
{
    qsizetype lo = 0;
    qsizetype hi = size();
    // Readings before lo are earlier than t and those from hi on are not. For times 10, 20, 20, 30
    // and t = 20 this returns 1, while upper_bound() returns 3; size() means that no reading
    // qualifies.
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (time(mid) < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

qsizetype ChartSeries::upper_bound(qint64 t) const
{
    qsizetype lo = 0;
    qsizetype hi = size();
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (time(mid) <= t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

qsizetype ChartSeries::nearest(qint64 t) const
{
    if (empty())
        return -1;
    const qsizetype after = lower_bound(t);
    if (after == size())
        return after - 1;
    if (after == 0)
        return 0;
    // A tie goes to the earlier reading: between 10 and 20, t = 15 picks 10.
    return t - time(after - 1) <= time(after) - t ? after - 1 : after;
}

// Sums over [0, i): the block's running sums plus the readings of the block before i.
ExactSums ChartSeries::prefix(qsizetype i) const
{
    // More than a shortcut: with 256 readings there is only block 0, so looking up block 256 / 256
    // = 1 would run past the end.
    if (i == size())
        return sums_;
    ExactSums s = blocks_[std::size_t(i / BLOCK)].before;
    // At most 255 readings are walked; for i = 600 the sums of block 2 are extended by readings
    // 512 to 599. The result of scaled() is ignored because summarize() calls this only while
    // exact_ holds.
    for (qsizetype j = i - i % BLOCK; j < i; ++j) {
        wide_int x = 0;
        scaled(j, x);
        const wide_int d = x - shift_;
        s.s1 += d;
        s.s2 += d * d;
    }
    return s;
}

RangeSummary ChartSeries::summarize(qsizetype begin, qsizetype end) const
{
    RangeSummary r;
    // Out-of-range bounds are clamped, and an end before begin gives an empty range whose indices
    // stay -1.
    r.begin = std::clamp<qsizetype>(begin, 0, size());
    r.end = std::clamp<qsizetype>(end, r.begin, size());
    if (r.count() == 0)
        return r;
    // Whole blocks by their summaries, the ragged ends reading by reading.
    Block acc;
    qsizetype i = r.begin;
    while (i < r.end) {
        // For [100, 700), readings 100 to 255 go one by one, block 1 is taken whole, and 512 to
        // 699 go one by one because block 2 reaches past the end.
        const bool whole = i % BLOCK == 0 && i + BLOCK <= r.end;
        if (whole) {
            const Block &b = blocks_[std::size_t(i / BLOCK)];
            if (acc.min_index < 0 || compare(b.min_index, acc.min_index) < 0)
                acc.min_index = b.min_index;
            if (acc.max_index < 0 || compare(b.max_index, acc.max_index) > 0)
                acc.max_index = b.max_index;
            acc.max_decimals = std::max(acc.max_decimals, b.max_decimals);
            i += BLOCK;
        } else {
            include_in_block(acc, i);
            ++i;
        }
    }
    r.min_index = acc.min_index;
    r.max_index = acc.max_index;
    r.max_decimals = acc.max_decimals;
    r.exact = exact_;
    if (exact_) {
        const ExactSums hi = prefix(r.end);
        const ExactSums lo = prefix(r.begin);
        // Both prefixes use the same shift and scale, so their difference is the range's own sums,
        // still relative to the series' first reading.
        r.sums = {hi.s1 - lo.s1, hi.s2 - lo.s2};
    }
    return r;
}

std::size_t ChartSeries::memory_used() const
{
    return times_.memory_used() + mantissas_.memory_used() + shapes_.memory_used() +
           blocks_.capacity() * sizeof(Block);
}
