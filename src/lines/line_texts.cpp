#include "lines/line_texts.h"

#include <QByteArray>

QString console_line(const LocalDateTime &reading, const QString &message)
{
    QString line;
    line.reserve(message.size() + 22);
    line += QLatin1Char('[');
    line += time_of_day_ms(reading);
    line += u"] RAW \u2192 ";
    line += message;
    line += QLatin1Char('\n');
    return line;
}

QString undecodable_message(QByteArrayView packet)
{
    return QStringLiteral("UnicodeDecodeError. Raw Hex: ") +
           QString::fromLatin1(packet.toByteArray().toHex(' ').toUpper());
}

QString display_line(const QString &timestamp, const QString &value, const QString &unit)
{
    QString line;
    line.reserve(timestamp.size() + value.size() + unit.size() + 8);
    line += QLatin1Char('[');
    line += timestamp;
    line += u"] --> ";
    line += value;
    line += QLatin1Char(' ');
    line += unit;
    line += QLatin1Char('\n');
    return line;
}
