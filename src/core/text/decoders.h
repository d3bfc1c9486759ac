#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The character sets a line can be decoded with, in the order the Encoding box offers them.
QStringList supported_encodings();

// Decodes the whole of bytes strictly: any sequence that is not valid in the character set
// makes it a failure (nullopt); nothing is replaced or skipped. Names are exact ("utf-8", not
// "UTF8"). An unknown name decodes nothing: every non-empty input fails, so the caller shows
// the bytes in hexadecimal rather than guessing a character set.
std::optional<QString> decode_strict(QByteArrayView bytes, QStringView encoding);

std::optional<QString> decode_ascii(QByteArrayView bytes);
std::optional<QString> decode_utf8(QByteArrayView bytes);
std::optional<QString> decode_gbk(QByteArrayView bytes);
std::optional<QString> decode_gb2312(QByteArrayView bytes);
QString decode_latin1(QByteArrayView bytes);
