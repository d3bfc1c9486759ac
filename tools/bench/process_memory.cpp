/*
 * Reads this process's VmRSS from /proc/self/status and, with glibc, can first trim the heap.
 */
#include "process_memory.h"

#include <QFile>

#ifdef __GLIBC__
#include <malloc.h>
#endif

std::int64_t resident_bytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (!line.startsWith("VmRSS:"))
            continue;
        // "VmRSS:    123456 kB"
        const QByteArray kilobytes = line.mid(6).trimmed().split(' ').value(0);
        // The line counts in units of 1024 bytes: 123456 kB becomes 126418944.
        return kilobytes.toLongLong() * 1024;
    }
    return 0;
}

void release_free_memory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

std::int64_t settled_resident_bytes()
{
    release_free_memory();
    return resident_bytes();
}
