#pragma once

#include <QString>

// One recognised measurement: the timestamp already formatted, the value exactly as received
// (optional "-" and the digits), and the unit (may be empty).
struct MeasurementRecord
{
    QString timestamp;
    QString value;
    QString unit;

    friend bool operator==(const MeasurementRecord &, const MeasurementRecord &) = default;
};
