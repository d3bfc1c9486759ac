#include "bench_chart.h"

#include "bench_app.h"
#include "chart/chart_model.h"
#include "chart/chart_plot_view.h"
#include "chart/chart_window.h"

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

void feed(ChartModel &model, const QStringList &values, qint64 from, qint64 to)
{
    const QString stamp = QStringLiteral("2025-08-15 10:30:00.000");
    const QString unit = QStringLiteral("g");
    for (qint64 i = from; i < to; ++i)
        model.add_reading(START_MS + i * STEP_MS, stamp, values[i % values.size()], unit);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

ChartFigures run_chart(qint64 readings)
{
    ChartFigures f;
    f.readings = readings;
    const QStringList values = sample_values();

    // The model alone.
    {
        ChartModel model;
        QElapsedTimer timer;
        timer.start();
        feed(model, values, 0, readings);
        f.append_model_only_us = double(timer.nsecsElapsed()) / 1e3 / double(readings);
        f.bytes_per_reading = double(model.memory_used()) / double(readings);
    }

    // The model with its window open, following "All", updated after every tick.
    SilentPrompts prompts;
    ChartModel model;
    ChartWindow window(model, prompts, [] { return START_MS; });
    window.resize(1200, 700);
    window.show();
    run_events_until([&window] { return window.isVisible(); }, 1000);
    QElapsedTimer timer;
    timer.start();
    std::vector<double> ticks;
    for (qint64 done = 0; done < readings; done += TICK_READINGS) {
        feed(model, values, done, std::min(readings, done + TICK_READINGS));
        QElapsedTimer tick;
        tick.start();
        window.refresh();
        ticks.push_back(double(tick.nsecsElapsed()) / 1e6);
    }
    f.append_us = double(timer.nsecsElapsed()) / 1e3 / double(readings);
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
