#pragma once

#include <QtGlobal>

#include <chrono>

// Decides, after each read, whether the reader lets the next bytes gather before it reads again.
// A slow line read the moment each line arrives costs a wake-up per line; waiting a little
// gathers several lines per read. A line faster than any UART (a pseudo-terminal, a USB device
// that ignores the baud rate) would fill the kernel's buffers during that wait and be slowed to
// the rate at which they drain, so once the line is seen to be that fast the reader reads on at
// once.
class ReadGathering
{
public:
    using Clock = std::chrono::steady_clock;

    // A read this short means the line is far from busy.
    static constexpr qsizetype SHORT_READ = 1024;
    // Short next to the pump's period, so the panes show nothing later than they would have.
    static constexpr std::chrono::milliseconds WAIT{10};
    // The line's rate is judged over windows this long.
    static constexpr std::chrono::milliseconds RATE_WINDOW{100};
    // 12 Mbaud, the fastest UARTs, is 1.2 MB/s: at that rate a wait gathers 12 KB, well within
    // the 4 KiB of the line discipline and the 64 KiB or more of the tty layer behind it.
    static constexpr qint64 FAST_BYTES_PER_SECOND = 2'000'000;

    // How long to wait before the next read, after a read of `bytes` at `now`.
    std::chrono::milliseconds after_read(qsizetype bytes, Clock::time_point now);

private:
    Clock::time_point window_start_{};
    qint64 window_bytes_ = 0;
    bool fast_ = false;
};
