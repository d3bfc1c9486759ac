/*
 * Formats the text lines shown in the console and the measurement display. The two line builders
 * add up the exact length first, allocate once without initializing, and then fill the string from
 * left to right through a moving pointer. Each size sum must therefore match the writes below it:
 * too small overruns the string, too large leaves garbage at its end.
 */
#include "lines/line_texts.h"

#include <QByteArray>

#include <algorithm>
#include <iterator>

namespace {

// Writes value as exactly `width` decimal digits, leading zeros included.
char16_t *put_digits(char16_t *out, int value, int width)
{
    // Fills from the right, so 7 at width 2 becomes "07". Digits beyond the width are dropped.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    return out + width;
}

} // namespace

QString console_line(const LocalDateTime &reading, const QString &message)
{
    // Written in place, in one exactly sized allocation: this runs for every received line.
    static constexpr char16_t TAG[] = u"] RAW \u2192 ";
    // Leaves out the terminating NUL that the array includes.
    constexpr qsizetype TAG_SIZE = std::size(TAG) - 1;
    constexpr qsizetype TIME_SIZE = 12; // HH:MM:SS.mmm
    // A message of 5 units takes 1 + 12 + 8 + 5 + 1 = 27.
    QString line(1 + TIME_SIZE + TAG_SIZE + message.size() + 1, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(line.data());
    *out++ = u'[';
    out = put_digits(out, reading.hour, 2);
    *out++ = u':';
    out = put_digits(out, reading.minute, 2);
    *out++ = u':';
    out = put_digits(out, reading.second, 2);
    *out++ = u'.';
    // Division cuts instead of rounding: 999999 gives 999, so the field cannot spill into a fourth
    // digit.
    out = put_digits(out, reading.microsecond / 1000, 3);
    out = std::copy_n(TAG, TAG_SIZE, out);
    out = std::copy_n(reinterpret_cast<const char16_t *>(message.constData()), message.size(), out);
    *out = u'\n';
    return line;
}

QString undecodable_message(QByteArrayView packet)
{
    // The bytes FF 0A come out as "FF 0A".
    return QStringLiteral("UnicodeDecodeError. Raw Hex: ") +
           QString::fromLatin1(packet.toByteArray().toHex(' ').toUpper());
}

QString display_line(const QString &timestamp, const QString &value, const QString &unit)
{
    // Written in place, in one exactly sized allocation: this runs for every measurement.
    static constexpr char16_t ARROW[] = u"] --> ";
    constexpr qsizetype ARROW_SIZE = std::size(ARROW) - 1;
    // A timestamp of 8, a value of 4 and a unit of 2 take 1 + 8 + 6 + 4 + 1 + 2 + 1 = 23.
    QString line(1 + timestamp.size() + ARROW_SIZE + value.size() + 1 + unit.size() + 1,
                 Qt::Uninitialized);
    QChar *out = line.data();
    *out++ = u'[';
    out = std::copy(timestamp.begin(), timestamp.end(), out);
    out = std::copy(std::begin(ARROW), std::begin(ARROW) + ARROW_SIZE, out);
    out = std::copy(value.begin(), value.end(), out);
    *out++ = u' ';
    out = std::copy(unit.begin(), unit.end(), out);
    *out = u'\n';
    return line;
}
