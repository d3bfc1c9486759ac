/*
 * Counts how often the process's threads are switched out while the application sits connected to
 * a silent pseudo-terminal. run_idle connects, sends one line and lets things settle, then calls
 * count_switches before and after a plain event loop and divides the differences by the seconds.
 * The counts come from Linux's /proc, and total includes the shares of the GUI and reader threads.
 */
#include "bench_idle.h"

#include "bench_app.h"
#include "gui/widgets/choice_box.h"
#include "pseudo_terminal.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <unistd.h>

namespace {

struct Switches
{
    qint64 total = 0;
    qint64 gui = 0;
    qint64 reader = 0;
};

// Adds both kinds of switches: 150 voluntary and 7 nonvoluntary give 157. A thread that ended
// after the folder was listed cannot be opened and counts as 0.
qint64 switches_of(const QString &task_dir)
{
    QFile status(task_dir + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    qint64 count = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:") ||
            line.startsWith("nonvoluntary_ctxt_switches:"))
            count += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return count;
}

// Every thread's context switches so far: each time a thread sleeps (or is preempted) counts.
Switches count_switches()
{
    Switches switches;
    const QString tasks = QStringLiteral("/proc/self/task/");
    // On Linux the main thread's id equals the process id, so this names the main thread's folder.
    const QString gui = QString::number(::getpid());
    for (const QString &task : QDir(tasks).entryList(QDir::NoDotAndDotDot | QDir::Dirs)) {
        const qint64 count = switches_of(tasks + task);
        switches.total += count;
        if (task == gui)
            switches.gui += count;
        // The kernel cuts thread names to 15 characters; "serial reader" has 13, so it can match
        // whole once the newline is trimmed.
        QFile comm(tasks + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "serial reader")
            switches.reader += count;
    }
    return switches;
}

} // namespace

IdleFigures run_idle(int seconds)
{
    IdleFigures figures;
    PtyPair pty;
    if (!pty.ok())
        return figures;
    BenchApp bench(std::make_shared<SinglePortProvider>(pty.slave_path()));
    bench.show_and_settle();
    bench->ui().com_port_combo->show_text(pty.slave_path());
    bench->connect_serial();
    figures.connected = bench->is_running();
    if (!figures.connected)
        return figures;
    // One line first, so that the panes, the status line and the journal have had their say.
    pty.send("+ 1.00 g\r\n");
    run_events_until([&] { return bench->debug_log_cache().size() == 1; }, 5000);
    run_events_until([] { return false; }, 1500);

    // Only the program's own timers and notifiers: no polling by the benchmark meanwhile.
    const Switches before = count_switches();
    // run_events_until would not do here: its 2 ms poll alone could add about 500 wake-ups a
    // second.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const Switches after = count_switches();
    figures.seconds = seconds;
    figures.wakeups_per_second = double(after.total - before.total) / seconds;
    figures.gui_wakeups_per_second = double(after.gui - before.gui) / seconds;
    figures.reader_wakeups_per_second = double(after.reader - before.reader) / seconds;
    bench->disconnect_serial();
    run_events_until([] { return false; }, 250);
    return figures;
}
