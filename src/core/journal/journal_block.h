#pragma once

#include "core/journal/journal_types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringEncoder>

// Lines are stored a block at a time: one row holds up to MAX_LINES consecutive lines of a
// session, packed. A row per line would cost SQLite far more than the lines themselves cost to
// handle; a block costs it one insert.
//
// Layout, per line in arrival order: a flags byte (kind, raw bytes present, which texts are
// UTF-16), then each text and the raw bytes as a length (LEB128) and the bytes; a measurement
// ends with its arrival time (LEB128 of the ms since the epoch, 0 when not known). Texts are
// UTF-8 unless UTF-8 cannot carry them (a lone surrogate), then their UTF-16 units.
class JournalBlockEncoder
{
public:
    static constexpr qint64 MAX_LINES = 4096;
    static constexpr qsizetype MAX_BYTES = 1 << 20;

    void add(const JournalConsoleRow &entry);
    void add(const JournalMeasurementRow &measurement);
    void add(const JournalConsoleEntry &entry)
    {
        add(JournalConsoleRow{entry.text, entry.raw, !entry.raw.isNull()});
    }
    void add(const JournalMeasurement &m)
    {
        add(JournalMeasurementRow{m.timestamp, m.value, m.unit, m.epoch_ms});
    }
    bool empty() const { return lines() == 0; }
    bool full() const { return lines() >= MAX_LINES || data_.size() >= MAX_BYTES; }
    qint64 lines() const { return console_ + measurements_; }
    qint64 console() const { return console_; }
    qint64 measurements() const { return measurements_; }
    const QByteArray &data() const { return data_; }
    void clear();

private:
    void put_length(quint64 n);
    // Returns whether the text went in as UTF-16.
    bool put_text(QStringView text);

    QByteArray data_;
    qint64 console_ = 0;
    qint64 measurements_ = 0;
    QStringEncoder utf8_{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

// Appends a block's lines to `batch`, or only those of one kind (the others are checked and
// skipped); false when the bytes are not a well-formed block.
bool decode_journal_block(QByteArrayView data, JournalBatch &batch);
bool decode_journal_block(QByteArrayView data, JournalBatch &batch, JournalBatch::Kind only);
