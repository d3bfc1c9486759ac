#include "bench_export.h"

#include "export/export_file.h"
#include "lines/line_texts.h"
#include "lines/local_time.h"
#include "lines/time_formats.h"
#include "synthetic_packets.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Timestamps one millisecond apart, in the first time format, as the line handler makes them.
LocalDateTime reading_at(qint64 ms)
{
    LocalDateTime t{2025, 8, 15, 10, 0, 0, 0};
    t.microsecond = int(ms % 1000) * 1000 + 456;
    t.second = int(ms / 1000 % 60);
    t.minute = int(ms / 60000 % 60);
    t.hour = 10 + int(ms / 3600000 % 10);
    return t;
}

MeasurementCache make_records(qint64 count)
{
    static const QString units[] = {QStringLiteral("g"), QStringLiteral("kg"),
                                    QStringLiteral("lb")};
    const std::vector<TimeFormatOption> formats = build_time_format_options();
    MeasurementCache records;
    for (qint64 i = 0; i < count; ++i) {
        QString value = QString::number(i % 2000 - 1000) + QLatin1Char('.') +
                        QString::number(i % 100).rightJustified(2, QLatin1Char('0'));
        records.append(compose_timestamp(formats, formats.front().label, reading_at(i)), value,
                       units[i % 3]);
    }
    return records;
}

PackedText make_console_lines(qint64 count)
{
    PacketMix mix;
    PackedText lines;
    for (qint64 i = 0; i < count; ++i)
        lines.append(console_line(reading_at(i), QString::fromLatin1(mix.next())));
    return lines;
}

// The median speed of repeated writes, in MB (10^6 bytes) per second.
double median_speed(const QString &path, int repeats, qint64 &bytes, bool &ok,
                    const std::function<std::optional<QString>()> &write)
{
    std::vector<double> speeds;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (write())
            ok = false;
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        bytes = QFileInfo(path).size();
        speeds.push_back(double(bytes) / 1e6 / seconds);
    }
    std::sort(speeds.begin(), speeds.end());
    return speeds[speeds.size() / 2];
}

// The median speed of repeated in-memory encodings, in MB per second.
double median_encode_speed(int repeats, const std::function<QByteArray()> &encode)
{
    std::vector<double> speeds;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        const QByteArray bytes = encode();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        speeds.push_back(double(bytes.size()) / 1e6 / seconds);
    }
    std::sort(speeds.begin(), speeds.end());
    return speeds[speeds.size() / 2];
}

} // namespace

ExportFigures run_export(qint64 records, int repeats)
{
    ExportFigures figures;
    QTemporaryDir dir;
    const MeasurementCache table = make_records(records);
    const PackedText log = make_console_lines(records);
    const QString csv = dir.filePath(QStringLiteral("bench.csv"));
    const QString txt = dir.filePath(QStringLiteral("bench.txt"));
    const QString log_path = dir.filePath(QStringLiteral("bench.log"));
    figures.csv_mb_per_s = median_speed(csv, repeats, figures.csv_bytes, figures.ok, [&] {
        return write_measurement_file(csv, SaveMode::Overwrite, MeasurementFormat::Csv, table);
    });
    figures.txt_mb_per_s = median_speed(txt, repeats, figures.txt_bytes, figures.ok, [&] {
        return write_measurement_file(txt, SaveMode::Overwrite, MeasurementFormat::Txt, table);
    });
    figures.log_mb_per_s = median_speed(log_path, repeats, figures.log_bytes, figures.ok, [&] {
        return write_log_file(log_path, SaveMode::Overwrite, log, native_log_line_ends());
    });
    figures.csv_encode_mb_per_s =
        median_encode_speed(repeats, [&] { return encode_csv(table, true); });
    figures.txt_encode_mb_per_s =
        median_encode_speed(repeats, [&] { return encode_txt(table, true); });
    figures.log_encode_mb_per_s =
        median_encode_speed(repeats, [&] { return encode_log(log, native_log_line_ends()); });
    return figures;
}
