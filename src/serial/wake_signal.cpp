/*
 * Holds a wake-up flag in a file descriptor: raise() writes to it, and it stays readable until
 * clear() drains it. Linux uses one eventfd for both ends, other Unix systems a pipe.
 */
#include "serial/wake_signal.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <sys/eventfd.h>
#include <unistd.h>
#elif defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdint>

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
    // With an eventfd both members hold the same number, which must be closed only once.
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
    // An eventfd takes writes of eight bytes, hence the 64-bit one.
    [[maybe_unused]] const auto written = ::write(write_fd_, &one, sizeof one);
#endif
}

void WakeSignal::clear() const
{
#if defined(Q_OS_UNIX)
    if (read_fd_ < 0)
        return;
    char drain[64];
    // Ends because the descriptor is non-blocking: reading an empty one fails instead of waiting.
    while (::read(read_fd_, drain, sizeof drain) > 0) {
    }
#endif
}
