#pragma once

#include "core/chart/chart_model.h"
#include "core/util/paged_vector.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <limits>

class MeasurementCache;

// Feeds a ChartModel from the run's measurement cache. The cache keeps every text of a
// measurement but not when it arrived, so that is all the pump notes here: 8 bytes and no
// parsing while nobody looks at the chart. While the chart is watched, the model reads the
// rest from the cache on the GUI thread, a bounded piece per turn of the event loop: first
// whatever piled up while it was not watched, then each turn's new measurements.
class ChartFeed : public QObject
{
    Q_OBJECT

public:
    // The arrival time of a measurement the chart leaves out (one recovered without a time).
    static constexpr qint64 NO_TIME = std::numeric_limits<qint64>::min();
    // A piece ends after this many measurements or this much time, whichever comes first.
    static constexpr qsizetype PIECE_READINGS = 8192;
    static constexpr qint64 PIECE_BUDGET_NS = 4'000'000;

    ChartFeed(const MeasurementCache &cache, ChartModel &model, QObject *parent = nullptr);

    // The measurement just appended to the cache arrived at epoch_ms.
    void note(qint64 epoch_ms)
    {
        arrivals_.push_back(epoch_ms);
        if (watched_ && !timer_.isActive())
            timer_.start();
    }
    // While watched, the model is brought up to date piece by piece; unwatched, it stays as it
    // is and the next watch goes on from there.
    void set_watched(bool watched);
    bool watched() const { return watched_; }
    // The cache was emptied: forgets the arrival times and empties the model.
    void clear();

    // Measurements noted but not yet read into the model.
    std::size_t behind() const;
    // Reads the next piece into the model; returns whether more remain.
    bool catch_up_piece();
    void set_piece_readings(qsizetype readings) { piece_readings_ = readings; }
    std::size_t memory_used() const { return arrivals_.memory_used(); }

private:
    const MeasurementCache &cache_;
    ChartModel &model_;
    PagedVector<qint64> arrivals_; // by the cache's index
    std::size_t done_ = 0;         // measurements already read into the model
    qsizetype piece_readings_ = PIECE_READINGS;
    bool watched_ = false;
    QTimer timer_;
    QString buffer_;
};
