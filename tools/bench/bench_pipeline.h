#pragma once

#include <QtGlobal>

class TimedApplication;

struct PipelineFigures
{
    qint64 lines = 0;
    qint64 handled = 0; // console entries at the end: one per line when nothing is lost
    double seconds = 0; // first packet queued to last line in the panes
    double longest_stall_ms = 0;
    double stall_p99_ms = 0;
    double gui_cpu_seconds = 0;      // CPU time of the GUI thread over the same span
    double bytes_per_line = 0;       // resident growth over the run, divided by the lines
    double cache_bytes_per_line = 0; // of which given back by dropping data_cache and the log
    double pane_bytes_per_line = 0;  // of which given back by emptying both panes
    int boxes = 0;                   // message boxes shown: should be none
};

// Packets of the synthetic mix put on data_queue by a thread at full speed, handled by the real
// application object with its real panes until every one is in the Debug Console; chart_open
// opens the live chart first, which then follows the run.
PipelineFigures run_pipeline(TimedApplication &qapp, qint64 lines, bool journal, bool chart_open);

struct MemoryGrowthFigures
{
    qint64 first = 0;   // lines before the first measurement
    qint64 further = 0; // lines between the two measurements
    qint64 handled = 0;
    double bytes_per_line_first = 0;   // resident growth over the first lines, per line
    double bytes_per_line_further = 0; // resident growth over the further lines, per line
    double resident_at_end = 0;        // bytes, the whole process
    // Pages drawn at random lines once the run is over, most of them read back from the
    // journal when it is on: the first page, the median and the slowest, per pane.
    struct Pages
    {
        double first_ms = 0;
        double median_ms = 0;
        double slowest_ms = 0;
    };
    Pages console_pages;
    Pages display_pages;
    int boxes = 0;
};

// The pipeline run in two legs, resident memory measured once the queue is empty after each:
// what a line costs once `first` lines are held.
MemoryGrowthFigures run_memory_growth(qint64 first, qint64 further, bool journal);
