/*
 * Times the journal writer on made-up readings, then times exports from the journal it wrote.
 * run_journal builds the batches first, hands them to the writer, flushes, and waits in an event
 * loop for the commit reports that tell how many lines were stored. The writer is shut down before
 * the files are measured and before measure_exports opens the folder as a store. The exports run
 * only if the writing went well.
 */
#include "bench_journal.h"

#include "core/journal/journal_export.h"
#include "core/journal/journal_store.h"
#include "core/journal/journal_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr qint64 TICK_LINES = 3000;

JournalBatch tick(qint64 first, qint64 count)
{
    JournalBatch batch;
    for (qint64 n = first; n < first + count; ++n) {
        const QString value = QString::number(double(n % 100000) / 100.0, 'f', 2);
        const QString stamp = QStringLiteral("10:%1:%2.%3")
                                  .arg(n / 60000 % 60, 2, 10, QLatin1Char('0'))
                                  .arg(n / 1000 % 60, 2, 10, QLatin1Char('0'))
                                  .arg(n % 1000, 3, 10, QLatin1Char('0'));
        batch.add_console(QStringLiteral("[%1] RAW \u2192 +  %2 g\n").arg(stamp, value));
        batch.add_measurement(QStringLiteral("2025-08-15 ") + stamp, value, QStringLiteral("g"));
    }
    return batch;
}

// Megabytes of file per second for one export, and the file's size; 0 when it failed.
template <typename Export> double export_rate(const QString &path, qint64 &bytes, Export run)
{
    QElapsedTimer clock;
    clock.start();
    const std::optional<QString> error = run(path);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // A failed export leaves bytes as it was and yields 0, which measure_exports takes as failure.
    if (error) {
        std::fprintf(stderr, "journal export: %s\n", qPrintable(*error));
        return 0;
    }
    bytes = QFileInfo(path).size();
    return double(bytes) / 1e6 / seconds;
}

void measure_exports(const QString &folder, JournalFigures &f)
{
    JournalOpenResult opened;
    const std::unique_ptr<JournalStore> store = JournalStore::open(folder, &opened);
    const auto sessions = store ? store->list_sessions() : std::nullopt;
    if (!sessions || sessions->empty()) {
        f.ok = false;
        return;
    }
    // run_journal begins a single session in a new folder, so the first one listed is the one it
    // wrote.
    const qint64 session = sessions->front().id;
    QTemporaryDir out;
    f.export_csv_mb_per_s = export_rate(
        out.filePath(QStringLiteral("m.csv")), f.export_csv_bytes, [&](const QString &p) {
            return export_session_measurements(*store, session, p, SaveMode::Overwrite,
                                               MeasurementFormat::Csv);
        });
    f.export_txt_mb_per_s = export_rate(
        out.filePath(QStringLiteral("m.txt")), f.export_txt_bytes, [&](const QString &p) {
            return export_session_measurements(*store, session, p, SaveMode::Overwrite,
                                               MeasurementFormat::Txt);
        });
    f.export_log_mb_per_s = export_rate(
        out.filePath(QStringLiteral("c.log")), f.export_log_bytes, [&](const QString &p) {
            return export_session_log(*store, session, p, SaveMode::Overwrite, LogLineEnds::Lf);
        });
    f.ok =
        f.ok && f.export_csv_mb_per_s > 0 && f.export_txt_mb_per_s > 0 && f.export_log_mb_per_s > 0;
}

double percentile(std::vector<qint64> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Takes the value at index p times the count, rounded down: 50 values at 0.99 give 49.5, so
    // index 49, the last. The cap keeps a p of 1 inside the vector.
    return double(values[std::min(values.size() - 1, std::size_t(p * double(values.size())))]);
}

} // namespace

JournalFigures run_journal(qint64 lines)
{
    JournalFigures f;
    f.lines = lines;
    QTemporaryDir dir;
    std::vector<qint64> commit_us;
    qint64 committed = 0;
    QElapsedTimer clock;
    qint64 handoff_ns = 0;
    {
        JournalWriter writer;
        // quit has no effect on a loop that is not running, so this one is entered below only
        // while the count is still short; otherwise it could wait for a report that has already
        // come.
        QEventLoop until_done;
        QObject::connect(&writer, &JournalWriter::committed, [&](const JournalCommit &c) {
            commit_us.push_back(c.commit_us);
            // console_count is taken as a running total, so it replaces the old count instead of
            // being added.
            committed = c.console_count;
            if (committed >= lines)
                until_done.quit();
        });
        // Without this, a writer that fails would leave the loop waiting for commits that do not
        // come.
        QObject::connect(&writer, &JournalWriter::failed, &until_done, &QEventLoop::quit);
        if (writer.open(dir.path())) {
            f.ok = false;
            return f;
        }
        writer.begin_session({QDateTime::currentDateTime(), QStringLiteral("bench"), {}, false});
        // The batches are built beforehand: only the writer's work is timed.
        std::vector<JournalBatch> batches;
        // 7000 lines make batches of 3000, 3000 and 1000.
        for (qint64 first = 0; first < lines; first += TICK_LINES)
            batches.push_back(tick(first, std::min(TICK_LINES, lines - first)));
        clock.start();
        for (JournalBatch &batch : batches) {
            // The hand-off is what the calling thread pays for a batch; the outer clock also
            // covers the writer's work up to the end of the flush.
            QElapsedTimer handoff;
            handoff.start();
            writer.append(std::move(batch));
            handoff_ns += handoff.nsecsElapsed();
        }
        // Commits at once when the last batch is written rather than at the next deadline;
        // waits without polling, so the writer's thread has the machine to itself.
        const bool flushed = writer.flush(std::chrono::minutes(5));
        // Taken before waiting for the reports, so that wait is not timed.
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        // The commits' reports reach this thread through its event loop.
        if (committed < lines && writer.is_on())
            until_done.exec();
        f.ok = flushed && committed == lines;
        f.lines_per_second = double(lines) / seconds;
        f.rows_per_second = 2.0 * double(lines) / seconds;
        writer.end_session(true);
        writer.shut_down();
    }
    qint64 bytes = 0;
    for (const QFileInfo &file : QDir(dir.path()).entryInfoList(QDir::Files))
        bytes += file.size();
    // lines divides the totals here, so it must be above 0.
    f.bytes_per_line = double(bytes) / double(lines);
    f.commit_median_ms = percentile(commit_us, 0.5) / 1000.0;
    f.commit_p99_ms = percentile(commit_us, 0.99) / 1000.0;
    f.handoff_us_per_line = double(handoff_ns) / 1000.0 / double(lines);
    if (f.ok)
        measure_exports(dir.path(), f);
    return f;
}
