#pragma once

#include "core/export/export_encoders.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Only the exact text "Overwrite" empties a file; every other Save Mode text appends, so a
// hand-edited mode can never destroy data.
enum class SaveMode { Overwrite, Append };
SaveMode save_mode_from_text(QStringView shown);

// Each writer opens the file once, writes the whole cache and closes it. The result is the
// system's description of the first failure (opening, writing, flushing or closing), if any.
//
// Measurements: a header when the file did not exist before this save or is overwritten; the
// UTF-8 byte-order mark whenever writing starts at offset 0 (overwrite, new or empty file).
std::optional<QString> write_measurement_file(const QString &path, SaveMode mode,
                                              MeasurementFormat format,
                                              const MeasurementCache &records);

// The log: no byte-order mark, no header.
std::optional<QString> write_log_file(const QString &path, SaveMode mode, const PackedText &entries,
                                      LogLineEnds line_ends);

// For sources too large to encode at once (a stored session): the producer is told whether the
// table wants its header and hands the encoded pieces to `write` one after the other; it
// returns a reason to stop early. The same opening rule, byte-order mark and header rule apply,
// so the bytes equal those of the writers above for the same records.
using ExportWrite = std::function<bool(QByteArrayView bytes)>;
using ExportProducer =
    std::function<std::optional<QString>(bool with_header, const ExportWrite &write)>;
std::optional<QString> write_measurement_file_streamed(const QString &path, SaveMode mode,
                                                       const ExportProducer &produce);
std::optional<QString> write_log_file_streamed(const QString &path, SaveMode mode,
                                               const ExportProducer &produce);
