#include "core/text/measurement_extraction.h"

#include "core/text/line_patterns.h"

#include <algorithm>

namespace {

// Cheap tests of what each pattern needs before the engine runs. They only skip searches that
// could not match, so the outcome is always the engine's: any non-ASCII character counts as a
// possible digit, which keeps the engine the judge of every script's digits (and of surrogate
// pairs).
bool may_be_digit(QChar c)
{
    return c.unicode() >= 0x80 || (c >= u'0' && c <= u'9');
}

bool may_be_header(const QString &line)
{
    return !line.isEmpty() && (line.front() == u'-' || may_be_digit(line.front()));
}

bool has_digit(const QString &line)
{
    return std::any_of(line.begin(), line.end(), may_be_digit);
}

} // namespace

std::optional<ValueAndUnit> extract_measurement(const QString &line,
                                                const QRegularExpression &weight_pattern,
                                                const QRegularExpression &date_pattern,
                                                const QRegularExpression &separator_pattern)
{
    if (may_be_header(line) &&
        (date_pattern.match(line).hasMatch() || separator_pattern.match(line).hasMatch()))
        return std::nullopt;
    if (!has_digit(line))
        return std::nullopt;
    const QRegularExpressionMatch match = weight_pattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    // Only a minus becomes a sign character; "+" and the blank mean no sign.
    const bool minus = match.capturedView(1) == u"-";
    const QStringView number = match.capturedView(2);
    QString value(number.size() + (minus ? 1 : 0), Qt::Uninitialized);
    QChar *out = value.data();
    if (minus)
        *out++ = u'-';
    std::copy(number.begin(), number.end(), out);
    return ValueAndUnit{value, strip_whitespace(match.captured(3))};
}
