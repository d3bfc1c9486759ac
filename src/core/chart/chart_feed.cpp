/*
 * Moves measurements from the cache into the chart model in bounded pieces, driven by a zero timer
 * that stops once nothing remains. arrivals_ runs parallel to the cache by index and done_ marks
 * the next index to read, so a pause loses nothing. The cache and the model are held by reference
 * and must outlive the feed.
 */
#include "core/chart/chart_feed.h"

#include "core/lines/measurement_cache.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

// The clock is read only every so many measurements: reading it costs more than one of them.
constexpr std::size_t CLOCK_EVERY = 256;

} // namespace

ChartFeed::ChartFeed(const MeasurementCache &cache, ChartModel &model, QObject *parent)
    : QObject(parent), cache_(cache), model_(model)
{
    // A zero interval: a piece each time the event loop has handled everything else.
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!catch_up_piece())
            timer_.stop();
    });
}

void ChartFeed::set_watched(bool watched)
{
    watched_ = watched;
    if (watched_ && behind() > 0)
        timer_.start();
    else if (!watched_)
        timer_.stop();
}

// Must go together with emptying the cache: indexes restart at 0, and leftovers on either side
// would pair times with the wrong measurements.
void ChartFeed::clear()
{
    timer_.stop();
    arrivals_.clear();
    done_ = 0;
    model_.clear();
}

std::size_t ChartFeed::behind() const
{
    const std::size_t end = std::min(arrivals_.size(), cache_.size());
    return end > done_ ? end - done_ : 0;
}

bool ChartFeed::catch_up_piece()
{
    const std::size_t end = std::min(arrivals_.size(), cache_.size());
    // At least one measurement is allowed, so a piece size of zero still makes progress.
    const std::size_t stop =
        std::min(end, done_ + std::size_t(std::max<qsizetype>(1, piece_readings_)));
    QElapsedTimer clock;
    clock.start();
    // end means that nothing was added, since a real index is always below it.
    std::size_t last_added = end;
    std::size_t i = done_;
    while (i < stop) {
        const qint64 at = arrivals_[i];
        if (at != NO_TIME) {
            const MeasurementView m = cache_.view(i, buffer_);
            if (model_.ingest(at, m.value, m.unit))
                last_added = i;
        }
        ++i;
        // With done_ at 1000, the clock is first read when i reaches 1256.
        if ((i - done_) % CLOCK_EVERY == 0 && clock.nsecsElapsed() > PIECE_BUDGET_NS)
            break;
    }
    // Only the last accepted measurement needs its full record, so the copy is made once per
    // piece.
    if (last_added != end) {
        MeasurementRecord r = cache_.at(last_added);
        model_.last_ = {arrivals_[last_added], std::move(r.timestamp), std::move(r.value),
                        std::move(r.unit)};
    }
    if (i > done_)
        model_.announce();
    done_ = i;
    return done_ < end;
}
