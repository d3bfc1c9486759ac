/*
 * Builds the selectable formats and writes a reading in the one whose label matches the given
 * text. The label is the lookup key, so its wording ties both functions together. Milliseconds are
 * added outside the conversion codes.
 */
#include "lines/time_formats.h"

#include "app/local_time.h"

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
        QString label = QString::fromUtf16(row.lead_in) + format_local_time(example, code);
        // The code has no milliseconds, so the example's are added by hand.
        if (row.milliseconds)
            label += QStringLiteral(".999");
        label += QLatin1Char(')');
        options.push_back({label, code});
    }
    return options;
}

QString compose_timestamp(const std::vector<TimeFormatOption> &options, const QString &label,
                          const LocalDateTime &reading)
{
    if (options.empty())
        return time_of_day_ms(reading);
    // An unknown label falls back to the first format.
    const TimeFormatOption *chosen = &options.front();
    for (const TimeFormatOption &option : options) {
        if (option.label == label) {
            chosen = &option;
            break;
        }
    }
    QString stamp = format_local_time(reading, chosen->code);
    // The label decides this: rewording "Date Only" in the table would put milliseconds after
    // plain dates.
    if (!chosen->label.contains(u"Date Only")) {
        stamp += QLatin1Char('.');
        // Cuts off rather than rounds: 7999 microseconds give "007".
        stamp += QString::number(reading.microsecond / 1000).rightJustified(3, QLatin1Char('0'));
    }
    return stamp;
}
