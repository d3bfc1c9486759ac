/*
 * Turns one line of text into a value and a unit, or into nothing when the line is a date or a
 * separator or holds no weight.
 */
#include "lines/measurement_extraction.h"

#include "lines/line_patterns.h"

std::optional<ValueAndUnit> extract_measurement(const QString &line,
                                                const QRegularExpression &weight_pattern,
                                                const QRegularExpression &date_pattern,
                                                const QRegularExpression &separator_pattern)
{
    // A date or separator line is turned away even when the weight pattern would match it too.
    if (date_pattern.match(line).hasMatch() || separator_pattern.match(line).hasMatch())
        return std::nullopt;
    const QRegularExpressionMatch match = weight_pattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    // Only a minus becomes a sign character; "+" and the blank mean no sign.
    QString value = match.capturedView(1) == u"-" ? QStringLiteral("-") : QString();
    // Captures "-" and "12.5" give "-12.5".
    value += match.capturedView(2);
    return ValueAndUnit{value, strip_whitespace(match.captured(3))};
}
