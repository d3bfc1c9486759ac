#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>

struct ValueAndUnit
{
    QString value; // optional "-" and the number exactly as received
    QString unit;  // ASCII letters and inner white space; may be empty

    friend bool operator==(const ValueAndUnit &, const ValueAndUnit &) = default;
};

// The measurement in an already stripped line, or none for a date header, a separator line
// or a line the weight pattern does not find anything in. The number is never converted:
// leading zeros, a trailing full stop and non-ASCII digits all stay.
std::optional<ValueAndUnit> extract_measurement(const QString &line,
                                                const QRegularExpression &weight_pattern,
                                                const QRegularExpression &date_pattern,
                                                const QRegularExpression &separator_pattern);
