#pragma once

#include <QApplication>

#include <QElapsedTimer>

#include <vector>

// QApplication that times every event it delivers from the event loop. The longest delivery is
// the longest time the loop could not paint or answer the user: a pump tick, a pane flush, a
// repaint.
class TimedApplication : public QApplication
{
public:
    TimedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

    bool notify(QObject *receiver, QEvent *event) override;

    // Starts a new measurement: forgets the deliveries seen so far.
    void reset_longest()
    {
        longest_ns_ = 0;
        long_deliveries_ns_.clear();
    }
    double longest_ms() const { return double(longest_ns_) / 1e6; }
    // Among deliveries of a millisecond or more (ticks, flushes, repaints): the one that 99 %
    // of them do not exceed. A single slow one on a busy machine does not move it.
    double percentile_99_ms() const;

private:
    int depth_ = 0;
    qint64 longest_ns_ = 0;
    std::vector<qint64> long_deliveries_ns_;
    QElapsedTimer outer_;
};
