#pragma once

#include <QRegularExpression>
#include <QString>

// The program's white-space set as a character-class body (without brackets): used for
// stripping and for every \s of the line patterns. NUL, U+200B and U+FEFF are not in it.
QString whitespace_class_body();

// ◆?\s*([+\- ])?\s*(\d+\.?\d*)\s*([a-zA-Z\s]+), searched anywhere in a line.
QRegularExpression make_weight_pattern();
// ^\d{2}-\d{2}-\d{2}\s+\d{2}:\d{2}:\d{2}, tried at the start of a line.
QRegularExpression make_date_pattern();
// ^-+$
QRegularExpression make_separator_pattern();
