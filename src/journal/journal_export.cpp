/*
 * Copies one stored session into a file chunk by chunk, so a long session need not be in memory
 * whole. Each export gives a streamed file writer a callback that reads rows from the store,
 * encodes them and passes them to write. Both walk the session by row count, which works because
 * idx starts at 0 in each session and has no gaps.
 */
#include "journal/journal_export.h"

#include "journal/journal_store.h"

namespace {

// Large enough that the per-chunk query costs nothing, small enough to keep memory flat.
constexpr qint64 CHUNK_ROWS = 16384;

QString stopped_text()
{
    return QStringLiteral("the export was stopped");
}

} // namespace

std::optional<QString> export_session_measurements(const JournalStore &store, qint64 session,
                                                   const QString &path, SaveMode mode,
                                                   MeasurementFormat format,
                                                   const JournalExportProgress &progress)
{
    return write_measurement_file_streamed(
        path, mode, [&](bool with_header, const ExportWrite &write) -> std::optional<QString> {
            MeasurementCache chunk;
            qint64 done = 0;
            bool header = with_header;
            for (;;) {
                // The count of rows done is also the next idx to read: 40000 rows come as 16384,
                // 16384 and 7232.
                const auto rows = store.read_measurements(session, done, CHUNK_ROWS);
                if (!rows)
                    return store.error();
                // The header goes out even for an empty session, as it does for an empty cache.
                if (rows->empty() && !header)
                    return std::nullopt;
                chunk.clear();
                for (const JournalMeasurement &m : *rows)
                    chunk.append(m.timestamp, m.value, m.unit);
                // A refused write ends the loop without a text; only failed reads and stops are
                // worded here.
                if (!write(encode_measurements(format, chunk, header)))
                    return std::nullopt;
                // Later chunks must not repeat the header in the middle of the data.
                header = false;
                done += qint64(rows->size());
                if (progress && !progress(done))
                    return stopped_text();
                if (qint64(rows->size()) < CHUNK_ROWS)
                    return std::nullopt;
            }
        });
}

std::optional<QString> export_session_log(const JournalStore &store, qint64 session,
                                          const QString &path, SaveMode mode, LogLineEnds line_ends,
                                          const JournalExportProgress &progress)
{
    return write_log_file_streamed(
        path, mode, [&](bool, const ExportWrite &write) -> std::optional<QString> {
            PackedText chunk;
            qint64 done = 0;
            for (;;) {
                const auto rows = store.read_console(session, done, CHUNK_ROWS);
                if (!rows)
                    return store.error();
                chunk.clear();
                for (const JournalConsoleEntry &e : *rows)
                    chunk.append(e.text);
                if (!write(encode_log(chunk, line_ends)))
                    return std::nullopt;
                done += qint64(rows->size());
                if (progress && !progress(done))
                    return stopped_text();
                // With exactly 16384 rows the first chunk is full, so a second, empty one is read
                // and encoded before the loop ends.
                if (qint64(rows->size()) < CHUNK_ROWS)
                    return std::nullopt;
            }
        });
}
