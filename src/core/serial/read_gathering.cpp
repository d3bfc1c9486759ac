#include "core/serial/read_gathering.h"

std::chrono::milliseconds ReadGathering::after_read(qsizetype bytes, Clock::time_point now)
{
    window_bytes_ += bytes;
    const Clock::duration elapsed = now - window_start_;
    if (elapsed >= RATE_WINDOW) {
        // A window that began before an idle spell holds the spell too, so the line is not
        // judged fast on the strength of a burst long past.
        const qint64 microseconds =
            std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
        const qint64 bytes_scaled = window_bytes_ * 1'000'000;
        pace_ = bytes_scaled >= FAST_BYTES_PER_SECOND * microseconds  ? Pace::Fast
                : bytes_scaled < SLOW_BYTES_PER_SECOND * microseconds ? Pace::Slow
                                                                      : Pace::Moderate;
        window_start_ = now;
        window_bytes_ = 0;
    }
    if (bytes == 0 || bytes >= SHORT_READ || pace_ == Pace::Fast)
        return std::chrono::milliseconds{0};
    return pace_ == Pace::Slow ? SLOW_LINE_WAIT : WAIT;
}
