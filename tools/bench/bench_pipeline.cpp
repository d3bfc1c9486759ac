/*
 * Measures the application's own pump under load: a producer thread puts synthetic packets on its
 * queue while the GUI thread handles them in its event loop. Both runs settle the window, read a
 * memory baseline, start producer and pump, and wait until the console cache holds the expected
 * number of entries. They then raise the abandon flag, join the producer, stop the pump and let
 * its last tick pass. run_memory_growth() holds the producer between two legs to compare memory
 * per line; run_pipeline() takes times and stalls, then drops caches and panes in turn to see what
 * each gives back.
 */
#include "bench_pipeline.h"

#include "bench_app.h"
#include "bench_pane.h"
#include "bench_pump.h"
#include "process_memory.h"
#include "stall_meter.h"
#include "synthetic_packets.h"

#include "gui/panes/line_pane.h"
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <random>
#include <thread>

namespace {

// CPU time of the calling thread: unlike the wall clock, it hardly changes when other programs
// share the machine.
double thread_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The producer stays this far ahead of the pump; the queue never holds the whole run, so its
// memory does not count as retained.
constexpr std::size_t QUEUE_AHEAD = 100000;

// The size is checked before each put, so this producer alone takes the queue to at most 100,001
// items. Both loops watch abandon: a producer waiting for room would otherwise never return once
// the pump stops, and join() would hang.
void produce(HandoffQueue &queue, qint64 lines, const std::atomic<bool> &abandon)
{
    PacketMix mix;
    for (qint64 i = 0; i < lines && !abandon; ++i) {
        while (queue.size() > QUEUE_AHEAD && !abandon)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        queue.put(QueueItem{0, mix.next()});
    }
}

// Produces packets while fewer than `allowed` have been produced.
void produce_up_to(HandoffQueue &queue, const std::atomic<qint64> &allowed,
                   const std::atomic<bool> &abandon)
{
    PacketMix mix;
    // Only abandon ends this loop. On reaching the allowance it polls every 200 microseconds, so
    // raising allowed resumes the same packet sequence where it paused.
    for (qint64 i = 0; !abandon;) {
        if (i >= allowed || queue.size() > QUEUE_AHEAD) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        queue.put(QueueItem{0, mix.next()});
        ++i;
    }
}

// Pages painted at random lines of the pane.
MemoryGrowthFigures::Pages pages_at_random(LinePane *pane, std::mt19937 &random)
{
    std::vector<double> ms;
    // Both bounds are inclusive. The line after the last newline is left out, and max() keeps the
    // range valid for an empty pane, since the upper bound may not fall below the lower.
    std::uniform_int_distribution<qint64> line(0, std::max<qint64>(pane->lineCount() - 2, 0));
    for (int i = 0; i < 20; ++i)
        ms.push_back(page_at(pane, line(random)));
    MemoryGrowthFigures::Pages pages;
    // Taken before the sort, which loses the order in which the pages were painted.
    pages.first_ms = ms.front();
    std::sort(ms.begin(), ms.end());
    // Index 10 of 20 sorted times, the upper of the two middle values.
    pages.median_ms = ms[ms.size() / 2];
    pages.slowest_ms = ms.back();
    return pages;
}

} // namespace

MemoryGrowthFigures run_memory_growth(qint64 first, qint64 further, bool journal)
{
    MemoryGrowthFigures figures;
    figures.first = first;
    figures.further = further;
    BenchApp bench;
    bench.show_and_settle();
    const std::int64_t before = settled_resident_bytes();

    std::atomic<bool> abandon{false};
    std::atomic<qint64> allowed{first};
    HandoffQueue &queue = AppTestAccess::data_queue(bench.app());
    std::thread producer(produce_up_to, std::ref(queue), std::cref(allowed), std::cref(abandon));
    start_pump(bench.app(), journal);
    // Builds the stop condition for a leg. The inner lambda copies n because it outlives this
    // call's parameter.
    const auto handled_up_to = [&](qint64 n) {
        return [&bench, n] { return qint64(bench->debug_log_cache().size()) >= n; };
    };
    // Lines still on their way to the disk are not what a held line costs.
    run_events_until(handled_up_to(first), int(60000 + first / 10));
    AppTestAccess::flush_journal(bench.app());
    const std::int64_t at_first = settled_resident_bytes();
    // Raised only after the first reading: until then the producer is held at `first` packets, so
    // no further ones are queued while memory is measured.
    allowed = first + further;
    run_events_until(handled_up_to(first + further), int(60000 + further / 10));
    AppTestAccess::flush_journal(bench.app());
    const std::int64_t at_end = settled_resident_bytes();
    figures.handled = qint64(bench->debug_log_cache().size());

    // The flag must go up before join(), as the producer has no other way out of its loop.
    abandon = true;
    producer.join();
    stop_pump(bench.app());
    run_events_until([] { return false; }, 250); // the last armed tick ends the pump
    figures.boxes = bench.prompts().problems;
    figures.bytes_per_line_first = double(at_first - before) / double(first);
    // Only growth between the two readings counts, so one-time costs of the first leg stay out:
    // 300 MB more over 1,000,000 further lines is 300 bytes per line.
    figures.bytes_per_line_further = double(at_end - at_first) / double(further);
    figures.resident_at_end = double(at_end);
    std::mt19937 random(19);
    // Painted after the last memory reading, so whatever the pages load is not counted as the cost
    // of a line. Both panes draw from one generator, so the display continues the random sequence
    // where the console left it.
    figures.console_pages = pages_at_random(bench->ui().debug_console, random);
    figures.display_pages = pages_at_random(bench->ui().data_display, random);
    return figures;
}

PipelineFigures run_pipeline(TimedApplication &qapp, qint64 lines, bool journal, bool chart_open)
{
    PipelineFigures figures;
    figures.lines = lines;
    BenchApp bench;
    bench.show_and_settle();
    // Opened before the baseline and the clock, so that the chart's own start-up is in neither the
    // memory nor the time figures.
    if (chart_open) {
        bench->show_live_chart();
        run_events_until([] { return false; }, 250);
    }
    const std::int64_t before = settled_resident_bytes();

    std::atomic<bool> abandon{false};
    QElapsedTimer clock;
    clock.start();
    // Read on the GUI thread, here and after the wait, so the producer's CPU time is not included.
    const double cpu_start = thread_cpu_seconds();
    qapp.reset_longest();
    std::thread producer(produce, std::ref(AppTestAccess::data_queue(bench.app())), lines,
                         std::cref(abandon));
    start_pump(bench.app(), journal);
    const auto all_handled = [&] { return bench->debug_log_cache().size() >= lines; };
    // Generous: a broken pump shows as lines missing, not as a hang.
    run_events_until(all_handled, int(60000 + lines / 10));
    // These figures are read before the shutdown below, whose join and 250 ms wait would otherwise
    // add to them.
    figures.seconds = double(clock.nsecsElapsed()) / 1e9;
    figures.gui_cpu_seconds = thread_cpu_seconds() - cpu_start;
    figures.longest_stall_ms = qapp.longest_ms();
    figures.stall_p99_ms = qapp.percentile_99_ms();
    figures.handled = bench->debug_log_cache().size();

    abandon = true;
    producer.join();
    stop_pump(bench.app());
    run_events_until([] { return false; }, 250); // the last armed tick ends the pump
    figures.boxes = bench.prompts().problems;

    const std::int64_t after = settled_resident_bytes();
    figures.bytes_per_line = double(after - before) / double(lines);
    // The caches go first and the panes after them, with a reading after each step, so each
    // difference belongs to what was just emptied: 200 MB given back after 1,000,000 lines is 200
    // bytes per line.
    AppTestAccess::data_cache(bench.app()).clear();
    AppTestAccess::debug_log_cache(bench.app()).clear();
    const std::int64_t without_caches = settled_resident_bytes();
    figures.cache_bytes_per_line = double(after - without_caches) / double(lines);
    bench->ui().data_display->clear();
    bench->ui().debug_console->clear();
    const std::int64_t without_panes = settled_resident_bytes();
    figures.pane_bytes_per_line = double(without_caches - without_panes) / double(lines);
    return figures;
}
