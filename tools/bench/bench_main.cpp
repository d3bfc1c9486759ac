// serial-logger-bench: prints one figure per line, "name: value unit".
//   serial-logger-bench [--quick]
//       [--only pipeline,serial,memory,export,startup,chart,journal,hostile,idle,steady,mqtt,pane]
//       [--lines N] [--no-journal]
// --quick runs a tenth of every size (the smoke test in the test suite); --lines sets the
// pipeline's packet count (and the memory run's whole length, when above its first leg);
// --no-journal runs the pipeline without a journal session. Run it on the
// offscreen platform: QT_QPA_PLATFORM=offscreen.
#include "bench_chart.h"
#include "bench_export.h"
#include "bench_hostile.h"
#include "bench_idle.h"
#include "bench_journal.h"
#include "bench_mqtt.h"
#include "bench_pane.h"
#include "bench_pipeline.h"
#include "bench_serial.h"
#include "bench_startup.h"
#include "bench_steady.h"
#include "stall_meter.h"

#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

// Runs the chosen benchmarks one after another in a single process and turns their results into
// printed lines and an exit status. main() parses the arguments into one Options, builds the
// application object, then calls the functions whose names pass wanted(). Each of them picks its
// sizes from Options, leaves the measuring to its run_ function, prints through figure() and
// returns zero for success. main() adds those results up, so a failing benchmark does not keep the
// later ones from running. A first argument equal to STARTUP_CHILD_FLAG bypasses all of this and
// makes the process a start-up child.
struct Options
{
    bool quick = false;
    // Names as given after --only; an empty list selects every benchmark.
    QStringList only;
    // Zero means no size was asked for, so pipeline() and memory() fall back to their own
    // defaults. The other benchmarks do not read it.
    qint64 lines = 0;
    // Read by pipeline() and memory() only; the journal benchmark runs its writer whatever this
    // says.
    bool journal = true;
    // Matches whole names, case included: with "--only pane,idle" the list holds "pane" and
    // "idle", and a part of a name such as "pan" selects nothing.
    bool wanted(const char *figure) const
    {
        return only.isEmpty() || only.contains(QString::fromLatin1(figure));
    }
};

// Rounds to the given number of decimals, which printf takes through the asterisk: 12.345 with
// unit "ms" and one decimal prints as "12.3 ms".
void figure(const char *name, double value, const char *unit, int decimals = 0)
{
    std::printf("%s: %.*f %s\n", name, decimals, value, unit);
    // Output to a pipe or a file is block-buffered, so without the flush the figures already
    // measured would stay unseen during a long run and be lost if a later benchmark crashed.
    std::fflush(stdout);
}

// Overload for names put together from a prefix. The pointer from constData() is used only during
// the call, so a temporary made by prefix + "..." lives long enough.
void figure(const QByteArray &name, double value, const char *unit, int decimals = 0)
{
    figure(name.constData(), value, unit, decimals);
}

// Gives no value for an unknown argument, and also for --only or --lines as the last argument,
// since their value would be missing. A repeated --only replaces the earlier list instead of
// adding to it.
std::optional<Options> parse(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--quick")
            options.quick = true;
        else if (arg == "--only" && i + 1 < argc)
            options.only = QString::fromLatin1(argv[++i]).split(QLatin1Char(','));
        else if (arg == "--no-journal")
            options.journal = false;
        else if (arg == "--lines" && i + 1 < argc)
            options.lines = QByteArray(argv[++i]).toLongLong();
        else
            return std::nullopt;
    }
    return options;
}

// Each figure reports what went wrong as a non-zero result, so the smoke test fails on it.
int pipeline(TimedApplication &qapp, const Options &options)
{
    const qint64 lines = options.lines > 0 ? options.lines : options.quick ? 100000 : 1000000;
    const PipelineFigures f = run_pipeline(qapp, lines, options.journal, false);
    figure("pipeline.lines", double(f.lines), "lines");
    // Counts the lines that were handled, not those asked for, so lost lines do not raise the
    // rate.
    figure("pipeline.throughput", double(f.handled) / f.seconds, "lines/s");
    figure("pipeline.longest_stall", f.longest_stall_ms, "ms", 1);
    figure("pipeline.stall_p99", f.stall_p99_ms, "ms", 1);
    // What the GUI thread alone could do with a core to itself: a check on a busy machine.
    figure("pipeline.gui_cpu_per_line", f.gui_cpu_seconds * 1e6 / double(f.handled), "us", 2);
    figure("pipeline.memory_per_line", f.bytes_per_line, "bytes", 1);
    figure("pipeline.memory_per_line.caches", f.cache_bytes_per_line, "bytes", 1);
    figure("pipeline.memory_per_line.panes", f.pane_bytes_per_line, "bytes", 1);
    figure("pipeline.lines_lost", double(f.lines - f.handled), "lines");
    // Again with the live chart open and following: what the chart costs while it is watched.
    const PipelineFigures c = run_pipeline(qapp, lines, options.journal, true);
    figure("pipeline.chart_open.throughput", double(c.handled) / c.seconds, "lines/s");
    figure("pipeline.chart_open.longest_stall", c.longest_stall_ms, "ms", 1);
    figure("pipeline.chart_open.gui_cpu_per_line", c.gui_cpu_seconds * 1e6 / double(c.handled),
           "us", 2);
    figure("pipeline.chart_open.lines_lost", double(c.lines - c.handled), "lines");
    // Both runs must have handled every line and report zero boxes; a loss in either one fails the
    // benchmark. The speeds themselves are not judged.
    return f.handled == f.lines && f.boxes == 0 && c.handled == c.lines && c.boxes == 0 ? 0 : 1;
}

// What a line costs in memory once a million are held: the memory does not stay flat while
// every line is kept in the caches and panes.
int memory(const Options &options)
{
    const qint64 first = options.quick ? 100000 : 1000000;
    // --lines sets the whole run: --lines 10000000 gives the memory of ten million lines.
    const qint64 further = options.lines > first ? options.lines - first : first;
    const MemoryGrowthFigures f = run_memory_growth(first, further, options.journal);
    figure("memory.first_lines", double(f.first), "lines");
    figure("memory.per_line_first", f.bytes_per_line_first, "bytes", 1);
    figure("memory.further_lines", double(f.further), "lines");
    figure("memory.per_line_beyond_first", f.bytes_per_line_further, "bytes", 1);
    figure("memory.resident_at_end", f.resident_at_end / 1e6, "MB", 1);
    // Both pairs must have the same type for the braced list to be usable in the loop, so
    // console_pages and display_pages have to stay of one type.
    for (const auto &[name, pages] :
         {std::pair{"console", f.console_pages}, std::pair{"display", f.display_pages}}) {
        // Starts from a QByteArray because two C strings cannot be added. The names come out as
        // "memory.console.page_first" and so on.
        const QByteArray prefix = QByteArray("memory.") + name + ".page_";
        figure(prefix + "first", pages.first_ms, "ms", 2);
        figure(prefix + "random_median", pages.median_ms, "ms", 2);
        figure(prefix + "random_slowest", pages.slowest_ms, "ms", 2);
    }
    return f.handled == f.first + f.further && f.boxes == 0 ? 0 : 1;
}

// Lost and reordered lines are counted apart, and either one fails the benchmark, as does a
// non-zero boxes count.
int serial(TimedApplication &qapp, const Options &options)
{
    const qint64 lines = options.quick ? 50000 : 500000;
    const SerialFigures f = run_serial(qapp, lines);
    // Returns before any figure is printed, since without a connection there is no throughput to
    // divide out.
    if (!f.connected) {
        std::fprintf(stderr, "serial: could not connect to a pseudo-terminal\n");
        return 1;
    }
    figure("serial.lines", double(f.lines), "lines");
    figure("serial.throughput", double(f.received) / f.seconds, "lines/s");
    figure("serial.lines_lost", double(f.lines - f.received), "lines");
    figure("serial.out_of_order", double(f.out_of_order), "lines");
    figure("serial.longest_stall", f.longest_stall_ms, "ms", 1);
    figure("serial.stall_p99", f.stall_p99_ms, "ms", 1);
    return f.received == f.lines && f.out_of_order == 0 && f.boxes == 0 ? 0 : 1;
}

int export_files(const Options &options)
{
    const qint64 count = options.quick ? 100000 : 1000000;
    const ExportFigures f = run_export(count, options.quick ? 1 : 3);
    // The count asked for, not one reported back by run_export(); only the ok flag tells whether
    // the run succeeded.
    figure("export.records", double(count), "records");
    figure("export.csv", f.csv_mb_per_s, "MB/s", 1);
    figure("export.txt", f.txt_mb_per_s, "MB/s", 1);
    figure("export.log", f.log_mb_per_s, "MB/s", 1);
    figure("export.csv_encode_only", f.csv_encode_mb_per_s, "MB/s", 1);
    figure("export.txt_encode_only", f.txt_encode_mb_per_s, "MB/s", 1);
    figure("export.log_encode_only", f.log_encode_mb_per_s, "MB/s", 1);
    figure("export.csv_from_journal", f.csv_from_journal_mb_per_s, "MB/s", 1);
    figure("export.txt_from_journal", f.txt_from_journal_mb_per_s, "MB/s", 1);
    figure("export.log_from_journal", f.log_from_journal_mb_per_s, "MB/s", 1);
    // Megabytes here are 1,000,000 bytes, as in the other sizes printed by this program.
    figure("export.csv_size", double(f.csv_bytes) / 1e6, "MB", 1);
    figure("export.txt_size", double(f.txt_bytes) / 1e6, "MB", 1);
    figure("export.log_size", double(f.log_bytes) / 1e6, "MB", 1);
    return f.ok ? 0 : 1;
}

// A line is one console entry and one measurement, so rows per second counts two rows for each
// line. Success rests on the ok flag alone, and the figures are printed even when it is false.
int journal(const Options &options)
{
    const qint64 lines = options.quick ? 50000 : 500000;
    const JournalFigures f = run_journal(lines);
    figure("journal.lines", double(f.lines), "lines");
    figure("journal.rows_per_second", f.rows_per_second, "rows/s");
    figure("journal.lines_per_second", f.lines_per_second, "lines/s");
    figure("journal.bytes_per_line", f.bytes_per_line, "bytes", 1);
    figure("journal.commit_median", f.commit_median_ms, "ms", 2);
    figure("journal.commit_p99", f.commit_p99_ms, "ms", 2);
    figure("journal.handoff_per_line", f.handoff_us_per_line, "us", 3);
    figure("journal.export_csv", f.export_csv_mb_per_s, "MB/s", 1);
    figure("journal.export_txt", f.export_txt_mb_per_s, "MB/s", 1);
    figure("journal.export_log", f.export_log_mb_per_s, "MB/s", 1);
    figure("journal.export_csv_size", double(f.export_csv_bytes) / 1e6, "MB", 1);
    figure("journal.export_txt_size", double(f.export_txt_bytes) / 1e6, "MB", 1);
    figure("journal.export_log_size", double(f.export_log_bytes) / 1e6, "MB", 1);
    return f.ok ? 0 : 1;
}

int mqtt(const Options &options)
{
    // The sizes are the backlog's readings, the burst's readings and the seconds of the latency
    // run. The latency run sends 300 readings every 100 ms, so 2 seconds give 6,000 of them and 10
    // seconds give 30,000.
    const MqttFigures f = run_mqtt(options.quick ? 20000 : 200000, options.quick ? 2000 : 20000,
                                   options.quick ? 2 : 10);
    // A broker that cannot be started counts as success, so the run can still pass on a machine
    // without one; the reason goes to stderr and no mqtt figure is printed.
    if (!f.skipped.isEmpty()) {
        std::fprintf(stderr, "mqtt: skipped, no broker: %s\n", qPrintable(f.skipped));
        return 0;
    }
    figure("mqtt.readings", double(f.readings), "readings");
    figure("mqtt.readings_per_second", f.readings_per_second, "readings/s");
    figure("mqtt.readings_per_second_no_subscriber", f.readings_per_second_alone, "readings/s");
    figure("mqtt.burst_readings", double(f.burst_readings), "readings");
    figure("mqtt.burst_readings_per_second", f.burst_readings_per_second, "readings/s");
    figure("mqtt.cpu_per_reading", f.cpu_us_per_reading, "us", 2);
    figure("mqtt.broker_cpu_per_reading", f.broker_cpu_us_per_reading, "us", 2);
    figure("mqtt.subscriber_cpu_per_reading", f.subscriber_cpu_us_per_reading, "us", 2);
    figure("mqtt.latency_median", f.latency_median_ms, "ms", 1);
    figure("mqtt.latency_p99", f.latency_p99_ms, "ms", 1);
    // The backlog, burst and latency parts share this flag and none sets it back to true, so one
    // failed part fails the whole. The figures above are printed even then.
    return f.ok ? 0 : 1;
}

int startup(const Options &options)
{
    // Odd counts, so the median is a run that was really measured: index 5 of 11, or index 1 of 3.
    const int runs = options.quick ? 3 : 11;
    const std::vector<double> times =
        run_startup(qPrintable(QCoreApplication::applicationFilePath()), runs);
    if (times.empty()) {
        std::fprintf(stderr, "start-up: the window was never shown\n");
        return 1;
    }
    figure("startup.runs", double(times.size()), "runs");
    // Relies on the times being in ascending order: the middle element is taken as the median and
    // the last one as the slowest.
    figure("startup.median", times[times.size() / 2], "ms", 1);
    figure("startup.slowest", times.back(), "ms", 1);
    // Fewer times than runs means some start gave no result; the figures then cover only the
    // others, and the benchmark fails.
    return int(times.size()) == runs ? 0 : 1;
}

// Returns the number of failed cases, which can be more than 1. Unlike the other sizes here, the
// number handed to run_hostile() is larger under --quick.
int hostile(TimedApplication &qapp, const Options &options)
{
    int failures = 0;
    for (const HostileFigures &f : run_hostile(qapp, options.quick ? 10 : 1)) {
        const QByteArray prefix = "hostile." + f.name.toLatin1() + ".";
        if (!f.connected) {
            std::fprintf(stderr, "hostile: could not connect to a pseudo-terminal\n");
            ++failures;
            // Moves on to the next case, so one failed connection does not hide the figures of the
            // rest.
            continue;
        }
        figure(prefix + "bytes", double(f.bytes), "bytes");
        figure(prefix + "entries", double(f.entries), "entries");
        figure(prefix + "seconds", f.seconds, "s", 2);
        figure(prefix + "longest_stall", f.longest_stall_ms, "ms", 1);
        figure(prefix + "bytes_kept_per_byte", f.bytes_kept_per_byte, "bytes", 2);
        // No entries at all means the input left nothing behind, which is a failure even if the
        // program stayed responsive.
        if (f.entries == 0 || f.boxes != 0)
            ++failures;
    }
    return failures;
}

int pane(TimedApplication &qapp, const Options &options)
{
    int failures = 0;
    for (const PaneFigures &f : run_pane(qapp, options.quick ? 1000000 : 10000000)) {
        const QByteArray prefix = "pane." + f.kind.toLatin1() + ".";
        figure(prefix + "lines", double(f.lines), "lines");
        figure(prefix + "fill", f.fill_seconds, "s", 2);
        figure(prefix + "memory", f.pane_resident_mb, "MB", 1);
        figure(prefix + "page_top", f.page_top_ms, "ms", 2);
        figure(prefix + "page_middle", f.page_middle_ms, "ms", 2);
        figure(prefix + "page_end", f.page_end_ms, "ms", 2);
        figure(prefix + "page_random_median", f.page_random_median_ms, "ms", 2);
        figure(prefix + "page_random_slowest", f.page_random_slowest_ms, "ms", 2);
        figure(prefix + "select_all", f.select_all_ms, "ms", 2);
        figure(prefix + "copy", f.copy_seconds, "s", 2);
        figure(prefix + "copy_longest_turn", f.copy_longest_turn_ms, "ms", 1);
        figure(prefix + "copy_text", f.copy_megabytes, "MB", 1);
        figure(prefix + "copy_memory", f.copy_resident_mb, "MB", 1);
        // Checked after printing, so the figures of a failed copy can still be read. Only an
        // incomplete copy fails this benchmark; slow pages or high memory do not.
        if (!f.copied_whole) {
            std::fprintf(stderr, "pane: the %s copy was not the whole text\n", qPrintable(f.kind));
            ++failures;
        }
    }
    return failures;
}

// Reports wake-ups without a limit on them: only a failed connection makes it fail, so a rise has
// to be noticed by comparing figures between runs.
int idle(const Options &options)
{
    const IdleFigures f = run_idle(options.quick ? 2 : 10);
    if (!f.connected) {
        std::fprintf(stderr, "idle: could not connect to a pseudo-terminal\n");
        return 1;
    }
    figure("idle.seconds", f.seconds, "s");
    figure("idle.wakeups_per_second", f.wakeups_per_second, "/s", 1);
    figure("idle.wakeups_per_second.gui", f.gui_wakeups_per_second, "/s", 1);
    figure("idle.wakeups_per_second.reader", f.reader_wakeups_per_second, "/s", 1);
    return 0;
}

int steady(TimedApplication &qapp, const Options &options)
{
    const SteadyFigures f = run_steady(qapp, options.quick ? 2 : 10, 1000);
    if (!f.connected) {
        std::fprintf(stderr, "steady: could not connect to a pseudo-terminal\n");
        return 1;
    }
    // The lines handled, not those sent, so a loss shows up in the exit status and not as a figure
    // of its own.
    figure("steady.lines", double(f.handled), "lines");
    figure("steady.seconds", f.seconds, "s");
    figure("steady.cpu_per_line_us", f.cpu_per_line_us, "us", 1);
    figure("steady.gui_cpu_per_line_us", f.gui_cpu_per_line_us, "us", 1);
    figure("steady.longest_stall", f.longest_stall_ms, "ms", 1);
    return f.handled == f.lines ? 0 : 1;
}

int chart(TimedApplication &qapp, const Options &options)
{
    const ChartFigures f = run_chart(qapp, options.quick ? 100000 : 1000000);
    figure("chart.readings", double(f.readings), "readings");
    figure("chart.redraw", f.redraw_ms, "ms", 1);
    figure("chart.redraw_slowest", f.redraw_slowest_ms, "ms", 1);
    figure("chart.points_drawn", double(f.points_drawn), "points");
    figure("chart.append_per_reading", f.append_us, "us", 3);
    figure("chart.append_per_reading.model_only", f.append_model_only_us, "us", 3);
    figure("chart.closed_per_reading", f.note_us, "us", 3);
    figure("chart.closed_memory_per_reading", f.closed_bytes_per_reading, "bytes", 1);
    figure("chart.catch_up_per_reading", f.catch_up_us, "us", 3);
    figure("chart.catch_up", f.catch_up_ms, "ms", 0);
    figure("chart.catch_up_longest_stall", f.catch_up_stall_ms, "ms", 1);
    figure("chart.catch_up_slowest_piece", f.catch_up_piece_ms, "ms", 1);
    figure("chart.tick", f.tick_median_ms, "ms", 2);
    figure("chart.tick_slowest", f.tick_slowest_ms, "ms", 1);
    figure("chart.plot_width", f.plot_width, "px");
    figure("chart.column_width", double(f.column_ms), "ms");
    figure("chart.memory_per_reading", f.bytes_per_reading, "bytes", 1);
    // A redraw that drew no points measured an empty chart, so its times would mean nothing.
    return f.points_drawn > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before parse(), which would refuse the flag as unknown, and before the application
    // object below, since the child takes over the whole process from here.
    if (argc > 1 && std::strcmp(argv[1], STARTUP_CHILD_FLAG) == 0)
        return startup_child_main(argc, argv);
    // Runs before Qt sees the arguments, so Qt's own options such as -platform are refused here;
    // the platform has to be set through the environment.
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(
            stderr,
            "usage: %s [--quick] "
            "[--only "
            "pipeline,serial,memory,export,startup,chart,journal,hostile,idle,steady,mqtt,pane] "
            "[--lines N] [--no-journal]\n",
            argv[0]);
        // Differs from the 1 of a failed benchmark, so a script can tell wrong usage from a bad
        // result.
        return 2;
    }
    TimedApplication qapp(argc, argv);
    // The order below is fixed: --only chooses what runs, not when, and a name given twice still
    // runs once.
    int failures = 0;
    if (options->wanted("pipeline"))
        failures += pipeline(qapp, *options);
    if (options->wanted("serial"))
        failures += serial(qapp, *options);
    if (options->wanted("memory"))
        failures += memory(*options);
    if (options->wanted("export"))
        failures += export_files(*options);
    if (options->wanted("journal"))
        failures += journal(*options);
    if (options->wanted("mqtt"))
        failures += mqtt(*options);
    if (options->wanted("startup"))
        failures += startup(*options);
    if (options->wanted("chart"))
        failures += chart(qapp, *options);
    if (options->wanted("hostile"))
        failures += hostile(qapp, *options);
    if (options->wanted("pane"))
        failures += pane(qapp, *options);
    if (options->wanted("idle"))
        failures += idle(*options);
    if (options->wanted("steady"))
        failures += steady(qapp, *options);
    // The sum is reduced to 0 or 1 because only the low eight bits of an exit status reach the
    // parent on Unix: a sum of 256 would read as success.
    return failures == 0 ? 0 : 1;
}
