/*
 * Encodes the line as UTF-8 and adds the line feed itself before flushing.
 */
#include "core/util/console_output.h"

#include <cstdio>

void print_line_to_stdout(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
