/*
 * Reads the system clock into broken-down local time and turns such readings into text or epoch
 * milliseconds. local_now and epoch_ms_of each keep a per-thread cache, of the last second and the
 * last hour, so that repeated calls avoid the time zone conversion. The text functions work on the
 * fields alone and consult neither clock nor zone.
 */
#include "core/util/local_time.h"

#include <QDateTime>

#include <chrono>
#include <ctime>

LocalDateTime local_now()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(micros / 1000000);
    long long frac = micros % 1000000;
    // Before 1970 the division rounds towards zero and leaves a negative rest: -1 microsecond
    // gives second 0 and rest -1, corrected here to second -1 and 999999.
    if (frac < 0) {
        frac += 1000000;
        --secs;
    }
    // Converting to local time consults the time zone rules, which costs more than handling a
    // line; at high line rates thousands of readings fall in the same second. Offsets change
    // only at whole seconds, so the broken-down second can be reused within it.
    thread_local std::time_t cached_secs = -1;
    thread_local std::tm tm{};
    // -1 is the unfilled mark but also a real second, so that second is converted anew each time.
    if (secs != cached_secs || cached_secs == -1) {
#ifdef _WIN32
        localtime_s(&tm, &secs);
#else
        localtime_r(&secs, &tm);
#endif
        cached_secs = secs;
    }
    return {tm.tm_year + 1900, tm.tm_mon + 1,         tm.tm_mday, tm.tm_hour, tm.tm_min,
            tm.tm_sec,         static_cast<int>(frac)};
}

static void append_padded(QString &out, int value, int width)
{
    // Pads but never cuts: 7 at width 2 becomes "07", while a longer number stays whole.
    out += QString::number(value).rightJustified(width, QLatin1Char('0'));
}

QString format_local_time(const LocalDateTime &t, QStringView code)
{
    QString out;
    out.reserve(code.size() + 16);
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // A percent sign at the very end has no code after it and is copied like any other
        // character.
        if (c != QLatin1Char('%') || i + 1 == code.size()) {
            out += c;
            continue;
        }
        const QChar k = code[++i];
        switch (k.unicode()) {
        case 'Y':
            append_padded(out, t.year, 4);
            break;
        case 'm':
            append_padded(out, t.month, 2);
            break;
        case 'd':
            append_padded(out, t.day, 2);
            break;
        case 'H':
            append_padded(out, t.hour, 2);
            break;
        case 'M':
            append_padded(out, t.minute, 2);
            break;
        case 'S':
            append_padded(out, t.second, 2);
            break;
        case '%':
            out += QLatin1Char('%');
            break;
        // An unknown code keeps its percent sign, so "%x" comes out as "%x".
        default:
            out += c;
            out += k;
        }
    }
    return out;
}

QString time_of_day_ms(const LocalDateTime &t)
{
    QString out = format_local_time(t, u"%H:%M:%S");
    out += QLatin1Char('.');
    append_padded(out, t.microsecond / 1000, 3);
    return out;
}

qint64 epoch_ms_of(const LocalDateTime &t)
{
    struct HourCache
    {
        int year = -1, month = -1, day = -1, hour = -1;
        qint64 epoch_ms = 0;
    };
    static thread_local HourCache cache;
    if (t.year != cache.year || t.month != cache.month || t.day != cache.day ||
        t.hour != cache.hour) {
        // Only the start of the hour goes through the time zone rules; the rest is added below.
        // For 14:05:02.345678 that is the epoch time of 14:00 plus 300000 + 2000 + 345.
        const QDateTime start(QDate(t.year, t.month, t.day), QTime(t.hour, 0));
        cache = {t.year, t.month, t.day, t.hour, start.toMSecsSinceEpoch()};
    }
    return cache.epoch_ms + qint64(t.minute) * 60000 + qint64(t.second) * 1000 +
           t.microsecond / 1000;
}
