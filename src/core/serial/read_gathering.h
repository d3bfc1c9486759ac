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
    // On a line this slow (an instrument printing up to a couple of thousand lines a second) a
    // wait four times as long gathers at most 2 KB, half the line discipline's buffer, and keeps
    // a line from the panes for under half the pump's period; it saves most of the wake-ups left.
    static constexpr qint64 SLOW_BYTES_PER_SECOND = 50'000;
    static constexpr std::chrono::milliseconds SLOW_LINE_WAIT{40};
    // The line's rate is judged over windows this long.
    static constexpr std::chrono::milliseconds RATE_WINDOW{100};
    // 12 Mbaud, the fastest UARTs, is 1.2 MB/s: at that rate a wait gathers 12 KB, well within
    // the 4 KiB of the line discipline and the 64 KiB or more of the tty layer behind it.
    static constexpr qint64 FAST_BYTES_PER_SECOND = 2'000'000;

    // How long to wait before the next read, after a read of `bytes` at `now`.
    std::chrono::milliseconds after_read(qsizetype bytes, Clock::time_point now);

private:
    enum class Pace { Slow, Moderate, Fast };
    Clock::time_point window_start_{};
    qint64 window_bytes_ = 0;
    // Until a whole window has been seen, the line is taken for no faster or slower than a UART
    // can be.
    Pace pace_ = Pace::Moderate;
};
