/*
 * Floods a pseudo-terminal with numbered lines from a writer thread while the application reads
 * the other end as its serial port, then checks the numbers in the console entries for gaps. The
 * port is connected before the writer starts, so a failed connection can return with no thread to
 * join. Afterwards the writer is told to stop, the port is disconnected and the thread joined, and
 * only once the pump's last tick has passed are the entries counted.
 */
#include "bench_serial.h"

#include "bench_app.h"
#include "pseudo_terminal.h"
#include "stall_meter.h"

#include "core/serial/serial_port.h"
#include "gui/widgets/choice_box.h"

#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

// "+ 123.45 g #0000042": a measurement that carries its own sequence number.
QByteArray numbered_line(qint64 n)
{
    char buffer[64];
    // n = 42 gives "+  42.42 g #0000042". Seven digits is a minimum width, so numbers from
    // 10,000,000 on just grow longer and still fit the buffer.
    const int size = std::snprintf(buffer, sizeof buffer, "+ %3d.%02d g #%07lld\r\n", int(n % 1000),
                                   int(n % 100), static_cast<long long>(n));
    return QByteArray(buffer, size);
}

void flood(PtyPair &pty, qint64 lines, const std::atomic<bool> &abandon)
{
    QByteArray chunk;
    for (qint64 n = 0; n < lines && !abandon; ++n) {
        chunk += numbered_line(n);
        // Lines go out in chunks of about 16 KB: at 21 bytes each, 781 lines make 16,401 bytes.
        // The second condition sends the shorter remainder, which would otherwise never leave.
        if (chunk.size() >= 16384 || n + 1 == lines) {
            if (!pty.send(chunk))
                return;
            chunk.clear();
        }
    }
}

// Entries end in "#0000042\n"; returns -1 for one that does not.
qint64 sequence_number(const QString &entry)
{
    const qsizetype hash = entry.lastIndexOf(u'#');
    if (hash < 0)
        return -1;
    bool ok = false;
    const qint64 n = QStringView(entry).sliced(hash + 1).trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

} // namespace

SerialFigures run_serial(TimedApplication &qapp, qint64 lines)
{
    SerialFigures figures;
    figures.lines = lines;
    PtyPair pty;
    if (!pty.ok())
        return figures;
    BenchApp bench(std::make_shared<SinglePortProvider>(pty.slave_path()));
    bench.show_and_settle();
    bench->ui().com_port_combo->show_text(pty.slave_path());

    // Reset before connecting, so a stall while the port opens counts too.
    qapp.reset_longest();
    bench->connect_serial();
    figures.connected = bench->is_running();
    if (!figures.connected) {
        figures.boxes = bench.prompts().problems;
        return figures;
    }

    std::atomic<bool> abandon{false};
    QElapsedTimer clock;
    clock.start();
    std::thread writer(flood, std::ref(pty), lines, std::cref(abandon));
    // Lines still in flight keep coming; give up only when nothing has arrived for a while.
    qint64 last_count = 0;
    QElapsedTimer quiet;
    quiet.start();
    run_events_until(
        [&] {
            const qint64 count = bench->debug_log_cache().size();
            if (count != last_count) {
                last_count = count;
                quiet.restart();
            }
            return count >= lines || quiet.elapsed() > 5000;
        },
        int(120000 + lines / 5));
    figures.seconds = double(clock.nsecsElapsed()) / 1e9;
    figures.longest_stall_ms = qapp.longest_ms();
    figures.stall_p99_ms = qapp.percentile_99_ms();

    abandon = true;
    bench->disconnect_serial();
    // The thread uses pty and abandon by reference, and destroying a std::thread that was not
    // joined ends the program, so this must come before any return.
    writer.join();
    run_events_until([] { return false; }, 250); // the last armed tick ends the pump

    figures.received = bench->debug_log_cache().size();
    // Starts at -1 so that the first entry is expected to be number 0.
    qint64 previous = -1;
    for (const QString entry : bench->debug_log_cache()) {
        const qint64 n = sequence_number(entry);
        // A gap counts once, since the comparison goes on from the number found: 0, 1, 3, 4 gives
        // one. An unreadable entry yields -1 and usually counts twice, for itself and for the
        // entry after it. Lines missing at the end show only in received.
        if (n != previous + 1)
            ++figures.out_of_order;
        previous = n;
    }
    figures.boxes = bench.prompts().problems;
    return figures;
}
