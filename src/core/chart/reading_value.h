#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// A measurement value as received ("-012.50", "12.", Arabic-Indic digits...), read without
// losing anything: the digits as an exact integer and enough of the shape (digits before the
// point, a trailing point, the digit script) to give the text back character for character.
struct ReadingValue
{
    qint64 mantissa = 0; // the digits as one integer, with the sign; exact when `compact`
    int decimals = 0;    // digits after the point
    int int_digits = 0;  // digits before the point, leading zeros included
    bool negative = false;
    bool point = false;   // a full stop, even with no digits after it ("12.")
    char16_t zero = u'0'; // the zero of the digits' script
    bool compact = false; // false: too long or mixed scripts; only `value` is meaningful
    double value = 0;
};

// Optional "-", one or more decimal digits of one script, optionally a full stop and more
// digits; anything else is not a number.
std::optional<ReadingValue> parse_reading_value(QStringView text);

// The text a compact value was read from.
QString format_reading_value(const ReadingValue &v);

// 10^n for 0 <= n <= 22, exact in a double.
double exact_power_of_ten(int n);
