#pragma once

#include "core/lines/measurement_cache.h"
#include "core/lines/packed_text.h"

#include <QStringList>

#include <initializer_list>
#include <vector>

// The two caches built from, and read back as, plain lists: what tests write and compare.

inline MeasurementCache records_of(std::initializer_list<MeasurementRecord> records)
{
    MeasurementCache cache;
    for (const MeasurementRecord &r : records)
        cache.push_back(r);
    return cache;
}

inline PackedText entries_of(const QStringList &entries)
{
    PackedText log;
    for (const QString &entry : entries)
        log.append(entry);
    return log;
}

inline std::vector<MeasurementRecord> records_in(const MeasurementCache &cache)
{
    return {cache.begin(), cache.end()};
}

inline QStringList entries_in(const PackedText &log)
{
    return {log.begin(), log.end()};
}
