#pragma once

#include "core/lines/measurement_cache.h"
#include "core/lines/packed_text.h"

#include <QByteArray>
#include <QStringView>

#include <optional>

// The two measurement tables the program writes. Any other File Format text has no table.
enum class MeasurementFormat { Csv, Txt };

// Compared exactly, case included: "csv" is not a format.
std::optional<MeasurementFormat> measurement_format_from_text(QStringView text);

// How the log's line feeds go to disk: as they are, or each as CR LF (Windows' convention).
enum class LogLineEnds { Lf, CrLf };
LogLineEnds native_log_line_ends();

inline constexpr char UTF8_BOM[] = "\xEF\xBB\xBF";

// The bytes of a measurement table, without the byte-order mark. The header is optional
// because appending to a file that already exists never repeats it.
QByteArray encode_csv(const MeasurementCache &records, bool with_header);
QByteArray encode_txt(const MeasurementCache &records, bool with_header);
QByteArray encode_measurements(MeasurementFormat format, const MeasurementCache &records,
                               bool with_header);

// The log entries one after the other (each already ends in LF), nothing added.
QByteArray encode_log(const PackedText &entries, LogLineEnds line_ends);

// Characters as the user counts them: a character outside the BMP is one, not two UTF-16 units.
qsizetype code_point_count(QStringView text);
