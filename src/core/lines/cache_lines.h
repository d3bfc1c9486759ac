#pragma once

#include "core/lines/entry_lines.h"

#include <QByteArray>

class MeasurementCache;
class PackedText;

// The Debug Console's lines: the console cache's entries as they are.
class ConsoleLines : public EntryLines
{
public:
    explicit ConsoleLines(const PackedText &cache) : cache_(cache) {}

protected:
    qsizetype entries() const override;
    qsizetype single_length(qsizetype entry) const override;
    void read_single(qsizetype entry, QString &into) const override;
    QLatin1StringView single_latin1(qsizetype entry) const override;
    void read_entry(qsizetype entry, QString &into) const override;

private:
    const PackedText &cache_;
};

// The Data Display's lines: each measurement as its display line, put together when read.
class DisplayLines : public EntryLines
{
public:
    explicit DisplayLines(const MeasurementCache &cache) : cache_(cache) {}

protected:
    qsizetype entries() const override;
    qsizetype single_length(qsizetype entry) const override;
    void read_single(qsizetype entry, QString &into) const override;
    QLatin1StringView single_latin1(qsizetype entry) const override;
    void read_entry(qsizetype entry, QString &into) const override;

private:
    const MeasurementCache &cache_;
    mutable QString record_buffer_;
    mutable QByteArray latin1_buffer_;
};
