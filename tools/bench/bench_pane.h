#pragma once

#include <QString>

#include <vector>

class LinePane;
class TimedApplication;

struct PaneFigures
{
    QString kind; // "console" or "display"
    qint64 lines = 0;
    double fill_seconds = 0;
    // One page scrolled to and painted.
    double page_top_ms = 0;
    double page_middle_ms = 0;
    double page_end_ms = 0;
    double page_random_median_ms = 0;
    double page_random_slowest_ms = 0;
    double select_all_ms = 0; // Ctrl+A and the page painted with it
    // Every line copied after Yes, with the progress dialog shown.
    double copy_seconds = 0;
    double copy_longest_turn_ms = 0;
    double copy_megabytes = 0;   // the text on the clipboard, UTF-16
    double copy_resident_mb = 0; // resident memory it added
    double pane_resident_mb = 0; // resident memory the lines added, in the cache the pane reads
    bool copied_whole = false;
};

// Each pane of the shown main window filled with `lines` lines of its own kind, then pages drawn
// across the whole range, everything selected and copied.
std::vector<PaneFigures> run_pane(TimedApplication &qapp, qint64 lines);

// Scrolls the pane to the line (the end when negative) and paints the page there, as a repaint of
// the shown pane would: milliseconds, or -1 when nothing was painted.
double page_at(LinePane *pane, qint64 line);
