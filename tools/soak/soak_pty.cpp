/*
 * Opens a pseudo-terminal pair, holds both ends until destruction, and feeds bytes into the master
 * for a reader of the slave path.
 */
#include "soak_pty.h"

#include <cerrno>
#include <climits>
#include <termios.h>
#include <unistd.h>

#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

SoakPty::SoakPty()
{
    char name[PATH_MAX] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        // Leaves ok() false and the destructor nothing to close.
        master_ = slave_ = -1;
        return;
    }
    // Without raw mode the terminal would echo input back and hold it until a newline.
    termios raw{};
    if (tcgetattr(slave_, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
    }
    path_ = QString::fromLocal8Bit(name);
}

SoakPty::~SoakPty()
{
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
}

bool SoakPty::send(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(master_, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A write may be partial: 4 of 10 bytes taken leaves 6.
        p += n;
        left -= n;
    }
    return true;
}
