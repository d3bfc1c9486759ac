#pragma once

#include "lines/local_time.h"

#include <QByteArrayView>
#include <QString>

// "[HH:MM:SS.mmm] RAW → {message}" and a line feed; the message is kept as it is, line breaks
// included.
QString console_line(const LocalDateTime &reading, const QString &message);

// "UnicodeDecodeError. Raw Hex: {hex}": every byte as two upper-case hex digits, blank between.
QString undecodable_message(QByteArrayView packet);

// "[{timestamp}] --> {value} {unit}" and a line feed; the blank stays when the unit is empty.
QString display_line(const QString &timestamp, const QString &value, const QString &unit);
