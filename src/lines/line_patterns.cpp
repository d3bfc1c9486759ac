/*
 * Builds the regular expressions that tell measurements, date headers and separator lines apart.
 * One explicit white-space set serves them all, so stripping and matching agree on what a blank
 * is.
 */
#include "lines/line_patterns.h"

QString whitespace_class_body()
{
    return QStringLiteral("\\x{9}-\\x{D}\\x{1C}-\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}"
                          "\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}");
}

// \d is every decimal digit of any script (category Nd), spelled out so that the engine's
// own idea of \d and \s never matters.
static QString digit()
{
    return QStringLiteral("\\p{Nd}");
}

static QString space()
{
    return QLatin1Char('[') + whitespace_class_body() + QLatin1Char(']');
}

static QRegularExpression compiled(const QString &pattern)
{
    QRegularExpression re(pattern);
    // Compiles the pattern now instead of during early matches.
    re.optimize();
    return re;
}

QRegularExpression make_weight_pattern()
{
    const QString s = space();
    const QString d = digit();
    // "+ 12.5 kg" captures "+", "12.5" and "kg". The unit needs at least one character, so a line
    // ending in a bare "12" does not match, while white space alone can serve as the unit.
    return compiled(QStringLiteral("\\x{25C6}?") + s + QStringLiteral("*([+\\- ])?") + s
                    + QStringLiteral("*(") + d + QStringLiteral("+\\.?") + d + QStringLiteral("*)")
                    + s + QStringLiteral("*([a-zA-Z") + whitespace_class_body() + QStringLiteral("]+)"));
}

QRegularExpression make_date_pattern()
{
    const QString d2 = QStringLiteral("\\p{Nd}{2}");
    // There is no end anchor, so text may follow the time.
    return compiled(QStringLiteral("^") + d2 + QLatin1Char('-') + d2 + QLatin1Char('-') + d2 + space()
                    + QStringLiteral("+") + d2 + QLatin1Char(':') + d2 + QLatin1Char(':') + d2);
}

QRegularExpression make_separator_pattern()
{
    return compiled(QStringLiteral("^-+$"));
}
