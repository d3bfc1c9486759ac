/*
 * Serves a scripted port list, passes opens on to the real serial code, rerouted or held back on
 * request, and reads figures about the test process from /proc. One mutex guards the provider's
 * lists, routes and counters, so a test can change them while another thread lists or opens ports.
 * A held open waits on a condition variable, which gives the mutex up, so the other calls stay
 * usable meanwhile.
 */
#include "support/pty_ports.h"

#include <QDir>
#include <QFile>
#include <QThread>

TestPortProvider::TestPortProvider(QStringList names, std::optional<QString> list_error)
    : names_(std::move(names)), list_error_(std::move(list_error))
{}

PortListResult TestPortProvider::list_ports()
{
    std::lock_guard lock(mutex_);
    ++list_calls_;
    PortListResult result;
    result.device_names = names_;
    result.error = list_error_;
    result.adapters = adapters_;
    return result;
}

OpenResult TestPortProvider::open(const PortSettings &settings)
{
    PortSettings routed = settings;
    {
        std::unique_lock lock(mutex_);
        // Recorded before the wait and under the name asked for, so a held open already shows in
        // open_requests() and a route never does.
        open_requests_.append(settings);
        ++waiting_opens_;
        released_.wait(lock, [this] { return !held_; });
        --waiting_opens_;
        // Looked up after the wait, so a route changed while the open was held still applies; a
        // name without a route opens as itself.
        routed.device = routes_.value(settings.device, settings.device);
    }
    // Outside the lock, so a slow open does not block the other calls.
    return open_qt_serial_port(routed);
}

void TestPortProvider::set_adapters(QList<PortIdentity> adapters)
{
    std::lock_guard lock(mutex_);
    adapters_ = std::move(adapters);
}

int TestPortProvider::held_opens() const
{
    std::lock_guard lock(mutex_);
    // Opens just released may not have counted themselves out yet, so the count is taken as 0 once
    // the hold is off.
    return held_ ? waiting_opens_ : 0;
}

void TestPortProvider::route(const QString &name, const QString &path)
{
    std::lock_guard lock(mutex_);
    routes_.insert(name, path);
}

void TestPortProvider::hold_opens(bool held)
{
    {
        std::lock_guard lock(mutex_);
        held_ = held;
    }
    released_.notify_all();
}

void TestPortProvider::set_names(QStringList names)
{
    std::lock_guard lock(mutex_);
    names_ = std::move(names);
}

QList<PortSettings> TestPortProvider::open_requests() const
{
    std::lock_guard lock(mutex_);
    return open_requests_;
}

int TestPortProvider::list_calls() const
{
    std::lock_guard lock(mutex_);
    return list_calls_;
}

bool poll_until(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // The condition gets one more look after the deadline, so a change during the last sleep
        // still counts.
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        QThread::msleep(2);
    }
    return true;
}

int open_descriptor_count()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

int thread_count()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

std::optional<qint64> thread_switches(const QString &name)
{
    std::optional<qint64> total;
    const QString tasks = QStringLiteral("/proc/self/task/");
    for (const QString &task : QDir(tasks).entryList(QDir::NoDotAndDotDot | QDir::Dirs)) {
        QFile comm(tasks + task + QStringLiteral("/comm"));
        // Linux keeps at most 15 bytes of a thread name, so a longer `name` matches nothing.
        if (!comm.open(QIODevice::ReadOnly) || QString::fromUtf8(comm.readAll().trimmed()) != name)
            continue;
        QFile status(tasks + task + QStringLiteral("/status"));
        // A thread may end between the listing and this open; it is then left out.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            // Both kinds are added over all matching threads: 40 voluntary and 2 nonvoluntary
            // switches make 42.
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:"))
                total = total.value_or(0) + line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}
