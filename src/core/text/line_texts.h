#pragma once

#include "core/util/local_time.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// "[HH:MM:SS.mmm] RAW → {message}" and a line feed; the message is kept as it is, line breaks
// included.
QString console_line(const LocalDateTime &reading, const QString &message);

// "UnicodeDecodeError. Raw Hex: {hex}": every byte as two upper-case hex digits, blank between.
QString undecodable_message(QByteArrayView packet);

// "[{timestamp}] --> {value} {unit}" and a line feed; the blank stays when the unit is empty.
QString display_line(const QString &timestamp, const QString &value, const QString &unit);

// The display line's length without its line feed.
constexpr qsizetype display_line_length(qsizetype timestamp, qsizetype value, qsizetype unit)
{
    return timestamp + value + unit + 8;
}
// The display line without its line feed, written over `into` (its memory reused); the bytes
// form takes ASCII texts.
void put_display_line(QString &into, QStringView timestamp, QStringView value, QStringView unit);
void put_display_line(QByteArray &into, QByteArrayView timestamp, QByteArrayView value,
                      QByteArrayView unit);
