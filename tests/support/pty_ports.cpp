#include "support/pty_ports.h"

#include <QDir>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair(Mode mode)
{
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    path_ = QString::fromLocal8Bit(name);
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    if (mode == Mode::Cooked) {
        t.c_iflag |= ICRNL | INLCR | ISTRIP | INPCK | IGNPAR | PARMRK | IXON | IXOFF | BRKINT;
#ifdef IUCLC
        t.c_iflag |= IUCLC;
#endif
        t.c_iflag &= ~tcflag_t(IGNBRK);
        t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    }
    tcsetattr(slave_, TCSANOW, &t);
}

PtyPair::~PtyPair()
{
    close_master();
    if (slave_ >= 0)
        ::close(slave_);
}

bool PtyPair::send(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void PtyPair::close_master()
{
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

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
