#include "support/pty_ports.h"

#include <QDir>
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
    return result;
}

OpenResult TestPortProvider::open(const PortSettings &settings)
{
    {
        std::lock_guard lock(mutex_);
        open_requests_.append(settings);
    }
    return open_qt_serial_port(settings);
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
