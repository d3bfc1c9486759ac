/*
 * Builds the table of timestamp formats and turns a clock reading into text with the format whose
 * label matches. The part down to the second comes from a per-thread cache in second_text, filled
 * through format_local_time; compose_timestamp then adds the milliseconds where the format has
 * them. The label is also the lookup key, so a change to its wording makes labels stored earlier
 * fall back to the first format.
 */
#include "core/text/time_formats.h"

#include "core/util/local_time.h"

#include <algorithm>

std::vector<TimeFormatOption> build_time_format_options()
{
    const LocalDateTime example{2099, 12, 31, 23, 59, 59, 999000};
    struct Row
    {
        const char16_t *lead_in;
        const char16_t *code;
        bool milliseconds;
    };
    static const Row rows[] = {
        {u"YYYY-MM-DD HH:MM:SS.ms (e.g., ", u"%Y-%m-%d %H:%M:%S", true},
        {u"MM/DD/YYYY HH:MM:SS.ms (e.g., ", u"%m/%d/%Y %H:%M:%S", true},
        {u"DD.MM.YYYY HH:MM:SS.ms (e.g., ", u"%d.%m.%Y %H:%M:%S", true},
        {u"YYYY-MM-DD (Date Only) (e.g., ", u"%Y-%m-%d", false},
        {u"HH:MM:SS.ms (Time Only) (e.g., ", u"%H:%M:%S", true},
    };
    std::vector<TimeFormatOption> options;
    for (const Row &row : rows) {
        const QString code = QString::fromUtf16(row.code);
        // format_local_time has no code for fractions, so the example's ".999" is added by hand;
        // the first label ends in "(e.g., 2099-12-31 23:59:59.999)".
        QString label = QString::fromUtf16(row.lead_in) + format_local_time(example, code);
        if (row.milliseconds)
            label += QStringLiteral(".999");
        label += QLatin1Char(')');
        options.push_back({label, code, row.milliseconds});
    }
    return options;
}

namespace {

// Leaves out the microseconds on purpose. The seconds come first because they are the likeliest to
// differ.
bool same_second(const LocalDateTime &a, const LocalDateTime &b)
{
    return a.second == b.second && a.minute == b.minute && a.hour == b.hour && a.day == b.day &&
           a.month == b.month && a.year == b.year;
}

// The text of the last second written: at high line rates thousands of readings share
// everything but their milliseconds.
const QString &second_text(const QString &code, const LocalDateTime &reading)
{
    // A null text marks the cache as unfilled. The reference handed out is to this thread's single
    // slot, which a later call may overwrite, so the caller has to copy what it keeps.
    thread_local QString last_code;
    thread_local LocalDateTime last_reading;
    thread_local QString last_text;
    if (last_text.isNull() || last_code != code || !same_second(last_reading, reading)) {
        last_code = code;
        last_reading = reading;
        last_text = format_local_time(reading, code);
    }
    return last_text;
}

} // namespace

QString compose_timestamp(const std::vector<TimeFormatOption> &options, const QString &label,
                          const LocalDateTime &reading)
{
    // Without a table there is no default format either, so the plain time of day is used.
    if (options.empty())
        return time_of_day_ms(reading);
    const TimeFormatOption *chosen = &options.front();
    for (const TimeFormatOption &option : options) {
        if (option.label == label) {
            chosen = &option;
            break;
        }
    }
    const QString &second = second_text(chosen->code, reading);
    if (!chosen->milliseconds)
        return second;
    // One exactly sized string, written in place: this runs for every measurement.
    QString stamp(second.size() + 4, Qt::Uninitialized);
    QChar *out = std::copy_n(second.constData(), second.size(), stamp.data());
    int ms = reading.microsecond / 1000;
    out[0] = QLatin1Char('.');
    // Fills the digits from the right: 7999 microseconds are cut to 7, which gives ".007".
    for (int i = 3; i >= 1; --i, ms /= 10)
        out[i] = QLatin1Char(char('0' + ms % 10));
    return stamp;
}
