#include "core/text/line_patterns.h"

QString whitespace_class_body()
{
    return QStringLiteral("\\x{9}-\\x{D}\\x{1C}-\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}"
                          "\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}");
}

bool is_line_whitespace(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= 0x09 && u <= 0x0D) || (u >= 0x1C && u <= 0x20);
    switch (u) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return u >= 0x2000 && u <= 0x200A;
    }
}

QString strip_whitespace(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_line_whitespace(text[begin]))
        ++begin;
    while (end > begin && is_line_whitespace(text[end - 1]))
        --end;
    if (begin == 0 && end == text.size())
        return text; // shared, not copied
    return text.sliced(begin, end - begin);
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
    re.optimize();
    return re;
}

QRegularExpression make_weight_pattern()
{
    const QString s = space();
    const QString d = digit();
    return compiled(QStringLiteral("\\x{25C6}?") + s + QStringLiteral("*([+\\- ])?") + s +
                    QStringLiteral("*(") + d + QStringLiteral("+\\.?") + d + QStringLiteral("*)") +
                    s + QStringLiteral("*([a-zA-Z") + whitespace_class_body() +
                    QStringLiteral("]+)"));
}

QRegularExpression make_date_pattern()
{
    const QString d2 = QStringLiteral("\\p{Nd}{2}");
    return compiled(QStringLiteral("^") + d2 + QLatin1Char('-') + d2 + QLatin1Char('-') + d2 +
                    space() + QStringLiteral("+") + d2 + QLatin1Char(':') + d2 + QLatin1Char(':') +
                    d2);
}

QRegularExpression make_separator_pattern()
{
    // PCRE's $ would also match before a final line feed; \z is the end of the text only.
    return compiled(QStringLiteral("^-+\\z"));
}
