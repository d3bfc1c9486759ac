#pragma once

#include "core/lines/measurement_record.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <limits>
#include <optional>
#include <span>

// What one packet became once the session took it, or what a restore put back: the line's path
// beyond the session (panes, journal, chart) reads it from here.
struct ReceivedLine
{
    // When a record's arrival is not known (one restored from an old journal).
    static constexpr qint64 NO_TIME = std::numeric_limits<qint64>::min();

    // The console entry, as the console cache holds it; null only for a restored record whose
    // console entry came with an earlier span.
    QString console;
    QByteArray undecodable; // the packet's own bytes when the console shows them in hexadecimal
    std::optional<MeasurementRecord> record;
    qint64 epoch_ms = NO_TIME; // when the record was stamped
};

// The lines of one pump tick (or of one restore), oldest first; every line is in the caches
// already, as their newest entries.
struct LineSpan
{
    std::span<const ReceivedLine> lines;
    // Read back from the journal rather than received: the journal has them already.
    bool restored = false;
};

// Called once per tick with the tick's lines.
using LineSink = std::function<void(const LineSpan &span)>;
