#include "export/export_file.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

SaveMode save_mode_from_text(QStringView shown)
{
    return shown == u"Overwrite" ? SaveMode::Overwrite : SaveMode::Append;
}

namespace {

// Opens by the save mode, lets `encode` build the bytes knowing whether writing begins at
// offset 0, and writes them in one call. Each step's failure is reported with QFile's
// description; a full disk shows up at write or flush, and some file systems report it only
// at close.
std::optional<QString> write_file(const QString &path, SaveMode mode,
                                  const std::function<QByteArray(bool at_start)> &encode)
{
    QFile file(path);
    const QIODevice::OpenMode flags =
        QIODevice::WriteOnly |
        (mode == SaveMode::Overwrite ? QIODevice::Truncate : QIODevice::Append);
    if (!file.open(flags))
        return file.errorString();
    const bool at_start = mode == SaveMode::Overwrite || file.size() == 0;
    const QByteArray bytes = encode(at_start);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.close();
        return error;
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return std::nullopt;
}

} // namespace

std::optional<QString> write_measurement_file(const QString &path, SaveMode mode,
                                              MeasurementFormat format,
                                              const std::vector<MeasurementRecord> &records)
{
    // Only this test decides the header: an existing empty file in append mode gets none.
    const bool existed = QFileInfo::exists(path);
    const bool with_header = mode == SaveMode::Overwrite || !existed;
    return write_file(path, mode, [&](bool at_start) {
        QByteArray table = encode_measurements(format, records, with_header);
        if (at_start)
            table.prepend(UTF8_BOM, 3);
        return table;
    });
}

std::optional<QString> write_log_file(const QString &path, SaveMode mode,
                                      const QStringList &entries, LogLineEnds line_ends)
{
    return write_file(path, mode, [&](bool) { return encode_log(entries, line_ends); });
}
