#include "core/export/export_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <functional>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

SaveMode save_mode_from_text(QStringView shown)
{
    return shown == u"Overwrite" ? SaveMode::Overwrite : SaveMode::Append;
}

namespace {

// Hands the encoded bytes to the write callback, in one piece or many; returns a reason to stop.
using Producer = std::function<std::optional<QString>(const ExportWrite &)>;

QString system_error(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// "Success" may only follow data that is on the disk, not in the system's cache: a full disk
// or a failing device can still refuse it here. Devices and pipes that cannot be synced
// (EINVAL) have nothing to keep.
std::optional<QString> sync_to_disk(int fd)
{
#ifdef Q_OS_WIN
    if (_commit(fd) != 0 && errno != EINVAL)
        return system_error(errno);
#else
    if (::fsync(fd) != 0 && errno != EINVAL)
        return system_error(errno);
#endif
    return std::nullopt;
}

// Makes a rename durable; a folder that cannot be opened or synced is no reason to fail a save
// whose data is already on the disk.
void sync_folder(const QString &folder)
{
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

// A short write (the disk filled up part-way) carries no reason; writing the rest again makes
// the system refuse it outright, and that refusal names the reason.
std::optional<QString> write_all(QFileDevice &file, const char *data, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const qint64 written = file.write(data + done, size - done);
        if (written <= 0)
            return file.errorString();
        done += written;
    }
    return std::nullopt;
}

// Writes the byte-order mark when asked for and then whatever the producer hands over (the mark
// goes out on its own, so a large table is never moved to make room for it). The device is
// unbuffered: each failure is reported where it happens, with the system's words.
std::optional<QString> write_content(QFileDevice &file, bool with_bom, const Producer &produce)
{
    if (with_bom)
        if (auto error = write_all(file, UTF8_BOM, 3))
            return error;
    std::optional<QString> write_error;
    const std::optional<QString> stopped = produce([&](QByteArrayView bytes) {
        if (!write_error)
            write_error = write_all(file, bytes.data(), bytes.size());
        return !write_error;
    });
    if (write_error)
        return write_error;
    if (stopped)
        return stopped;
    return sync_to_disk(file.handle());
}

// Only this test decides the header: an existing empty file in append mode gets none.
bool wants_header(const QString &path, SaveMode mode)
{
    return mode == SaveMode::Overwrite || !QFileInfo::exists(path);
}

// Overwrite through a temporary file in the same folder, renamed over the old one once the new
// content is on the disk: a failure leaves the earlier file as it was. QSaveFile gives the new
// file the old one's permissions.
std::optional<QString> replace_file(QSaveFile &file, bool bom_at_start, const Producer &encode)
{
    if (const auto error = write_content(file, bom_at_start, encode)) {
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    sync_folder(QFileInfo(file.fileName()).absolutePath());
    return std::nullopt;
}

// Writes straight into the file; the mark goes out when writing begins at offset 0. Appending keeps
// the earlier content whole: on a failure the file is cut back to its old length, or removed when
// this save created it.
std::optional<QString> write_in_place(const QString &path, SaveMode mode, bool bom_at_start,
                                      const Producer &encode)
{
    const bool existed = QFileInfo::exists(path);
    QFile file(path);
    const QIODevice::OpenMode flags =
        QIODevice::WriteOnly | QIODevice::Unbuffered |
        (mode == SaveMode::Overwrite ? QIODevice::Truncate : QIODevice::Append);
    if (!file.open(flags))
        return file.errorString();
    const qint64 old_size = file.size();
    const std::optional<QString> error = write_content(file, bom_at_start && old_size == 0, encode);
    if (error && mode == SaveMode::Append) {
        if (existed) {
            file.resize(old_size);
            sync_to_disk(file.handle());
        } else {
            file.close();
            QFile::remove(path);
        }
    }
    file.close();
    return error;
}

// The temporary-file route serves a regular file (or a new one) in a folder where a file can
// be made. Anything else (a device, a folder that refuses new files, a missing folder) is
// written in place, as it always was, so its errors keep their usual words.
std::optional<QString> write_file(const QString &path, SaveMode mode, bool bom_at_start,
                                  const Producer &encode)
{
    const QFileInfo info(path);
    if (mode == SaveMode::Append || (info.exists() && !info.isFile()))
        return write_in_place(path, mode, bom_at_start, encode);
    if (info.exists()) {
        // A file we may not write (read-only, locked) is refused with the system's reason,
        // never replaced behind its back; opening it to append changes nothing.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
            return probe.errorString();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return write_in_place(path, mode, bom_at_start, encode);
    return replace_file(file, bom_at_start, encode);
}

} // namespace

// Entries a cache had to read back and could not would leave holes in the file: such an
// encoding is refused like a failed write, before a byte of it reaches the file.
template <typename Cache>
Producer checked(const Cache &cache, const std::function<QByteArray()> &encode)
{
    return [&cache, encode](const ExportWrite &write) -> std::optional<QString> {
        cache.clear_read_error();
        const QByteArray bytes = encode();
        if (!cache.read_error().isEmpty())
            return QCoreApplication::translate("ExportFile",
                                               "Could not read the session journal: %1")
                .arg(cache.read_error());
        write(bytes);
        return std::nullopt;
    };
}

std::optional<QString> write_measurement_file(const QString &path, SaveMode mode,
                                              MeasurementFormat format,
                                              const MeasurementCache &records)
{
    const bool with_header = wants_header(path, mode);
    return write_file(path, mode, true, checked(records, [&] {
                          return encode_measurements(format, records, with_header);
                      }));
}

std::optional<QString> write_log_file(const QString &path, SaveMode mode, const PackedText &entries,
                                      LogLineEnds line_ends)
{
    return write_file(path, mode, false,
                      checked(entries, [&] { return encode_log(entries, line_ends); }));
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
