/*
 * Measures how fast measurements and console lines are written as CSV, TXT and log files.
 * run_export builds two caches of equal length and times the writers on them, then copies both
 * into a journal with journal_of, opens it as a store and times the same writers on caches whose
 * dropped entries come from that journal. Last come the encoders alone, in memory. A failed write
 * or an unusable journal clears figures.ok, while the remaining measurements still run.
 */
#include "bench_export.h"

#include "core/export/export_file.h"
#include "core/journal/journal_store.h"
#include "core/journal/journal_writer.h"
#include "core/text/line_texts.h"
#include "core/text/time_formats.h"
#include "core/util/local_time.h"
#include "synthetic_packets.h"

#include <QCoreApplication>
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
    // Reading 3725042 becomes 11:02:05.042456: 42 ms and the fixed 456 microseconds, then 5 s, 2
    // min and 1 h past ten. The hour stays within 10 to 19, so the times start over after 36000000
    // readings.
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
        // The whole part runs from -1000 to 999 and the decimals repeat every hundred records:
        // record 5 gives -995.05 and record 1234 gives 234.34. Without the padding, 5 would read
        // as .5.
        QString value = QString::number(i % 2000 - 1000) + QLatin1Char('.') +
                        QString::number(i % 100).rightJustified(2, QLatin1Char('0'));
        records.append(compose_timestamp(formats, formats.front().label, reading_at(i)), value,
                       units[i % 3]);
    }
    return records;
}

// Entry i carries the same time as measurement i of make_records, but its packet comes from
// PacketMix, so the two need not show the same value. The journal steps rely on both caches having
// the same length.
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
    // The median below takes an element of this vector, so repeats must be at least 1. With 4 runs
    // it takes index 2, the faster of the two middle speeds.
    std::vector<double> speeds;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        // The writer returns an error text or nothing, so a value here means failure. ok is
        // cleared but not set, which lets one flag gather failures over several calls.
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

// The caches' entries written to a journal in `folder` as one session, in pump-sized batches;
// its id, or 0 when the journal could not be written.
qint64 journal_of(const QString &folder, const MeasurementCache &table, const PackedText &log)
{
    JournalWriter writer;
    if (writer.open(folder))
        return 0;
    qint64 session = 0;
    QObject::connect(&writer, &JournalWriter::session_begun, [&](qint64 id) { session = id; });
    writer.begin_session({});
    QString buffer;
    // 10000 entries go out as batches of 4096, 4096 and 1808. The log is read at the table's
    // positions, so it must hold at least as many entries.
    for (std::size_t i = 0; i < table.size(); i += 4096) {
        JournalBatch batch;
        for (std::size_t k = i; k < std::min(table.size(), i + 4096); ++k) {
            batch.add_console(log.at(qsizetype(k)));
            const MeasurementView r = table.view(k, buffer);
            batch.add_measurement(r.timestamp, r.value, r.unit);
        }
        writer.append(std::move(batch));
    }
    writer.end_session(true);
    writer.flush(std::chrono::minutes(5));
    QElapsedTimer waited;
    // Events are processed here so that the session id can arrive, for about ten seconds at most.
    // If it does not, the caller gets 0 and takes the journal as failed.
    waited.start();
    while (session == 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    writer.shut_down();
    return session;
}

// Caches whose entries are all dropped and read back from the journal's session, the way the
// program reads a long run's older lines.
struct JournalCaches
{
    MeasurementCache table;
    PackedText log;
};

void read_back_from(const JournalStore &store, qint64 session, JournalCaches &caches,
                    const MeasurementCache &table, const PackedText &log)
{
    QString buffer;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const MeasurementView r = table.view(i, buffer);
        caches.table.append(r.timestamp, r.value, r.unit);
        caches.log.append(log.at(qsizetype(i)));
    }
    // The readers keep a reference to the store, so it must outlive the caches; run_export
    // declares the caches in an inner block, after the store. The session id is copied.
    caches.table.set_reader([&store, session](std::size_t first, std::size_t count,
                                              MeasurementCache &into) -> std::optional<QString> {
        const auto rows = store.visit_measurements(
            session, qint64(first), qint64(count), [&into](const JournalMeasurementRow &row) {
                into.append(row.timestamp, row.value, row.unit);
            });
        // An empty result tells the cache that the read went well, the reverse of rows, which
        // tests false on failure.
        return rows ? std::nullopt : std::optional<QString>(store.error());
    });
    caches.log.set_reader([&store, session](std::size_t first, std::size_t count,
                                            PackedText &into) -> std::optional<QString> {
        const auto rows =
            store.visit_console(session, qint64(first), qint64(count),
                                [&into](const JournalConsoleRow &row) { into.append(row.text); });
        return rows ? std::nullopt : std::optional<QString>(store.error());
    });
    // Dropped last, when both caches are filled and their readers are in place. run_export checks
    // afterwards how many entries really left memory.
    caches.table.drop_before(caches.table.size());
    caches.log.drop_before(caches.log.size());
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

    const qint64 session = journal_of(dir.path(), table, log);
    JournalOpenResult opened;
    const std::unique_ptr<JournalStore> store = JournalStore::open(dir.path(), &opened);
    if (session == 0 || !store) {
        figures.ok = false;
    } else {
        JournalCaches caches;
        read_back_from(*store, session, caches, table, log);
        // These runs overwrite the earlier files and their byte counts, so the sizes reported come
        // from the journal round when there is one.
        figures.csv_from_journal_mb_per_s =
            median_speed(csv, repeats, figures.csv_bytes, figures.ok, [&] {
                return write_measurement_file(csv, SaveMode::Overwrite, MeasurementFormat::Csv,
                                              caches.table);
            });
        figures.txt_from_journal_mb_per_s =
            median_speed(txt, repeats, figures.txt_bytes, figures.ok, [&] {
                return write_measurement_file(txt, SaveMode::Overwrite, MeasurementFormat::Txt,
                                              caches.table);
            });
        figures.log_from_journal_mb_per_s =
            median_speed(log_path, repeats, figures.log_bytes, figures.ok, [&] {
                return write_log_file(log_path, SaveMode::Overwrite, caches.log,
                                      native_log_line_ends());
            });
        // Most of each cache was out of memory.
        if (caches.table.dropped() < table.size() / 2 || caches.log.dropped() < log.size() / 2)
            figures.ok = false;
    }
    // The encoders here work on the caches in memory, so they are timed even when the journal
    // could not be used.
    figures.csv_encode_mb_per_s =
        median_encode_speed(repeats, [&] { return encode_csv(table, true); });
    figures.txt_encode_mb_per_s =
        median_encode_speed(repeats, [&] { return encode_txt(table, true); });
    figures.log_encode_mb_per_s =
        median_encode_speed(repeats, [&] { return encode_log(log, native_log_line_ends()); });
    return figures;
}
