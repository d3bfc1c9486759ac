#pragma once

#include <QtGlobal>

class TimedApplication;

struct ChartFigures
{
    qint64 readings = 0;
    double redraw_ms = 0; // median full redraw with every reading in range
    double redraw_slowest_ms = 0;
    double append_us = 0; // GUI thread per reading, window open: noted, read in, window ticks
    double append_model_only_us = 0;     // the model fed reading by reading, no window
    double note_us = 0;                  // GUI thread per reading, window closed: the arrival time
    double catch_up_us = 0;              // reading one reading of the run into the model
    double catch_up_ms = 0;              // a window opened after the whole run, until it is filled
    double catch_up_stall_ms = 0;        // the longest the event loop waited meanwhile
    double catch_up_piece_ms = 0;        // the slowest piece of the catch-up alone
    double closed_bytes_per_reading = 0; // kept per reading while the window was never open
    double tick_median_ms = 0;           // one window update while following (10 a second at most)
    double tick_slowest_ms = 0;          // the slowest: columns widened and rebuilt
    double bytes_per_reading = 0;
    qsizetype points_drawn = 0;
    qint64 column_ms = 0;
    int plot_width = 0;
};

// Readings noted with the window closed; a window opened after them filling in through the event
// loop; readings fed with the window open and following, in batches of a pump tick; then full
// redraws of the window with every reading in range.
ChartFigures run_chart(TimedApplication &qapp, qint64 readings);
