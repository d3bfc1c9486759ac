#pragma once

#include <QString>

#include <vector>

struct TimeFormatOption
{
    QString label;            // as shown in the Time Format box, and as stored in the settings
    QString code;             // conversion codes for format_local_time
    bool milliseconds = true; // false for the "Date Only" format
};

// The five timestamp formats in list order; the labels are built once from the fixed instant
// 2099-12-31 23:59:59.999, so they are the same in every run.
std::vector<TimeFormatOption> build_time_format_options();

struct LocalDateTime;

// The timestamp of one clock reading under the format labelled label: the reading written with
// the format's code, then "." and the milliseconds (cut, never rounded) unless it is the
// "Date Only" format. A label the table does not hold (a hand-edited settings file) stamps with
// the first format, the default, so that no measurement is lost or left without a time.
QString compose_timestamp(const std::vector<TimeFormatOption> &options, const QString &label,
                          const LocalDateTime &reading);
