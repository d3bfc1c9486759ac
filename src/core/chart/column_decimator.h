#pragma once

#include "core/chart/chart_series.h"

#include <QList>
#include <QPointF>

#include <deque>
#include <optional>
#include <utility>

// Cuts the time axis into columns about one pixel wide and keeps the lowest and the highest
// reading of each, so a million readings draw as about two points per pixel and no peak is
// lost. Columns sit on multiples of their width, so a view that moves forward keeps its old
// columns: each update only drops columns that left the view and adds the new readings.
class ColumnDecimator
{
public:
    // Brings the columns up to date for the readings of `series` in [begin_ms, end_ms] drawn
    // `pixels` wide. `generation` changes whenever the series object may have been replaced.
    void update(const ChartSeries &series, quint64 generation, qint64 begin_ms, qint64 end_ms,
                int pixels);
    void reset();

    // In time order: per column its minimum and maximum, the earlier first (one point when
    // they are the same reading).
    QList<QPointF> points() const;
    // Lowest and highest value among the columns, none when empty.
    std::optional<std::pair<double, double>> value_range() const;
    qint64 column_width() const { return width_; }
    qsizetype columns() const { return qsizetype(columns_.size()); }
    // Readings added or rebuilt over the decimator's lifetime: a figure for the benchmark.
    qint64 readings_visited() const { return visited_; }

    // Power-of-two milliseconds, at least span / pixels, so that columns number between half
    // and all of the pixels and a growing view changes width only when it has doubled.
    static qint64 width_for(qint64 span_ms, int pixels);

private:
    struct Column
    {
        qint64 key;
        qsizetype min_index;
        qsizetype max_index;
    };

    void rebuild(qint64 begin_ms);
    void add_until(qsizetype end_index);

    const ChartSeries *series_ = nullptr;
    quint64 generation_ = 0;
    qint64 width_ = 0;
    qint64 begin_ = 0;
    qint64 end_ = 0;
    qsizetype next_ = 0; // first reading not yet in a column
    std::deque<Column> columns_;
    qint64 visited_ = 0;
};
