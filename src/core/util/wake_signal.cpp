/*
 * Carries the flag in a non-blocking descriptor: raise writes to it, clear reads it empty and wait
 * polls it without consuming anything. Linux uses one eventfd for both ends, other Unix systems a
 * pipe. If creation fails the descriptors stay -1, so raise and clear do nothing and wait only
 * sleeps.
 */
#include "core/util/wake_signal.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <sys/eventfd.h>
#include <unistd.h>
#elif defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif
#if defined(Q_OS_UNIX)
#include <cerrno>
#include <poll.h>
#endif

#include <algorithm>
#include <cstdint>
#include <thread>

WakeSignal::WakeSignal()
{
#if defined(Q_OS_LINUX)
    read_fd_ = write_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
#elif defined(Q_OS_UNIX)
    int fds[2];
    if (::pipe(fds) == 0) {
        for (int fd : fds) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        read_fd_ = fds[0];
        write_fd_ = fds[1];
    }
#endif
}

WakeSignal::~WakeSignal()
{
#if defined(Q_OS_UNIX)
    // An eventfd serves as both ends and must be closed only once.
    if (write_fd_ >= 0 && write_fd_ != read_fd_)
        ::close(write_fd_);
    if (read_fd_ >= 0)
        ::close(read_fd_);
#endif
}

void WakeSignal::raise() const
{
#if defined(Q_OS_UNIX)
    if (write_fd_ < 0)
        return;
    // A full pipe or a saturated counter is raised already.
    const std::uint64_t one = 1;
    // An eventfd needs a full eight-byte integer, which it adds to its counter; in a pipe the
    // bytes merely make the other end readable.
    [[maybe_unused]] const auto written = ::write(write_fd_, &one, sizeof one);
#endif
}

void WakeSignal::clear() const
{
#if defined(Q_OS_UNIX)
    if (read_fd_ < 0)
        return;
    char drain[64];
    while (::read(read_fd_, drain, sizeof drain) > 0) {
    }
#endif
}

bool WakeSignal::wait(std::chrono::milliseconds timeout) const
{
#if defined(Q_OS_UNIX)
    if (read_fd_ >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // Worked out again after each interruption, so signals do not stretch the time-out.
            // Rounding up avoids waking early, and the lower bound of 0 keeps a passed deadline
            // from becoming a negative, endless time-out.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{read_fd_, POLLIN, 0};
            const int ready =
                ::poll(&fd, 1, int(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
            if (ready >= 0 || errno != EINTR)
                return ready > 0;
        }
    }
#endif
    std::this_thread::sleep_for(timeout);
    return false;
}
