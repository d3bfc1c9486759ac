#pragma once

#include <QString>

#include <vector>

// One shared copy of a text that repeats (a unit such as "g" or "kg"), so that a million records
// do not hold a million copies of it. Texts are compared whole; only the first few distinct ones
// are kept, so an instrument with ever-changing units costs nothing extra.
QString pooled_text(std::vector<QString> &pool, const QString &text);
