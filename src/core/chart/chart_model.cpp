/*
 * Sorts parsed readings into one series per unit and limits how often listeners hear of it. ingest
 * stores silently and announce arms the timer that emits changed; add_reading does both, while
 * ChartFeed ingests a whole piece and announces once. last_series_ and the hash hold positions in
 * series_, so the three must change together.
 */
#include "core/chart/chart_model.h"

#include "core/util/local_time.h"

#include <QDateTime>

ChartModel::ChartModel(QObject *parent) : QObject(parent)
{
    notify_timer_.setSingleShot(true);
    notify_timer_.setInterval(NOTIFY_INTERVAL_MS);
    connect(&notify_timer_, &QTimer::timeout, this, &ChartModel::changed);
}

void ChartModel::add_reading(qint64 epoch_ms, const QString &timestamp_text, const QString &value,
                             const QString &unit)
{
    if (ingest(epoch_ms, value, unit))
        last_ = {epoch_ms, timestamp_text, value, unit};
    announce();
}

bool ChartModel::ingest(qint64 epoch_ms, QStringView value, QStringView unit)
{
    const std::optional<ReadingValue> parsed = parse_reading_value(value);
    // Unparsable values are counted but create no series, even when their unit is new.
    if (!parsed) {
        ++skipped_;
        return false;
    }
    // Readings mostly come in one unit: the last series is checked before the hash.
    if (last_series_ < 0 || series_[std::size_t(last_series_)]->unit() != unit) {
        const QString key = unit.toString();
        last_series_ = series_index(key);
        if (last_series_ < 0) {
            // The size before the append is the new series' index: with two series present, it
            // gets 2.
            last_series_ = qsizetype(series_.size());
            series_.push_back(std::make_unique<ChartSeries>(key));
            index_of_unit_.insert(key, last_series_);
        }
    }
    series_[std::size_t(last_series_)]->append(epoch_ms, *parsed, value);
    ++readings_;
    return true;
}

void ChartModel::announce()
{
    // A running timer is not restarted, so a steady stream of readings can't keep postponing the
    // signal.
    if (!notify_timer_.isActive())
        notify_timer_.start();
}

void ChartModel::clear()
{
    // A pending notification is dropped because changed is emitted directly below.
    notify_timer_.stop();
    series_.clear();
    series_.shrink_to_fit();
    index_of_unit_.clear();
    last_series_ = -1;
    last_ = {};
    readings_ = 0;
    skipped_ = 0;
    // Counted up rather than reset, so a clear can be told apart from mere growth.
    ++generation_;
    emit changed();
}

qsizetype ChartModel::series_index(const QString &unit) const
{
    return index_of_unit_.value(unit, -1);
}

std::size_t ChartModel::memory_used() const
{
    std::size_t total = 0;
    for (const auto &s : series_)
        total += s->memory_used();
    return total;
}
