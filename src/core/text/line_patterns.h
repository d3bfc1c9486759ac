#pragma once

#include <QChar>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

// The program's white-space set as a character-class body (without brackets): used for
// stripping and for every \s of the line patterns. NUL, U+200B and U+FEFF are not in it.
QString whitespace_class_body();

// True for a character of that same set.
bool is_line_whitespace(QChar c);

// The text without white space (of that set) at either end; inner white space stays.
QString strip_whitespace(const QString &text);

// ◆?\s*([+\- ])?\s*(\d+\.?\d*)\s*([a-zA-Z\s]+), searched anywhere in a line.
QRegularExpression make_weight_pattern();
// ^\d{2}-\d{2}-\d{2}\s+\d{2}:\d{2}:\d{2}, tried at the start of a line.
QRegularExpression make_date_pattern();
// ^-+$, where the end is the end of the text, never a line break before it.
QRegularExpression make_separator_pattern();
