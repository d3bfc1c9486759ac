#include "stall_meter.h"

bool TimedApplication::notify(QObject *receiver, QEvent *event)
{
    // Only the outermost delivery counts: events sent from inside a handler are part of it.
    if (depth_++ == 0)
        outer_.start();
    const bool handled = QApplication::notify(receiver, event);
    if (--depth_ == 0)
        longest_ns_ = std::max(longest_ns_, outer_.nsecsElapsed());
    return handled;
}
