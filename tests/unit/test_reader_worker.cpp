// The reader thread with real bytes through a pseudo-terminal and Qt's serial port.
#include "core/serial/read_gathering.h"
#include "core/serial/reader_worker.h"
#include "core/util/wake_signal.h"
#include "support/pty_ports.h"

#include <QTest>

#include <thread>

#include <termios.h>

Q_DECLARE_METATYPE(StopBits)

enum class Raise { Before, Meanwhile, Never };
Q_DECLARE_METATYPE(Raise)

// A stretch of a line's traffic: `lines` lines of `bytes` each, one every `every_us`; the first
// comes `every_us` after the stretch before.
struct LinePhase
{
    int lines;
    int every_us;
    int bytes;
};
using LinePhases = QList<LinePhase>;
Q_DECLARE_METATYPE(LinePhases)

using Chunks = QList<QByteArray>;
using Packets = QList<QByteArray>;

namespace {

// Long enough between two writes for the reader to see them in reads of their own.
constexpr unsigned long SEPARATE_READS_MS = 50;
const QString READER_THREAD = QStringLiteral("serial reader");

// How often the reader thread woke up while this thread slept for `ms`.
qint64 reader_wakeups_during(unsigned long ms)
{
    const std::optional<qint64> before = thread_switches(READER_THREAD);
    QThread::msleep(ms);
    const std::optional<qint64> after = thread_switches(READER_THREAD);
    return before && after ? *after - *before : -1;
}

struct Reader
{
    HandoffQueue queue;
    ConnectionStart start;

    bool open(const QString &device, PortSettings settings = {})
    {
        settings.device = device;
        start = open_connection(make_system_port_provider(), settings, queue, 7);
        if (!start.connection)
            return false;
        start.worker->start();
        return true;
    }

    bool stop()
    {
        start.connection->close();
        return start.worker->wait(std::chrono::milliseconds(5000));
    }

    ~Reader()
    {
        if (start.connection)
            stop();
    }
};

Packets packets_of(const std::vector<QueueItem> &items)
{
    Packets out;
    for (const QueueItem &item : items) {
        if (item.packet)
            out.append(*item.packet);
    }
    return out;
}

QByteArray every_byte_value()
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    return all;
}

} // namespace

class TestReaderWorker : public QObject
{
    Q_OBJECT
private slots:
    // A reader's thread object is freed by the event loop once the thread has ended, and this
    // test runs no loop of its own: give the last ones their turn, or the leak check at exit
    // finds them.
    void cleanupTestCase() { QTest::qWait(500); }

    void frames_real_bytes_data()
    {
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<Packets>("packets");

        QTest::newRow("line split between CR and LF")
            << Chunks{"+  12.50 g\r", "\n"} << Packets{"+  12.50 g"};
        QTest::newRow("two lines in one write") << Chunks{"a\r\nb\r\n"} << Packets{"a", "b"};
        QTest::newRow("empty packet between two CR LF")
            << Chunks{"a\r\n\r\nb\r\n"} << Packets{"a", "", "b"};
        QTest::newRow("lone CR and LF kept inside")
            << Chunks{"x\ny\rz", "\r\n"} << Packets{"x\ny\rz"};
        QTest::newRow("every byte value unchanged")
            << Chunks{every_byte_value() + "\r\n"} << Packets{every_byte_value()};
    }

    // The slave starts cooked (CR to LF, eighth bit stripped, parity marking...): opening the
    // port must make it pass every byte as sent.
    void frames_real_bytes()
    {
        QFETCH(Chunks, chunks);
        QFETCH(Packets, packets);
        PtyPair pty(PtyPair::Mode::Cooked);
        QVERIFY(pty.ok());
        Reader reader;
        QVERIFY2(reader.open(pty.slave_path()), qPrintable(reader.start.error));
        for (const QByteArray &chunk : chunks) {
            QVERIFY(pty.send(chunk));
            QThread::msleep(SEPARATE_READS_MS); // most likely a read of its own
        }
        QVERIFY(poll_until([&] { return reader.queue.size() >= size_t(packets.size()); }));
        QVERIFY(reader.stop());
        const std::vector<QueueItem> items = reader.queue.snapshot();
        QCOMPARE(packets_of(items), packets);
        for (const QueueItem &item : items)
            QCOMPARE(item.connection, std::uint64_t(7));
    }

    void opens_with_transparent_input_flags()
    {
        PtyPair pty(PtyPair::Mode::Cooked);
        QVERIFY(pty.ok());
        Reader reader;
        QVERIFY2(reader.open(pty.slave_path()), qPrintable(reader.start.error));
        termios t{};
        QCOMPARE(tcgetattr(pty.slave_fd(), &t), 0);
        for (tcflag_t flag : {INPCK, IGNPAR, PARMRK, ISTRIP, INLCR, IGNCR, ICRNL, IXON, IXOFF,
                              IXANY, BRKINT, IUCLC})
            QVERIFY2(!(t.c_iflag & flag), qPrintable(QString::number(flag, 8)));
        QVERIFY(t.c_iflag & IGNBRK);
        for (tcflag_t flag : {ICANON, ECHO, ISIG, IEXTEN})
            QVERIFY(!(t.c_lflag & flag));
        QVERIFY(reader.start.connection->is_open());
    }

    void discards_input_held_before_the_open()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        QVERIFY(pty.send("stale\r\n"));
        QThread::msleep(20);
        Reader reader;
        QVERIFY2(reader.open(pty.slave_path()), qPrintable(reader.start.error));
        QVERIFY(pty.send("fresh\r\n"));
        QVERIFY(poll_until([&] { return !reader.queue.empty(); }));
        QVERIFY(reader.stop());
        QCOMPARE(packets_of(reader.queue.snapshot()), Packets{"fresh"});
    }

    // The unfinished line is dropped, and the port is closed by the reader as it ends.
    void stop_drops_the_unfinished_line()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        Reader reader;
        QVERIFY2(reader.open(pty.slave_path()), qPrintable(reader.start.error));
        QVERIFY(pty.send("done\r\npartial"));
        QVERIFY(poll_until([&] { return !reader.queue.empty(); }));
        QThread::msleep(SEPARATE_READS_MS);
        QVERIFY(reader.stop());
        QVERIFY(!reader.start.worker->is_alive());
        QVERIFY(!reader.start.connection->is_open());
        QCOMPARE(packets_of(reader.queue.snapshot()), Packets{"done"});
        QCOMPARE(reader.queue.size(), size_t(1));
    }

    // Idle, the reader sleeps on the port: it wakes neither to look at its flag nor on a
    // time-out, and a line after a long silence is read like any other.
    void idle_reader_sleeps_until_bytes_arrive()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        Reader reader;
        QVERIFY2(reader.open(pty.slave_path()), qPrintable(reader.start.error));
        QVERIFY(pty.send("before\r\n"));
        QVERIFY(poll_until([&] { return reader.queue.size() == 1; }));
        // Past the line, the reader may still gather a moment before it goes back to the port.
        QVERIFY(poll_until([&] { return reader_wakeups_during(100) == 0; }));
        const qint64 wakeups = reader_wakeups_during(1500);
        QVERIFY2(wakeups >= 0 && wakeups <= 1, qPrintable(QString::number(wakeups)));
        QVERIFY(pty.send("after the silence\r\n"));
        QVERIFY(poll_until([&] { return reader.queue.size() == 2; }));
        QCOMPARE(packets_of(reader.queue.snapshot()), (Packets{"before", "after the silence"}));
    }

    // Nothing arrives that would end the reader's wait: only the stop can wake it.
    void stop_wakes_a_sleeping_reader()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        Reader reader;
        QVERIFY2(reader.open(pty.slave_path()), qPrintable(reader.start.error));
        QVERIFY(poll_until([&] { return reader_wakeups_during(100) == 0; }));
        reader.start.connection->close();
        QVERIFY(reader.start.worker->wait(std::chrono::milliseconds(5000)));
        QVERIFY(!reader.start.connection->is_open());
        QVERIFY(reader.queue.empty());
    }

    void lines_trickling_in_arrive_whole_and_in_order_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("piece"); // bytes per write; 0: a whole line
        QTest::addColumn<int>("gap_ms");

        QTest::newRow("a line every few milliseconds") << 60 << 0 << 3;
        QTest::newRow("lines in pieces of three bytes") << 15 << 3 << 1;
        QTest::newRow("one byte at a time") << 4 << 1 << 2;
        QTest::newRow("back to back") << 2000 << 0 << 0;
    }

    // A slow line is read in gathered batches, a busy one at once: either way every line comes
    // whole, once and in order, however the bytes were spread over the writes and reads.
    void lines_trickling_in_arrive_whole_and_in_order()
    {
        QFETCH(int, lines);
        QFETCH(int, piece);
        QFETCH(int, gap_ms);
        PtyPair pty;
        QVERIFY(pty.ok());
        Reader reader;
        QVERIFY2(reader.open(pty.slave_path()), qPrintable(reader.start.error));
        Packets sent;
        for (int i = 0; i < lines; ++i) {
            sent.append("+ " + QByteArray::number(i) + ".5 g");
            const QByteArray bytes = sent.last() + "\r\n";
            const qsizetype step = piece > 0 ? piece : bytes.size();
            for (qsizetype at = 0; at < bytes.size(); at += step) {
                QVERIFY(pty.send(bytes.mid(at, step)));
                if (gap_ms > 0)
                    QThread::msleep(gap_ms);
            }
        }
        QVERIFY(poll_until([&] { return reader.queue.size() >= size_t(lines); }));
        QVERIFY(reader.stop());
        QCOMPARE(packets_of(reader.queue.snapshot()), sent);
        QCOMPARE(reader.queue.size(), size_t(lines)); // and no lost-connection marker
    }

    void gathers_longer_the_slower_the_line_data()
    {
        QTest::addColumn<LinePhases>("traffic");
        QTest::addColumn<int>("wait_ms"); // the longest wait once the last stretch is judged

        const LinePhase line_a_ms{300, 1000, 22}; // 22 kB/s
        const LinePhase flood{40'000, 10, 80};    // 8 MB/s, a pseudo-terminal
        const LinePhase mbaud_12{20'000, 50, 60}; // 1.2 MB/s
        const LinePhase quiet{1, 5'000'000, 22};
        QTest::newRow("a line a millisecond") << LinePhases{line_a_ms} << 40;
        QTest::newRow("ten lines a second") << LinePhases{{30, 100'000, 22}} << 40;
        QTest::newRow("a line every 100 us") << LinePhases{{3000, 100, 22}} << 10;
        QTest::newRow("12 Mbaud") << LinePhases{mbaud_12} << 10;
        QTest::newRow("a flood") << LinePhases{flood} << 0;
        QTest::newRow("a flood, then a line a millisecond") << LinePhases{flood, line_a_ms} << 40;
        QTest::newRow("a flood, five quiet seconds, a line a millisecond")
            << LinePhases{flood, quiet, line_a_ms} << 40;
        QTest::newRow("a line a millisecond, then a flood") << LinePhases{line_a_ms, flood} << 0;
        QTest::newRow("12 Mbaud, then a line a millisecond")
            << LinePhases{mbaud_12, line_a_ms} << 40;
        QTest::newRow("a line a millisecond, then 12 Mbaud")
            << LinePhases{line_a_ms, mbaud_12} << 10;
    }

    // Waiting after a short read lets a slow line's lines gather into fewer wake-ups, the longer
    // the slower the line; on a line faster than any UART a wait would only hold the sender back
    // while the buffers fill. The reads below get what the line has sent since the last one, up
    // to a buffer's worth, as the port's reads do.
    void gathers_longer_the_slower_the_line()
    {
        QFETCH(LinePhases, traffic);
        QFETCH(int, wait_ms);
        using namespace std::chrono;
        constexpr qint64 BUFFER = 4095;
        // When each line arrives, and how many bytes it holds.
        std::vector<std::pair<ReadGathering::Clock::time_point, int>> arrivals;
        auto at = ReadGathering::Clock::time_point{} + hours(1);
        ReadGathering::Clock::time_point last_stretch;
        for (const LinePhase &phase : traffic) {
            last_stretch = at;
            for (int i = 0; i < phase.lines; ++i) {
                at += microseconds(phase.every_us);
                arrivals.emplace_back(at, phase.bytes);
            }
        }
        // The stretch is judged from its second window of the line's rate on.
        const auto judged = last_stretch + 2 * ReadGathering::RATE_WINDOW;

        ReadGathering gathering;
        auto now = arrivals.front().first;
        std::size_t next = 0;
        qint64 unread = 0; // of lines arrived, not yet read
        milliseconds longest{-1};
        while (next < arrivals.size() || unread > 0) {
            if (unread == 0 && arrivals[next].first > now)
                now = arrivals[next].first; // a read blocks until something comes
            while (next < arrivals.size() && arrivals[next].first <= now)
                unread += arrivals[next++].second;
            const qint64 bytes = std::min(unread, BUFFER);
            unread -= bytes;
            const milliseconds wait = gathering.after_read(bytes, now);
            if (now >= judged)
                longest = std::max(longest, wait);
            now += wait;
        }
        QVERIFY(longest.count() >= 0);
        QCOMPARE(longest.count(), wait_ms);
    }

    // A read that filled the buffer means more is waiting; one that got nothing was woken for
    // another reason. Neither is a reason to wait.
    void no_wait_after_a_full_or_empty_read_data()
    {
        QTest::addColumn<qsizetype>("bytes");
        QTest::newRow("a read that filled the buffer") << qsizetype(4096);
        QTest::newRow("a read just over the short ones") << ReadGathering::SHORT_READ;
        QTest::newRow("nothing read") << qsizetype(0);
    }
    void no_wait_after_a_full_or_empty_read()
    {
        QFETCH(qsizetype, bytes);
        ReadGathering gathering;
        auto now = ReadGathering::Clock::time_point{} + std::chrono::hours(1);
        // Judged slow first: a slow line waits longest.
        for (int i = 0; i < 300; ++i) {
            now += std::chrono::milliseconds(1);
            now += gathering.after_read(22, now);
        }
        QCOMPARE(gathering.after_read(22, now).count(), ReadGathering::SLOW_LINE_WAIT.count());
        QCOMPARE(gathering.after_read(bytes, now).count(), 0);
    }

    void stop_signal_ends_a_wait_data()
    {
        QTest::addColumn<Raise>("raise");
        QTest::addColumn<bool>("raised");

        QTest::newRow("raised before the wait") << Raise::Before << true;
        QTest::newRow("raised while waiting") << Raise::Meanwhile << true;
        QTest::newRow("never raised") << Raise::Never << false;
    }

    // The reader waits for more bytes to gather on its stop signal: a stop must end that wait
    // however long it was meant to last, and stay raised for the reader's next look.
    void stop_signal_ends_a_wait()
    {
        QFETCH(Raise, raise);
        QFETCH(bool, raised);
        const WakeSignal signal;
        if (raise == Raise::Before)
            signal.raise();
        std::thread raiser([&] {
            if (raise == Raise::Meanwhile) {
                QThread::msleep(50);
                signal.raise();
            }
        });
        // A wait the stop failed to end would return false, a minute later.
        const auto timeout = raised ? std::chrono::seconds(60) : std::chrono::milliseconds(20);
        QCOMPARE(signal.wait(std::chrono::duration_cast<std::chrono::milliseconds>(timeout)),
                 raised);
        raiser.join();
        QCOMPARE(signal.wait(std::chrono::milliseconds(raised ? 60000 : 0)), raised);
        signal.clear();
        QVERIFY(!signal.wait(std::chrono::milliseconds(0)));
    }

    // Once closed, a connection queues nothing more, even what its reader still frames.
    void nothing_is_queued_after_close()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        Reader reader;
        QVERIFY2(reader.open(pty.slave_path()), qPrintable(reader.start.error));
        QVERIFY(pty.send("early\r\n"));
        QVERIFY(poll_until([&] { return !reader.queue.empty(); })); // the reader is reading
        reader.start.connection->close();
        QVERIFY(pty.send("late\r\n"));
        QVERIFY(reader.start.worker->wait(std::chrono::milliseconds(5000)));
        QCOMPARE(packets_of(reader.queue.snapshot()), Packets{"early"});
    }

    void port_error_queues_marker_after_the_lines()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        Reader reader;
        QVERIFY2(reader.open(pty.slave_path()), qPrintable(reader.start.error));
        QVERIFY(pty.send("a\r\nb\r\nunfinished"));
        QVERIFY(poll_until([&] { return reader.queue.size() == 2; }));
        pty.close_master();
        QVERIFY(reader.start.worker->wait(std::chrono::milliseconds(5000)));
        const std::vector<QueueItem> items = reader.queue.snapshot();
        QCOMPARE(items.size(), size_t(3));
        QCOMPARE(packets_of(items), (Packets{"a", "b"}));
        QVERIFY(items.back().is_lost_marker());
        QCOMPARE(items.back().connection, std::uint64_t(7));
        QVERIFY(!reader.start.connection->is_open());
    }

    void refuses_what_the_port_cannot_do_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("baud");
        QTest::addColumn<StopBits>("stop_bits");
        QTest::addColumn<QString>("error");

        QTest::newRow("missing device")
            << "/dev/no-such-serial-device" << 9600 << StopBits::One << "No such file or directory";
        // Qt would quietly use one stop bit instead.
        QTest::newRow("1.5 stop bits") << "" << 9600 << StopBits::OneAndHalf
                                       << "1.5 stop bits are not supported on this system";
    }

    void refuses_what_the_port_cannot_do()
    {
        QFETCH(QString, device);
        QFETCH(int, baud);
        QFETCH(StopBits, stop_bits);
        PtyPair pty;
        QVERIFY(pty.ok());
        PortSettings settings;
        settings.baud_rate = baud;
        settings.stop_bits = stop_bits;
        Reader reader;
        QVERIFY(!reader.open(device.isEmpty() ? pty.slave_path() : device, settings));
        QVERIFY(!reader.start.worker);
        QTEST(reader.start.error, "error");
    }
};

QTEST_GUILESS_MAIN(TestReaderWorker)
#include "test_reader_worker.moc"
