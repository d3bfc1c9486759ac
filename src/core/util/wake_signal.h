#pragma once

#include <chrono>

// A flag one thread raises to wake another that waits on a file descriptor: the reader blocked
// on its port, the GUI thread's notifier for items arriving. Raising is async-signal-safe and
// never blocks; a raise before the wait is not lost. Where the system has no such descriptor,
// fd() is -1 and the waiter has to look at its own flags from time to time.
class WakeSignal
{
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal &) = delete;
    WakeSignal &operator=(const WakeSignal &) = delete;

    void raise() const;
    // Lowers it again; the next raise wakes the waiter anew.
    void clear() const;
    // Sleeps until the flag is raised or the time-out has passed, and leaves the flag as it is;
    // true when raised. Without a descriptor it sleeps the whole time-out and answers false.
    bool wait(std::chrono::milliseconds timeout) const;
    // Readable while raised.
    int fd() const { return read_fd_; }

private:
    int read_fd_ = -1;
    int write_fd_ = -1;
};
