#pragma once

#include <QApplication>

#include <QElapsedTimer>

// QApplication that times every event it delivers from the event loop. The longest delivery is
// the longest time the loop could not paint or answer the user: a pump tick, a pane flush, a
// repaint.
class TimedApplication : public QApplication
{
public:
    TimedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

    bool notify(QObject *receiver, QEvent *event) override;

    // Starts a new measurement: forgets the longest delivery seen so far.
    void reset_longest() { longest_ns_ = 0; }
    double longest_ms() const { return double(longest_ns_) / 1e6; }

private:
    int depth_ = 0;
    qint64 longest_ns_ = 0;
    QElapsedTimer outer_;
};
