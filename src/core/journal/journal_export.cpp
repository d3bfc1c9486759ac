/*
 * Streams a stored session into a file without holding the whole session in memory. The file
 * writer calls back with a `write` function, the store hands over one decoded block at a time, and
 * each block is repacked into the cache type the encoders take, encoded and written. The chunk is
 * reused from block to block, so memory follows the block size and not the session's length.
 */
#include "core/journal/journal_export.h"

#include "core/journal/journal_store.h"

#include <QCoreApplication>

namespace {

QString stopped_text()
{
    return QCoreApplication::translate("Journal", "the export was stopped");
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
            // Set only when the progress callback stops the export; a failed write ends the loop
            // with this still empty, and a read error is returned straight from the store.
            std::optional<QString> outcome;
            // The rows go from the decoded block to the writer's cache without copies of their own.
            const auto take = [&](const JournalBatch &block) {
                if (block.empty())
                    return true;
                chunk.clear();
                for (const JournalMeasurementRow &m : block.measurements())
                    chunk.append(m.timestamp, m.value, m.unit);
                // Only the first non-empty block can carry the header: blocks of 500 and 300 rows
                // go out as header plus 500 rows, then 300 rows alone.
                if (!write(encode_measurements(format, chunk, header)))
                    return false;
                header = false;
                done += qint64(chunk.size());
                if (progress && !progress(done)) {
                    outcome = stopped_text();
                    return false;
                }
                return true;
            };
            // A false from `take` still makes for_each_block return true, so false here means a
            // read or decode failure and error() holds its reason.
            if (!store.for_each_block(session, JournalBatch::Kind::Measurement, take))
                return store.error();
            // The header goes out even for an empty session, as it does for an empty cache.
            if (header && !outcome)
                write(encode_measurements(format, chunk, header));
            return outcome;
        });
}

std::optional<QString> export_session_log(const JournalStore &store, qint64 session,
                                          const QString &path, SaveMode mode, LogLineEnds line_ends,
                                          const JournalExportProgress &progress)
{
    // The header flag is ignored because a log has none, so an empty session writes no bytes here.
    return write_log_file_streamed(
        path, mode, [&](bool, const ExportWrite &write) -> std::optional<QString> {
            PackedText chunk;
            qint64 done = 0;
            std::optional<QString> outcome;
            const auto take = [&](const JournalBatch &block) {
                if (block.empty())
                    return true;
                chunk.clear();
                for (const JournalConsoleRow &e : block.console())
                    chunk.append(e.text);
                if (!write(encode_log(chunk, line_ends)))
                    return false;
                done += qint64(chunk.size());
                if (progress && !progress(done)) {
                    outcome = stopped_text();
                    return false;
                }
                return true;
            };
            if (!store.for_each_block(session, JournalBatch::Kind::Console, take))
                return store.error();
            return outcome;
        });
}
