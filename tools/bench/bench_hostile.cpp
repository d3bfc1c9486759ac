/*
 * Sends three awkward inputs through a pseudo-terminal into the running application and records
 * time, longest stall, memory kept and message boxes. feed builds a new terminal and application
 * for each input and writes from a second thread while this one turns the event loop. It stops
 * once the writer is through and the console log has been quiet for two seconds, or after ten
 * minutes. The figures are taken before disconnecting, except the count of boxes.
 */
#include "bench_hostile.h"

#include "bench_app.h"
#include "process_memory.h"
#include "pseudo_terminal.h"
#include "stall_meter.h"

#include "gui/widgets/choice_box.h"

#include <QElapsedTimer>

#include <atomic>
#include <random>
#include <thread>

namespace {

constexpr qint64 MB = 1000 * 1000;

// Random bytes in which no CR is followed by LF, so no line ever ends.
QByteArray noise(qint64 size)
{
    std::mt19937_64 random(19);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; i += 8) {
        // Each 64-bit word fills eight bytes, lowest first, and the inner bound cuts the last one
        // short: 12 bytes take one word and half of the next.
        const std::uint64_t word = random();
        for (qint64 j = 0; j < 8 && i + j < size; ++j)
            bytes[i + j] = char(word >> (8 * j));
    }
    // Changing the LF is enough: it cannot create a new CR LF pair, so one pass suffices.
    for (qint64 i = 1; i < size; ++i) {
        if (bytes[i] == '\n' && bytes[i - 1] == '\r')
            bytes[i] = 'n';
    }
    return bytes;
}

// Digits and spaces, as a runaway instrument might print, ended by one CR LF.
QByteArray one_long_line(qint64 size)
{
    QByteArray line(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        line[i] = i % 10 == 9 ? ' ' : char('0' + i % 10);
    return line + "\r\n";
}

HostileFigures feed(TimedApplication &qapp, const QString &name, const QByteArray &bytes)
{
    HostileFigures figures;
    figures.name = name;
    figures.bytes = bytes.size();
    PtyPair pty;
    if (!pty.ok())
        return figures;
    BenchApp bench(std::make_shared<SinglePortProvider>(pty.slave_path()));
    bench.show_and_settle();
    bench->ui().com_port_combo->show_text(pty.slave_path());
    bench->connect_serial();
    figures.connected = bench->is_running();
    if (!figures.connected) {
        figures.boxes = bench.prompts().problems;
        return figures;
    }
    run_events_until([] { return false; }, 250);
    const std::int64_t memory_before = settled_resident_bytes();

    qapp.reset_longest();
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> written{false};
    std::thread writer([&] {
        pty.send(bytes);
        written = true;
    });
    // Done once the writer is through and nothing new has been handled for a while.
    qint64 last_count = -1;
    QElapsedTimer quiet;
    quiet.start();
    double last_entry_seconds = 0;
    run_events_until(
        [&] {
            const qint64 count = bench->debug_log_cache().size();
            // last_count starts at -1, so the first check also counts as a change. The time is
            // noted here, not at the end of the wait, which leaves the quiet seconds out of
            // figures.seconds.
            if (count != last_count) {
                last_count = count;
                last_entry_seconds = double(clock.nsecsElapsed()) / 1e9;
                quiet.restart();
            }
            return written && quiet.elapsed() > 2000;
        },
        600000);
    // The thread uses pty, bytes and written by reference, so it has to end before they go.
    writer.join();
    figures.seconds = last_entry_seconds;
    figures.longest_stall_ms = qapp.longest_ms();
    figures.entries = bench->debug_log_cache().size();
    figures.bytes_kept_per_byte =
        double(settled_resident_bytes() - memory_before) / double(figures.bytes);

    bench->disconnect_serial();
    run_events_until([] { return false; }, 250);
    figures.boxes = bench.prompts().problems;
    return figures;
}

} // namespace

std::vector<HostileFigures> run_hostile(TimedApplication &qapp, int scale)
{
    // A scale of 10 gives 1, 1 and 5 MB; it must not be 0.
    std::vector<HostileFigures> all;
    all.push_back(feed(qapp, QStringLiteral("nul"), QByteArray(10 * MB / scale, '\0')));
    all.push_back(feed(qapp, QStringLiteral("long_line"), one_long_line(10 * MB / scale)));
    all.push_back(feed(qapp, QStringLiteral("noise"), noise(50 * MB / scale)));
    return all;
}
