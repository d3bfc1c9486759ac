/*
 * Fills a pane of the shown main window with lines, then times page painting, select-all and a
 * full copy, and reads how much resident memory the fill and the copy added. run_pane() sends one
 * window through measure() twice, console first, so measure() empties the pane and both caches on
 * entry and again before it returns. The stages share the same filled pane and depend on their
 * order. Pending events are handled before the page and select-all timers start, so earlier work
 * is not charged to those figures.
 */
#include "bench_pane.h"

#include "bench_app.h"
#include "core/lines/measurement_cache.h"
#include "core/lines/measurement_record.h"
#include "core/lines/packed_text.h"
#include "core/text/line_texts.h"
#include "gui/panes/line_pane.h"
#include "process_memory.h"
#include "stall_meter.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTabWidget>

#include <algorithm>

namespace {

// Filling goes by whole batches, so a count that is no multiple of this is rounded up: asking for
// 25,000 lines puts in 30,000.
constexpr qint64 BATCH_LINES = 10000;
constexpr int RANDOM_PAGES = 50;

// A batch of console entries or records, values varying as a scale's would.
std::vector<MeasurementRecord> batch_of(const QString &kind)
{
    std::vector<MeasurementRecord> batch;
    LocalDateTime t{2025, 8, 15, 12, 0, 0, 123000};
    for (qint64 i = 0; i < BATCH_LINES; ++i) {
        // Runs from 100.00 to 199.72 and starts again at i = 9973; nothing here is random, so two
        // runs fill the pane with the same values.
        const QString value = QString::number(100 + double(i % 9973) / 100.0, 'f', 2);
        // Time advances one millisecond per line: i = 2345 gives second 2 and microsecond 345000,
        // which the display kind writes as .345.
        t.second = int(i / 1000 % 60);
        t.microsecond = int(i % 1000) * 1000;
        // A console entry is one finished text carried in the timestamp field, with value and unit
        // empty; fill() relies on this and reads only that field for the console.
        if (kind == QLatin1String("console"))
            batch.push_back(
                {console_line(t, QStringLiteral("+ ") + value + QStringLiteral(" g")), {}, {}});
        else
            batch.push_back(
                {format_local_time(t, u"%Y-%m-%d %H:%M:%S") +
                     QStringLiteral(".%1").arg(t.microsecond / 1000, 3, 10, QLatin1Char('0')),
                 value, QStringLiteral("g")});
    }
    return batch;
}

// Both go to the cache the pane reads and then to the pane, as the window's line handler does.
void fill(BenchApp &bench, LinePane *pane, const std::vector<MeasurementRecord> &batch,
          bool console)
{
    PackedText &log = AppTestAccess::debug_log_cache(bench.app());
    MeasurementCache &records = AppTestAccess::data_cache(bench.app());
    for (const MeasurementRecord &r : batch) {
        if (console) {
            log.append(r.timestamp);
            pane->appendText(r.timestamp);
        } else {
            records.append(r.timestamp, r.value, r.unit);
            pane->appendText(display_line(r.timestamp, r.value, r.unit));
        }
    }
}

// Clear Data: the pane, then the caches.
void clear(BenchApp &bench, LinePane *pane)
{
    pane->clear();
    AppTestAccess::debug_log_cache(bench.app()).clear();
    AppTestAccess::data_cache(bench.app()).clear();
}

double ms_since(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// What the window does after Yes: the real progress dialog, without the question.
class AgreeingHost final : public LargeCopyHost
{
public:
    bool confirm_copy(QWidget *, qsizetype) override { return true; }
    std::unique_ptr<ProgressReport> show_copy_progress(QWidget *pane, qsizetype lines) override
    {
        return Prompts().show_progress(pane->window(), QStringLiteral("Copy"),
                                       QStringLiteral("Copying..."), lines);
    }
};

PaneFigures measure(TimedApplication &qapp, BenchApp &bench, const QString &kind, qint64 lines)
{
    PaneFigures f;
    f.kind = kind;
    f.lines = lines;
    const bool console = kind == QLatin1String("console");
    LinePane *pane = console ? bench->ui().debug_console : bench->ui().data_display;
    // The pane to be measured must be on the visible tab, as its pages are meant to cost what a
    // repaint of the shown pane costs.
    bench->ui().notebook->setCurrentIndex(console ? 1 : 0);
    clear(bench, pane);
    QCoreApplication::processEvents();

    const std::int64_t before_fill = settled_resident_bytes();
    const std::vector<MeasurementRecord> batch = batch_of(kind);
    QElapsedTimer timer;
    timer.start();
    for (qint64 done = 0; done < lines; done += BATCH_LINES)
        fill(bench, pane, batch, console);
    // Still inside the timed span, so that work the appends left in the event queue counts as
    // filling.
    QCoreApplication::processEvents();
    f.fill_seconds = ms_since(timer) / 1e3;
    f.pane_resident_mb = double(settled_resident_bytes() - before_fill) / 1e6;

    page_at(pane, 0); // fonts and caches warmed once
    f.page_end_ms = page_at(pane, -1);
    f.page_top_ms = page_at(pane, 0);
    f.page_middle_ms = page_at(pane, pane->lineCount() / 2);
    std::vector<double> random;
    // The fixed seed picks the same lines on every run with the same line count, which keeps the
    // random-page figures comparable.
    QRandomGenerator generator(19);
    for (int i = 0; i < RANDOM_PAGES; ++i)
        random.push_back(page_at(pane, generator.bounded(pane->lineCount())));
    std::sort(random.begin(), random.end());
    // With 50 sorted times this is index 25, the upper of the two middle values.
    f.page_random_median_ms = random[random.size() / 2];
    f.page_random_slowest_ms = random.back();

    QCoreApplication::processEvents();
    timer.restart();
    pane->selectAll();
    (void)pane->viewport()->grab();
    f.select_all_ms = ms_since(timer);

    // Emptied before the memory baseline is read, so that old contents being released cannot hide
    // what the copy adds.
    QApplication::clipboard()->clear();
    pane->setLargeCopyHost(std::make_shared<AgreeingHost>());
    const std::int64_t before_copy = settled_resident_bytes();
    // The path after Yes whatever the count: the quick run copies only a million lines.
    pane->setLargeCopyLimits({0, LinePane::LargeCopyLimits().lines_per_turn});
    qapp.reset_longest();
    timer.restart();
    pane->copy();
    // The copy goes on in turns of the event loop after copy() returns, so the loop has to run
    // here; the limit keeps a copy that never finishes from hanging the run.
    run_events_until([pane] { return !pane->isCopying(); }, 600000);
    f.copy_seconds = ms_since(timer) / 1e3;
    f.copy_longest_turn_ms = qapp.longest_ms();
    {
        // The inner scope lets go of this string before resident memory is read below; otherwise
        // it could count as memory the copy added.
        const QString copied = QApplication::clipboard()->text();
        f.copy_megabytes = double(copied.size()) * 2 / 1e6;
        // Compares the length and both ends instead of the whole text. The last line is taken to
        // be the empty one after the final newline: with lineCount() at 10,001, index 9,999 holds
        // the last text.
        f.copied_whole = copied.size() == pane->characterCount() &&
                         copied.startsWith(pane->line(0)) &&
                         copied.endsWith(pane->line(pane->lineCount() - 2) + QLatin1Char('\n'));
    }
    f.copy_resident_mb = double(settled_resident_bytes() - before_copy) / 1e6;
    QApplication::clipboard()->clear();
    clear(bench, pane);
    return f;
}

} // namespace

double page_at(LinePane *pane, qint64 line)
{
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    if (line < 0)
        pane->scrollToEnd();
    else
        pane->showLine(line);
    // grab() renders at once instead of scheduling a repaint, so the timer covers the painting as
    // well as the scrolling.
    const QPixmap page = pane->viewport()->grab();
    const double ms = ms_since(timer);
    return page.isNull() ? -1 : ms;
}

std::vector<PaneFigures> run_pane(TimedApplication &qapp, qint64 lines)
{
    BenchApp bench;
    bench.show_and_settle();
    std::vector<PaneFigures> figures;
    for (const QString &kind : {QStringLiteral("console"), QStringLiteral("display")})
        figures.push_back(measure(qapp, bench, kind, lines));
    return figures;
}
