#pragma once

#include <QtGlobal>

struct JournalFigures
{
    qint64 lines = 0;
    // Console entries plus measurements written per second, from the first hand-over until the
    // last of them was committed (the writer told to commit when it has written them).
    double rows_per_second = 0;
    double lines_per_second = 0;
    // The file (after its final checkpoint) per received line (one console entry and one
    // measurement each).
    double bytes_per_line = 0;
    double commit_median_ms = 0;
    double commit_p99_ms = 0;
    // GUI-thread time of the hand-over itself, per line.
    double handoff_us_per_line = 0;
    // Exporting the written session from the journal (reading, decoding and writing the file),
    // in megabytes of file per second, and the files' sizes.
    double export_csv_mb_per_s = 0;
    double export_txt_mb_per_s = 0;
    double export_log_mb_per_s = 0;
    qint64 export_csv_bytes = 0;
    qint64 export_txt_bytes = 0;
    qint64 export_log_bytes = 0;
    bool ok = true;
};

// Hands `lines` packets (each a console entry and a measurement) to the journal writer in
// batches of one 100 ms pump tick at 30,000 lines per second, in a temporary folder.
JournalFigures run_journal(qint64 lines);
