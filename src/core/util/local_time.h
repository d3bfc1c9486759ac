#pragma once

#include <QString>
#include <QStringView>

// One reading of the local clock, down to the microsecond. QDateTime stops at milliseconds,
// and the program cuts (never rounds) microseconds itself, so it keeps all six digits.
struct LocalDateTime
{
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;

    friend bool operator==(const LocalDateTime &, const LocalDateTime &) = default;
};

LocalDateTime local_now();

// Writes the reading with the conversion codes %Y %m %d %H %M %S (and %% for a percent sign);
// every other character is copied.
QString format_local_time(const LocalDateTime &t, QStringView code);

// "HH:MM:SS.mmm": the milliseconds are the first three microsecond digits.
QString time_of_day_ms(const LocalDateTime &t);

// Milliseconds since the epoch of the reading, cut (never rounded) from its microseconds.
qint64 epoch_ms_of(const LocalDateTime &t);
