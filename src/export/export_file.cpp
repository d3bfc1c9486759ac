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
// offset 0, then the encoded bytes in one call (the mark goes out on its own so a large table
// is never moved to make room for it). Each step's failure is reported with QFile's
// description; a full disk shows up at write or flush, and some file systems report it only
// at close.
std::optional<QString> write_file(const QString &path, SaveMode mode, bool bom_at_start,
                                  const std::function<QByteArray()> &encode)
{
    QFile file(path);
    const QIODevice::OpenMode flags =
        QIODevice::WriteOnly |
        (mode == SaveMode::Overwrite ? QIODevice::Truncate : QIODevice::Append);
    if (!file.open(flags))
        return file.errorString();
    const bool at_start = mode == SaveMode::Overwrite || file.size() == 0;
    const bool bom_ok = !(bom_at_start && at_start) || file.write(UTF8_BOM, 3) == 3;
    const QByteArray bytes = bom_ok ? encode() : QByteArray();
    if (!bom_ok || file.write(bytes) != bytes.size() || !file.flush()) {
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
                                              const MeasurementCache &records)
{
    // Only this test decides the header: an existing empty file in append mode gets none.
    const bool existed = QFileInfo::exists(path);
    const bool with_header = mode == SaveMode::Overwrite || !existed;
    return write_file(path, mode, true,
                      [&] { return encode_measurements(format, records, with_header); });
}

std::optional<QString> write_log_file(const QString &path, SaveMode mode, const PackedText &entries,
                                      LogLineEnds line_ends)
{
    return write_file(path, mode, false, [&] { return encode_log(entries, line_ends); });
}
