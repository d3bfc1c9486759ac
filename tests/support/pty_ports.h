#pragma once

#include "core/serial/handoff_queue.h"
#include "core/serial/serial_port.h"
#include "pseudo_terminal.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// Lists the names it is given (or fails to list) and opens through the real Qt port, keeping
// every request so tests can see the settings a port was opened with.
class TestPortProvider final : public PortProvider
{
public:
    explicit TestPortProvider(QStringList names = {}, std::optional<QString> list_error = {});

    PortListResult list_ports() override;
    OpenResult open(const PortSettings &settings) override;

    void set_names(QStringList names);
    // What the list reports of the ports' adapters.
    void set_adapters(QList<PortIdentity> adapters);
    // Opens of `name` go to `path` (a pseudo-terminal), so a device can keep its name while
    // the terminal behind it is replaced; a path that does not exist makes the open fail.
    void route(const QString &name, const QString &path);
    // While held, an open waits before it starts, as a slow driver would.
    void hold_opens(bool held);
    // Opens waiting to go on.
    int held_opens() const;
    QList<PortSettings> open_requests() const;
    int list_calls() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    QStringList names_;
    std::optional<QString> list_error_;
    QList<PortIdentity> adapters_;
    QHash<QString, QString> routes_;
    bool held_ = false;
    int waiting_opens_ = 0;
    QList<PortSettings> open_requests_;
    int list_calls_ = 0;
};

// Polls without running the event loop (so no queue pump runs meanwhile) until the condition
// holds or the time is up; returns the condition's last value.
bool poll_until(const std::function<bool()> &condition,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// Number of open file descriptors of this process.
int open_descriptor_count();

// Number of threads of this process.
int thread_count();

// Times the threads of this process with the given name have been switched out (they slept or
// were preempted), added up; nullopt when no such thread runs.
std::optional<qint64> thread_switches(const QString &name);
