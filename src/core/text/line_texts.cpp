/*
 * Builds the console and display lines by working out the length first and then writing the
 * characters straight into the buffer. The writing helpers return the position after their last
 * character, which is where the next piece goes. They check no bounds, so a change to a line's
 * layout must change its length calculation too.
 */
#include "core/text/line_texts.h"

#include <QByteArray>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// Writes value as exactly `width` decimal digits, leading zeros included.
char16_t *put_digits(char16_t *out, int value, int width)
{
    // Filled from the right: 7 in width 2 gives "07", while 1234 in width 3 would lose its first
    // digit. The value must not be negative.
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
    // The array's size counts the terminating zero, which must not end up in the line.
    constexpr qsizetype TAG_SIZE = std::size(TAG) - 1;
    constexpr qsizetype TIME_SIZE = 12; // HH:MM:SS.mmm
    // The outer ones are the "[" and the line feed: a two-character message takes 1 + 12 + 8 + 2 +
    // 1 = 24 units.
    QString line(1 + TIME_SIZE + TAG_SIZE + message.size() + 1, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(line.data());
    *out++ = u'[';
    out = put_digits(out, reading.hour, 2);
    *out++ = u':';
    out = put_digits(out, reading.minute, 2);
    *out++ = u':';
    out = put_digits(out, reading.second, 2);
    *out++ = u'.';
    // Cut, not rounded: 999999 gives 999, where rounding up would need a fourth digit.
    out = put_digits(out, reading.microsecond / 1000, 3);
    out = std::copy_n(TAG, TAG_SIZE, out);
    out = std::copy_n(reinterpret_cast<const char16_t *>(message.constData()), message.size(), out);
    *out = u'\n';
    return line;
}

QString undecodable_message(QByteArrayView packet)
{
    // The bytes 0x0A 0xFF come out as "0A FF".
    return QStringLiteral("UnicodeDecodeError. Raw Hex: ") +
           QString::fromLatin1(packet.toByteArray().toHex(' ').toUpper());
}

namespace {

// "[{timestamp}] --> {value} {unit}", in the units of `out`.
template <typename Char, typename Text>
Char *write_display_line(Char *out, Text timestamp, Text value, Text unit)
{
    *out++ = Char(u'[');
    out = std::copy(timestamp.begin(), timestamp.end(), out);
    // Copied one by one because Char may be a QChar or a plain char; these characters are all
    // ASCII and fit either.
    for (const char16_t c : std::u16string_view(u"] --> "))
        *out++ = Char(c);
    out = std::copy(value.begin(), value.end(), out);
    *out++ = Char(u' ');
    return std::copy(unit.begin(), unit.end(), out);
}

} // namespace

QString display_line(const QString &timestamp, const QString &value, const QString &unit)
{
    // Written in place, in one exactly sized allocation: this runs for every measurement.
    const qsizetype length = display_line_length(timestamp.size(), value.size(), unit.size());
    // The extra unit is for the line feed, which write_display_line leaves to its caller.
    QString line(length + 1, Qt::Uninitialized);
    QChar *out = write_display_line(line.data(), QStringView(timestamp), QStringView(value),
                                    QStringView(unit));
    *out = u'\n';
    return line;
}

void put_display_line(QString &into, QStringView timestamp, QStringView value, QStringView unit)
{
    // Replaces what was in `into` and adds no line feed. The views must not point into `into`
    // itself, since the resize may move or cut its contents.
    into.resize(display_line_length(timestamp.size(), value.size(), unit.size()));
    write_display_line(into.data(), timestamp, value, unit);
}

void put_display_line(QByteArray &into, QByteArrayView timestamp, QByteArrayView value,
                      QByteArrayView unit)
{
    // The same layout in bytes: the sizes count bytes here, and the three texts are copied without
    // conversion.
    into.resize(display_line_length(timestamp.size(), value.size(), unit.size()));
    write_display_line(into.data(), timestamp, value, unit);
}
