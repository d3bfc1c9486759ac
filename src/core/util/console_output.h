#pragma once

#include <QString>

// Writes one housekeeping line to standard output and flushes it.
void print_line_to_stdout(const QString &line);
