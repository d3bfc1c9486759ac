#include "export/export_file.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

SaveMode save_mode_from_text(QStringView shown)
{
    return shown == u"Overwrite" ? SaveMode::Overwrite : SaveMode::Append;
}

namespace {

// Opens by the save mode, writes the byte-order mark when asked for and writing begins at
// offset 0, then whatever the producer hands over (the mark goes out on its own so a large
// table is never moved to make room for it). Each step's failure is reported with QFile's
// description; a full disk shows up at write or flush, and some file systems report it only
// at close.
std::optional<QString>
write_file(const QString &path, SaveMode mode, bool bom_at_start,
           const std::function<std::optional<QString>(const ExportWrite &)> &produce)
{
    QFile file(path);
    const QIODevice::OpenMode flags =
        QIODevice::WriteOnly |
        (mode == SaveMode::Overwrite ? QIODevice::Truncate : QIODevice::Append);
    if (!file.open(flags))
        return file.errorString();
    const bool at_start = mode == SaveMode::Overwrite || file.size() == 0;
    bool written = !(bom_at_start && at_start) || file.write(UTF8_BOM, 3) == 3;
    std::optional<QString> stopped;
    if (written) {
        stopped = produce([&](QByteArrayView bytes) {
            written = written && file.write(bytes.data(), bytes.size()) == bytes.size();
            return written;
        });
    }
    if (!written || !file.flush()) {
        const QString error = file.errorString();
        file.close();
        return error;
    }
    file.close();
    if (stopped)
        return stopped;
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return std::nullopt;
}

// The whole encoding as one piece.
std::function<std::optional<QString>(const ExportWrite &)>
in_one_piece(const std::function<QByteArray()> &encode)
{
    return [encode](const ExportWrite &write) -> std::optional<QString> {
        write(encode());
        return std::nullopt;
    };
}

// Only this test decides the header: an existing empty file in append mode gets none.
bool wants_header(const QString &path, SaveMode mode)
{
    return mode == SaveMode::Overwrite || !QFileInfo::exists(path);
}

} // namespace

std::optional<QString> write_measurement_file(const QString &path, SaveMode mode,
                                              MeasurementFormat format,
                                              const MeasurementCache &records)
{
    const bool with_header = wants_header(path, mode);
    return write_file(path, mode, true, in_one_piece([&] {
                          return encode_measurements(format, records, with_header);
                      }));
}

std::optional<QString> write_log_file(const QString &path, SaveMode mode, const PackedText &entries,
                                      LogLineEnds line_ends)
{
    return write_file(path, mode, false,
                      in_one_piece([&] { return encode_log(entries, line_ends); }));
}

std::optional<QString> write_measurement_file_streamed(const QString &path, SaveMode mode,
                                                       const ExportProducer &produce)
{
    const bool with_header = wants_header(path, mode);
    return write_file(path, mode, true,
                      [&](const ExportWrite &write) { return produce(with_header, write); });
}

std::optional<QString> write_log_file_streamed(const QString &path, SaveMode mode,
                                               const ExportProducer &produce)
{
    return write_file(path, mode, false,
                      [&](const ExportWrite &write) { return produce(false, write); });
}
