#include "serial/read_gathering.h"

std::chrono::milliseconds ReadGathering::after_read(qsizetype bytes, Clock::time_point now)
{
    window_bytes_ += bytes;
    const Clock::duration elapsed = now - window_start_;
    if (elapsed >= RATE_WINDOW) {
        // A window that began before an idle spell holds the spell too, so the line is not
        // judged fast on the strength of a burst long past.
        const qint64 microseconds =
            std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
        fast_ = window_bytes_ * 1'000'000 >= FAST_BYTES_PER_SECOND * microseconds;
        window_start_ = now;
        window_bytes_ = 0;
    }
    if (bytes == 0 || bytes >= SHORT_READ || fast_)
        return std::chrono::milliseconds{0};
    return WAIT;
}
