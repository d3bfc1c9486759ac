/*
 * Opens a pseudo-terminal pair, sets the slave's line settings once, and then feeds bytes in
 * through the master until it is closed.
 */
#include "pseudo_terminal.h"

#include <cerrno>
#include <fcntl.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif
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
    // The raw base is laid first because cfmakeraw would clear these flags again.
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

// False can follow a partial write: bytes the terminal has already taken are not withdrawn.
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
    // The destructor calls this again, so -1 stops a second close of a reused descriptor.
    master_ = -1;
}
