#include "bench_steady.h"

#include "bench_app.h"
#include "pseudo_terminal.h"
#include "stall_meter.h"

#include "gui/widgets/choice_box.h"
#include "synthetic_packets.h"

#include <QAccessible>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

#include <sys/resource.h>
#include <time.h>

namespace {

double seconds_of(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double process_cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

double thread_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Runs the event loop as the program does, without a poll of our own, for `ms`.
void run_events_for(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A screen reader's presence: the panes announce what they append only when one listens.
class AssistiveToolsListening
{
public:
    AssistiveToolsListening()
        : previous_(QAccessible::installUpdateHandler([](QAccessibleEvent *) {}))
    {
        QAccessible::setActive(true);
    }
    ~AssistiveToolsListening()
    {
        QAccessible::installUpdateHandler(previous_);
        QAccessible::setActive(false);
    }
    AssistiveToolsListening(const AssistiveToolsListening &) = delete;
    AssistiveToolsListening &operator=(const AssistiveToolsListening &) = delete;

private:
    QAccessible::UpdateHandler previous_;
};

} // namespace

SteadyFigures run_steady(TimedApplication &qapp, int seconds, int rate)
{
    SteadyFigures figures;
    PtyPair pty;
    if (!pty.ok())
        return figures;
    const AssistiveToolsListening listening;
    BenchApp bench(std::make_shared<SinglePortProvider>(pty.slave_path()));
    bench.show_and_settle();
    bench->ui().com_port_combo->show_text(pty.slave_path());
    bench->connect_serial();
    figures.connected = bench->is_running();
    if (!figures.connected)
        return figures;

    PacketMix mix;
    std::vector<QByteArray> lines;
    figures.lines = qint64(seconds) * rate;
    for (qint64 i = 0; i < figures.lines; ++i)
        lines.push_back(mix.next() + "\r\n");
    // The first lines make the panes, the status line and the journal settle first.
    pty.send(mix.next() + "\r\n");
    run_events_until([&] { return bench->debug_log_cache().size() == 1; }, 5000);
    run_events_for(1000);

    qapp.reset_longest();
    const qint64 before = bench->debug_log_cache().size();
    const double process_start = process_cpu_seconds();
    const double gui_start = thread_cpu_seconds();
    double writer_cpu = 0;
    // One line a millisecond apart, as an instrument would send them.
    std::thread writer([&] {
        const double cpu_start = thread_cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        for (qint64 i = 0; i < figures.lines; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000 / rate));
            pty.send(lines[std::size_t(i)]);
        }
        writer_cpu = thread_cpu_seconds() - cpu_start;
    });
    // The last lines need a pump tick or two after the writer is through.
    run_events_for(seconds * 1000 + 500);
    writer.join();
    // On a busy machine the writer may fall behind: the figure is for every line sent.
    run_events_until([&] { return bench->debug_log_cache().size() - before >= figures.lines; },
                     5000);
    const double process_cpu = process_cpu_seconds() - process_start - writer_cpu;
    const double gui_cpu = thread_cpu_seconds() - gui_start;
    figures.seconds = seconds;
    figures.handled = bench->debug_log_cache().size() - before;
    figures.cpu_per_line_us = process_cpu * 1e6 / double(std::max<qint64>(figures.handled, 1));
    figures.gui_cpu_per_line_us = gui_cpu * 1e6 / double(std::max<qint64>(figures.handled, 1));
    figures.longest_stall_ms = qapp.longest_ms();
    bench->disconnect_serial();
    run_events_until([] { return false; }, 250);
    return figures;
}
