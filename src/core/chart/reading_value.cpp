/*
 * Turns received text into an exact integer plus its shape, and back into the same text. Parsing
 * makes two passes: the first checks the form and counts digits on each side of the point, the
 * second builds the number. Values that exceed the integer or shape limits, or mix scripts, are
 * still accepted, but only as a double.
 */
#include "core/chart/reading_value.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

// Up to 18 significant digits fit an int64 exactly; 10^22 is the largest exact power of ten
// in a double, so the value is one correctly rounded division.
constexpr int MAX_SIGNIFICANT = 18;
constexpr int MAX_DECIMALS = 22;

struct DigitRun
{
    qsizetype end = 0;
    bool mixed = false;
};

// Decimal digits of any script; ASCII first, as nearly every instrument sends it.
int digit_of(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    // A surrogate is half of a character, so digits outside the 16-bit range are not recognised.
    if (u < 0x80 || c.isSurrogate() || c.category() != QChar::Number_DecimalDigit)
        return -1;
    return c.digitValue();
}

// The zero and have_zero arguments are shared by the calls for the whole part and the fraction, so
// a fraction in another script is noticed as well. Mixing does not end the run: the text is still
// a number, just not a compact one.
DigitRun read_digits(QStringView text, qsizetype from, char16_t &zero, bool &have_zero)
{
    DigitRun run{from, false};
    while (run.end < text.size()) {
        const QChar c = text[run.end];
        const int digit = digit_of(c);
        if (digit < 0)
            break;
        // A script's digits are consecutive code points, so U+0665 (Arabic-Indic five) minus 5
        // gives its zero, U+0660.
        const char16_t this_zero = char16_t(c.unicode() - digit);
        if (!have_zero) {
            zero = this_zero;
            have_zero = true;
        } else if (this_zero != zero) {
            run.mixed = true;
        }
        ++run.end;
    }
    return run;
}

} // namespace

// Built on the first call by repeated multiplication, which stays exact through 10^22. The index
// is not checked, so n must lie between 0 and 22.
double exact_power_of_ten(int n)
{
    static const std::array<double, MAX_DECIMALS + 1> table = [] {
        std::array<double, MAX_DECIMALS + 1> t{};
        double p = 1;
        for (double &entry : t) {
            entry = p;
            p *= 10;
        }
        return t;
    }();
    return table[std::size_t(n)];
}

std::optional<ReadingValue> parse_reading_value(QStringView text)
{
    ReadingValue v;
    qsizetype at = 0;
    if (at < text.size() && text[at] == QLatin1Char('-')) {
        v.negative = true;
        ++at;
    }
    bool have_zero = false;
    const DigitRun whole = read_digits(text, at, v.zero, have_zero);
    v.int_digits = int(whole.end - at);
    // A digit is required before the point, so "-" and ".5" are rejected.
    if (v.int_digits == 0)
        return std::nullopt;
    at = whole.end;
    DigitRun fraction{at, false};
    if (at < text.size() && text[at] == QLatin1Char('.')) {
        v.point = true;
        fraction = read_digits(text, at + 1, v.zero, have_zero);
        v.decimals = int(fraction.end - at - 1);
        at = fraction.end;
    }
    // Anything left over, such as a space, an exponent or a second point, makes the text not a
    // number.
    if (at != text.size())
        return std::nullopt;

    // The exact integer while it fits; the digits as ASCII text only when they do not.
    qint64 magnitude = 0;
    int significant = 0;
    for (qsizetype i = v.negative ? 1 : 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('.'))
            continue;
        const int digit = digit_of(text[i]);
        // Leading zeros do not use up the limit: "-012.50" has 4 significant digits and gives
        // magnitude 1250 with 2 decimals, hence -12.5.
        if (significant > 0 || digit != 0)
            ++significant;
        // Stopping here keeps the multiplication within int64; a longer value is not compact and
        // its magnitude is discarded.
        if (significant <= MAX_SIGNIFICANT)
            magnitude = magnitude * 10 + digit;
    }
    // The limits also match the storage in ChartSeries, which has 8 bits for the digits before the
    // point and 5 for the decimals.
    v.compact = !whole.mixed && !fraction.mixed && significant <= MAX_SIGNIFICANT &&
                v.decimals <= MAX_DECIMALS && v.int_digits <= 255;
    if (v.compact) {
        v.mantissa = v.negative ? -magnitude : magnitude;
        v.value = double(v.mantissa) / exact_power_of_ten(v.decimals);
        if (v.negative && v.mantissa == 0)
            v.value = -0.0;
    } else {
        QByteArray ascii;
        ascii.reserve(text.size());
        if (v.negative)
            ascii.append('-');
        // The digits are rewritten as ASCII because from_chars knows no other script.
        for (qsizetype i = v.negative ? 1 : 0; i < text.size(); ++i)
            ascii.append(text[i] == QLatin1Char('.') ? '.' : char('0' + digit_of(text[i])));
        // Not strtod: it reads the point as the user's locale says.
        std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), v.value);
    }
    return v;
}

QString format_reading_value(const ReadingValue &v)
{
    const qsizetype digits = v.int_digits + v.decimals;
    QString magnitude =
        QString::number(v.mantissa < 0 ? -quint64(v.mantissa) : quint64(v.mantissa));
    QString out;
    out.reserve(digits + 2);
    if (v.negative)
        out.append(QLatin1Char('-'));
    // Leading zeros are lost in the mantissa and come back as padding: for "-012.50", 5 digits are
    // wanted, "1250" supplies 4, and one zero goes in front.
    const qsizetype padding = digits - magnitude.size();
    for (qsizetype i = 0; i < digits; ++i) {
        if (i == v.int_digits)
            out.append(QLatin1Char('.'));
        const int digit = i < padding ? 0 : magnitude[i - padding].unicode() - u'0';
        out.append(QChar(char16_t(v.zero + digit)));
    }
    // With no decimals the loop ends before it reaches the point's position, so the point of "12."
    // is added here.
    if (v.point && v.decimals == 0)
        out.append(QLatin1Char('.'));
    return out;
}
