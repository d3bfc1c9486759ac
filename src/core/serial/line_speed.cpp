#include "core/serial/line_speed.h"

#ifdef __linux__
// termios2 carries the speed as a number; its header clashes with <termios.h>, so it stays in a
// file of its own.
#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

std::optional<long> actual_line_speed(int fd)
{
    struct termios2 t
    {
    };
    if (ioctl(fd, TCGETS2, &t) != 0)
        return std::nullopt;
    return static_cast<long>(t.c_ispeed);
}
#else
std::optional<long> actual_line_speed(int)
{
    return std::nullopt;
}
#endif
