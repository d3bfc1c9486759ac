#pragma once

#include <QtGlobal>

struct SteadyFigures
{
    bool connected = false;
    qint64 lines = 0;   // sent
    qint64 handled = 0; // console entries they became
    double seconds = 0;
    // CPU time of the whole program (every thread but the one feeding the terminal), and of the
    // GUI thread alone, per line received.
    double cpu_per_line_us = 0;
    double gui_cpu_per_line_us = 0;
    double longest_stall_ms = 0;
};

class TimedApplication;

// The shown window, assistive tools listening, receives everyday lines through a
// pseudo-terminal at `rate` lines per second for `seconds`, with nothing but the program's own
// event loop running.
SteadyFigures run_steady(TimedApplication &qapp, int seconds, int rate);
