#pragma once

#include <QtGlobal>

struct ChartFigures
{
    qint64 readings = 0;
    double redraw_ms = 0; // median full redraw with every reading in range
    double redraw_slowest_ms = 0;
    double append_us = 0;            // GUI thread per reading: model and the window's ticks
    double append_model_only_us = 0; // the model alone
    double tick_median_ms = 0;       // one window update while following (10 a second at most)
    double tick_slowest_ms = 0;      // the slowest: columns widened and rebuilt
    double bytes_per_reading = 0;
    qsizetype points_drawn = 0;
    qint64 column_ms = 0;
    int plot_width = 0;
};

// Readings fed to a chart model with its window open and following, in batches of a pump
// tick, then full redraws of the window with every reading in range.
ChartFigures run_chart(qint64 readings);
