#include "bench_chart.h"

#include "bench_app.h"
#include "core/chart/chart_feed.h"
#include "core/chart/chart_model.h"
#include "core/lines/measurement_cache.h"
#include "gui/chart/chart_plot_view.h"
#include "gui/chart/chart_window.h"
#include "stall_meter.h"

#include <QElapsedTimer>
#include <QLineSeries>

#include <algorithm>
#include <vector>

namespace {

constexpr qint64 START_MS = 1'755'253'800'000;
// A reading a millisecond: the whole run fits the "1 h" range as well as "All".
constexpr qint64 STEP_MS = 1;
// What one pump tick of a fast instrument hands over.
constexpr int TICK_READINGS = 1000;

QStringList sample_values()
{
    QStringList values;
    for (int i = 0; i < 4096; ++i)
        values << QString::number(1200 + (i * 37) % 100 + (i % 997 == 0 ? 400 : 0))
                      .insert(2, QLatin1Char('.'));
    return values;
}

const QString STAMP = QStringLiteral("2025-08-15 10:30:00.000");
const QString UNIT = QStringLiteral("g");

void feed(ChartModel &model, const QStringList &values, qint64 from, qint64 to)
{
    for (qint64 i = from; i < to; ++i)
        model.add_reading(START_MS + i * STEP_MS, STAMP, values[i % values.size()], UNIT);
}

// What the pump leaves in the run's cache for readings [from, to).
void fill(MeasurementCache &cache, const QStringList &values, qint64 from, qint64 to)
{
    for (qint64 i = from; i < to; ++i)
        cache.append(STAMP, values[i % values.size()], UNIT);
}

void note(ChartFeed &feed, qint64 from, qint64 to)
{
    for (qint64 i = from; i < to; ++i)
        feed.note(START_MS + i * STEP_MS);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

ChartFigures run_chart(TimedApplication &qapp, qint64 readings)
{
    ChartFigures f;
    f.readings = readings;
    const QStringList values = sample_values();

    // The model fed reading by reading: what the pump paid for every reading when it fed the
    // model itself.
    {
        ChartModel model;
        QElapsedTimer timer;
        timer.start();
        feed(model, values, 0, readings);
        f.append_model_only_us = double(timer.nsecsElapsed()) / 1e3 / double(readings);
        f.bytes_per_reading = double(model.memory_used()) / double(readings);
    }

    MeasurementCache cache;
    fill(cache, values, 0, readings);
    SilentPrompts prompts;

    // The window never opened: the pump only notes arrival times.
    {
        ChartModel model;
        ChartFeed chart_feed(cache, model);
        QElapsedTimer timer;
        timer.start();
        note(chart_feed, 0, readings);
        f.note_us = double(timer.nsecsElapsed()) / 1e3 / double(readings);
        f.closed_bytes_per_reading =
            double(chart_feed.memory_used() + model.memory_used()) / double(readings);

        // Then the window opens over the whole run and fills in, piece by piece, between
        // the event loop's other work.
        ChartWindow window(model, prompts, [] { return START_MS; });
        window.resize(1200, 700);
        window.show();
        run_events_until([&window] { return window.isVisible(); }, 1000);
        qapp.reset_longest();
        timer.start();
        chart_feed.set_watched(true);
        run_events_until([&chart_feed] { return chart_feed.behind() == 0; }, 600000);
        f.catch_up_ms = double(timer.nsecsElapsed()) / 1e6;
        f.catch_up_stall_ms = qapp.longest_ms();
    }
    {
        ChartModel model;
        ChartFeed chart_feed(cache, model);
        note(chart_feed, 0, readings);
        QElapsedTimer timer;
        timer.start();
        for (bool more = true; more;) {
            QElapsedTimer piece;
            piece.start();
            more = chart_feed.catch_up_piece();
            f.catch_up_piece_ms = std::max(f.catch_up_piece_ms, double(piece.nsecsElapsed()) / 1e6);
        }
        f.catch_up_us = double(timer.nsecsElapsed()) / 1e3 / double(readings);
    }
    cache.clear();

    // The window open and following "All", updated after every tick: each tick's readings are
    // noted, read in from the cache and shown. The cache's own filling is the pump's work.
    ChartModel model;
    ChartFeed chart_feed(cache, model);
    ChartWindow window(model, prompts, [] { return START_MS; });
    window.resize(1200, 700);
    window.show();
    run_events_until([&window] { return window.isVisible(); }, 1000);
    qint64 gui_ns = 0;
    std::vector<double> ticks;
    for (qint64 done = 0; done < readings; done += TICK_READINGS) {
        const qint64 to = std::min(readings, done + TICK_READINGS);
        fill(cache, values, done, to);
        QElapsedTimer timer;
        timer.start();
        note(chart_feed, done, to);
        while (chart_feed.catch_up_piece()) {
        }
        QElapsedTimer tick;
        tick.start();
        window.refresh();
        ticks.push_back(double(tick.nsecsElapsed()) / 1e6);
        gui_ns += timer.nsecsElapsed();
    }
    f.append_us = double(gui_ns) / 1e3 / double(readings);
    f.tick_median_ms = median(ticks);
    f.tick_slowest_ms = *std::max_element(ticks.begin(), ticks.end());

    // Full redraws: each range change rebuilds the columns from every reading, then paints.
    std::vector<double> redraws;
    for (int run = 0; run < 6; ++run) {
        QElapsedTimer redraw;
        redraw.start();
        window.set_range(run % 2 ? ChartWindow::Range::All : ChartWindow::Range::OneHour);
        window.plot_view()->viewport()->repaint();
        redraws.push_back(double(redraw.nsecsElapsed()) / 1e6);
    }
    f.redraw_ms = median(redraws);
    f.redraw_slowest_ms = *std::max_element(redraws.begin(), redraws.end());
    f.points_drawn = static_cast<QLineSeries *>(window.chart()->series().first())->points().size();
    f.column_ms = window.decimator().column_width();
    f.plot_width = int(window.chart()->plotArea().width());
    return f;
}
