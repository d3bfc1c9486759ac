#pragma once

struct IdleFigures
{
    bool connected = false;
    double seconds = 0;
    // Times a thread of the process was woken (switched out again, to be exact), per second.
    double wakeups_per_second = 0;
    double gui_wakeups_per_second = 0;
    double reader_wakeups_per_second = 0;
};

// The shown window connected to a pseudo-terminal that sends nothing, for `seconds`, with
// nothing but the program's own event loop running.
IdleFigures run_idle(int seconds);
