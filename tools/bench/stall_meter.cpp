#include "stall_meter.h"

#include <cstdio>

#include <algorithm>

bool TimedApplication::notify(QObject *receiver, QEvent *event)
{
    // Only the outermost delivery counts: events sent from inside a handler are part of it.
    if (depth_++ == 0)
        outer_.start();
    // Read now: the delivery may delete the receiver (a deferred delete does).
    static const bool debug = qEnvironmentVariableIsSet("BENCH_STALL_DEBUG");
    const char *class_name = debug && depth_ == 1 ? receiver->metaObject()->className() : "";
    const int type = int(event->type());
    const bool handled = QApplication::notify(receiver, event);
    if (--depth_ == 0) {
        const qint64 ns = outer_.nsecsElapsed();
        longest_ns_ = std::max(longest_ns_, ns);
        if (ns >= 1000000)
            long_deliveries_ns_.push_back(ns);
        if (ns >= 55000000 && debug)
            fprintf(stderr, "stall %.1f ms: event %d to %s\n", double(ns) / 1e6, type, class_name);
    }
    return handled;
}

double TimedApplication::percentile_99_ms() const
{
    if (long_deliveries_ns_.empty())
        return 0;
    std::vector<qint64> sorted = long_deliveries_ns_;
    const auto at = sorted.begin() + qsizetype(double(sorted.size() - 1) * 0.99);
    std::nth_element(sorted.begin(), at, sorted.end());
    return double(*at) / 1e6;
}
