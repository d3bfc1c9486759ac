/*
 * Reduces a series to the lowest and highest reading per time column, and keeps those columns
 * between redraws. update() either trims the columns that fell off the left of the view or
 * rebuilds them, then feeds in readings from next_ up to the end of the view. Columns hold indices
 * into the series, not values, so the series must still exist when points() or value_range() is
 * called; reset() drops the pointer.
 */
#include "core/chart/column_decimator.h"

#include <algorithm>

namespace {

// Rounds down for negative times too: -5 / 4 gives -2, where plain division gives -1. Otherwise
// the column at key 0 would also take in times just before zero and be almost twice as wide.
qint64 floor_div(qint64 a, qint64 b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

} // namespace

qint64 ColumnDecimator::width_for(qint64 span_ms, int pixels)
{
    // 60000 ms over 800 pixels wants 75 ms and gets 128. Zero pixels count as one, and an empty
    // span gives width 1.
    const qint64 wanted = std::max<qint64>(1, span_ms / std::max(1, pixels));
    qint64 w = 1;
    while (w < wanted)
        w <<= 1;
    return w;
}

void ColumnDecimator::reset()
{
    series_ = nullptr;
    columns_.clear();
    next_ = 0;
    width_ = 0;
}

void ColumnDecimator::update(const ChartSeries &series, quint64 generation, qint64 begin_ms,
                             qint64 end_ms, int pixels)
{
    const qint64 width = width_for(end_ms - begin_ms, pixels);
    // Has to be worked out before the members are overwritten below. A view that starts or ends
    // earlier than the last one forces a rebuild, since dropped columns cannot be recovered and
    // columns past the new end would remain.
    const bool same = series_ == &series && generation_ == generation && width_ == width &&
                      begin_ms >= begin_ && end_ms >= end_ && next_ <= series.size();
    series_ = &series;
    generation_ = generation;
    width_ = width;
    end_ = end_ms;
    if (same) {
        const qint64 first_key = floor_div(begin_ms, width_);
        while (!columns_.empty() && columns_.front().key < first_key)
            columns_.pop_front();
        begin_ = begin_ms;
    } else {
        rebuild(begin_ms);
    }
    add_until(series.upper_bound(end_ms));
}

void ColumnDecimator::rebuild(qint64 begin_ms)
{
    columns_.clear();
    begin_ = begin_ms;
    // Whole columns only, so that a rebuild and a view moved forward tick by tick agree; the
    // part left of the view is clipped by the axis.
    next_ = series_->lower_bound(floor_div(begin_ms, width_) * width_);
}

void ColumnDecimator::add_until(qsizetype end_index)
{
    const ChartSeries &s = *series_;
    // Values compared as doubles: the chart draws doubles, and this loop is the redraw's cost.
    for (qsizetype i = next_; i < end_index; ++i) {
        const qint64 key = floor_div(s.time(i), width_);
        // The first reading of a column is both its minimum and its maximum. The last column stays
        // open, so readings that arrive in a later update still join it.
        if (columns_.empty() || columns_.back().key != key) {
            columns_.push_back({key, i, i});
            continue;
        }
        Column &c = columns_.back();
        const double v = s.value(i);
        // A reading below the minimum cannot also be above the maximum, so one test is enough in
        // that case. Equal values keep the earlier index.
        if (v < s.value(c.min_index))
            c.min_index = i;
        else if (v > s.value(c.max_index))
            c.max_index = i;
    }
    visited_ += std::max<qsizetype>(0, end_index - next_);
    // The end can lie before next_ when the view ends before the first reading to add; next_ must
    // not move back.
    next_ = std::max(next_, end_index);
}

QList<QPointF> ColumnDecimator::points() const
{
    QList<QPointF> out;
    if (!series_)
        return out;
    out.reserve(qsizetype(columns_.size()) * 2);
    const ChartSeries &s = *series_;
    auto point = [&s](qsizetype i) { return QPointF(double(s.time(i)), s.value(i)); };
    for (const Column &c : columns_) {
        // Index order is time order, because times within a series never go backwards.
        const qsizetype first = std::min(c.min_index, c.max_index);
        const qsizetype second = std::max(c.min_index, c.max_index);
        out.append(point(first));
        if (second != first)
            out.append(point(second));
    }
    return out;
}

std::optional<std::pair<double, double>> ColumnDecimator::value_range() const
{
    if (!series_ || columns_.empty())
        return std::nullopt;
    double lo = series_->value(columns_.front().min_index);
    double hi = series_->value(columns_.front().max_index);
    for (const Column &c : columns_) {
        lo = std::min(lo, series_->value(c.min_index));
        hi = std::max(hi, series_->value(c.max_index));
    }
    return std::pair{lo, hi};
}
