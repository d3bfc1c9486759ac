/*
 * Kills a journaling child process in the middle of a flood of lines and checks what its journal
 * holds afterwards. A thread writes numbered lines into a pseudo-terminal whose other end is given
 * to the child, and the child reports on its standard output how many lines it has handed over and
 * when. After the kill the journal is opened here and compared row by row with the lines sent. The
 * reports and the time of the kill set the least that must be there, the count of sent lines the
 * most.
 */
#include "pseudo_terminal.h"
#include "support/journal_fixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// The child's report times are compared with this clock, so both sides must count from the same
// start. A steady clock also cannot jump during a run as the time of day can.
qint64 monotonic_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The number is padded to eight digits: 42 gives "L00000042" and a CR LF, 11 bytes in all.
QByteArray numbered_line(qint64 n)
{
    return QByteArray("L") + QByteArray::number(n).rightJustified(8, '0') + "\r\n";
}

// lines is a running total rather than the count since the last report, so the largest one that is
// old enough sets the bound.
struct Handed
{
    qint64 lines;
    qint64 at_ms;
};

// Reads the child's "<lines> <ms>" reports.
void read_reports(QProcess &child, std::vector<Handed> &reports)
{
    // Only whole lines are taken; a report that has arrived in part stays in the process buffer
    // for the next call.
    while (child.canReadLine()) {
        const QList<QByteArray> parts = child.readLine().trimmed().split(' ');
        if (parts.size() == 2)
            reports.push_back({parts[0].toLongLong(), parts[1].toLongLong()});
    }
}

// A run passes when required <= recovered <= sent.
struct RunOutcome
{
    qint64 sent = 0;
    qint64 recovered = 0;
    qint64 required = 0;
};

} // namespace

class TestJournalKill : public QObject
{
    Q_OBJECT
private slots:
    // A flood of numbered lines through a pseudo-terminal into a child that journals them; the
    // child is killed at a random moment. What the journal holds must be an exact prefix of
    // what was sent, holding every line handed to the writer more than a second before the kill.
    void a_killed_writer_leaves_an_exact_prefix_within_the_bound()
    {
        const int runs = 5;
        qint64 total_recovered = 0;
        for (int run = 0; run < runs; ++run) {
            const RunOutcome outcome = kill_once(run);
            // A failed check inside kill_once does not end this function, so the failure has to be
            // asked for here.
            if (QTest::currentTestFailed())
                return;
            total_recovered += outcome.recovered;
            qInfo("run %d: %lld lines sent, %lld recovered, %lld required by the bound", run,
                  outcome.sent, outcome.recovered, outcome.required);
        }
        qInfo("%d kills, %lld lines recovered, 0 lost beyond the bound", runs, total_recovered);
    }

private:
    RunOutcome kill_once(int run)
    {
        RunOutcome outcome;
        QTemporaryDir dir;
        PtyPair pty;
        // QVERIFY returns without a value on failure, which a function returning RunOutcome cannot
        // do, so the checks sit in lambdas. A failure leaves the lambda only.
        [&] { QVERIFY(pty.ok()); }();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(JOURNAL_KILL_CHILD), {dir.path(), pty.slave_path()});
        [&] {
            QVERIFY(child.waitForStarted());
            QVERIFY(child.waitForReadyRead(10000));
            QCOMPARE(child.readLine(), QByteArray("ready\n"));
        }();
        if (QTest::currentTestFailed())
            return outcome;

        // The instrument: a steady flood of about 20,000 lines a second, twenty times what a
        // serial line at 115,200 baud can carry.
        std::atomic<bool> stop{false};
        std::atomic<qint64> sent{0};
        std::thread instrument([&] {
            while (!stop.load()) {
                QByteArray chunk;
                const qint64 first = sent.load();
                for (qint64 n = first; n < first + 200; ++n)
                    chunk += numbered_line(n);
                if (!pty.send(chunk))
                    return;
                // Counted once the whole chunk is written. If the kill comes while a send is
                // blocked, the drain below lets it finish, so lines the child had already read
                // from that chunk are still counted.
                sent = first + 200;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });

        std::vector<Handed> reports;
        // The wait is 1200 to 2799 ms. It must exceed the one-second bound, or no report could be
        // old enough to require anything.
        const int wait_ms = 1200 + int(QRandomGenerator::global()->bounded(1600));
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < wait_ms) {
            // No event loop runs here; this call is what moves the child's output into the buffer
            // that read_reports takes from.
            child.waitForReadyRead(20);
            read_reports(child, reports);
        }
        // Taken before the signal, so the cut-off derived from it is no later than one second
        // before the actual kill.
        const qint64 killed_at = monotonic_ms();
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(5000);
        read_reports(child, reports);

        // Nobody reads the terminal any more: drain it so the instrument's last write returns.
        stop = true;
        // With O_NONBLOCK the drain loop ends when the terminal is empty; a blocking read would
        // wait for more input.
        fcntl(pty.slave_fd(), F_SETFL, fcntl(pty.slave_fd(), F_GETFL) | O_NONBLOCK);
        char sink[65536];
        while (::read(pty.slave_fd(), sink, sizeof sink) > 0)
            ;
        instrument.join();
        outcome.sent = sent.load();

        for (const Handed &h : reports) {
            // With the kill at 5000, a report of 3000 lines at 3900 counts and one of 3400 lines
            // at 4100 does not, so 3000 lines are required.
            if (h.at_ms <= killed_at - 1000)
                outcome.required = std::max(outcome.required, h.lines);
        }
        const auto store = open_store(dir.path());
        [&] {
            QVERIFY(store);
            const auto sessions = store->list_sessions();
            QVERIFY(sessions && sessions->size() == 1);
            const auto rows = read_session(*store, sessions->front().id, 50000);
            QVERIFY(rows);
            const auto &console = rows->console();
            const auto &measurements = rows->measurements();
            outcome.recovered = qint64(console.size());
            QCOMPARE(measurements.size(), console.size());
            for (qint64 n = 0; n < outcome.recovered; ++n) {
                // Row n must be line n, so a gap, a repeat or a swap fails. For n = 42 the console
                // text is "L00000042" and a line feed, and the measurement value is "00000042".
                const QByteArray line = numbered_line(n).chopped(2);
                if (console[std::size_t(n)].text != QString::fromLatin1(line + '\n') ||
                    measurements[std::size_t(n)].value != QString::fromLatin1(line.mid(1)))
                    QFAIL(qPrintable(
                        QStringLiteral("run %1: line %2 is not the one sent").arg(run).arg(n)));
            }
            QVERIFY(outcome.recovered <= outcome.sent);
            QVERIFY2(outcome.recovered >= outcome.required,
                     qPrintable(QStringLiteral("run %1: %2 lines recovered, %3 handed over more "
                                               "than a second before the kill")
                                    .arg(run)
                                    .arg(outcome.recovered)
                                    .arg(outcome.required)));
            // Without an old enough report the bound would be 0 and the check above would hold for
            // an empty journal.
            QVERIFY(outcome.required > 0);
        }();
        return outcome;
    }
};

QTEST_GUILESS_MAIN(TestJournalKill)
#include "test_journal_kill.moc"
