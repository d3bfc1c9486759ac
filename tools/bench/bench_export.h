#pragma once

#include <QtGlobal>

struct ExportFigures
{
    double csv_mb_per_s = 0;
    double txt_mb_per_s = 0;
    double log_mb_per_s = 0;
    // The bytes alone, built in memory without touching the disk: what the writing adds is the
    // difference.
    double csv_encode_mb_per_s = 0;
    double txt_encode_mb_per_s = 0;
    double log_encode_mb_per_s = 0;
    // The same files from caches whose entries are all read back from the journal.
    double csv_from_journal_mb_per_s = 0;
    double txt_from_journal_mb_per_s = 0;
    double log_from_journal_mb_per_s = 0;
    qint64 csv_bytes = 0;
    qint64 txt_bytes = 0;
    qint64 log_bytes = 0;
    bool ok = true; // every write succeeded
};

// Writes records measurements as CSV and as TXT and as many console lines as a log, through the
// program's own writers, into a temporary folder on disk; the median of `repeats` runs.
ExportFigures run_export(qint64 records, int repeats);
