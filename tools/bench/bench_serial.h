#pragma once

#include <QtGlobal>

class TimedApplication;

struct SerialFigures
{
    qint64 lines = 0;
    qint64 received = 0;     // console entries at the end
    qint64 out_of_order = 0; // entries whose sequence number does not follow the one before
    double seconds = 0;      // first byte written to last line handled
    double longest_stall_ms = 0;
    double stall_p99_ms = 0;
    int boxes = 0; // message boxes shown ("Connection Lost", "Connection Failed"): none expected
    bool connected = false;
};

// A pseudo-terminal flooded at full speed with numbered CR LF lines while the application is
// connected to it through the real Qt port, reader thread and pump.
SerialFigures run_serial(TimedApplication &qapp, qint64 lines);
