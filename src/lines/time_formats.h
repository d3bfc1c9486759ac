#pragma once

#include <QString>

#include <vector>

struct TimeFormatOption
{
    QString label; // as shown in the Time Format box, and as stored in the settings
    QString code;  // conversion codes for format_local_time
};

// The five timestamp formats in list order; the labels are built once from the fixed instant
// 2099-12-31 23:59:59.999, so they are the same in every run.
std::vector<TimeFormatOption> build_time_format_options();
