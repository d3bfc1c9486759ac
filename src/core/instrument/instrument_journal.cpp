/*
 * Carries one instrument's received lines to the journal writer and lets the caches shed what has
 * reached the disk. Lines gather in batch_ through take_lines, go to the writer in send_batch, and
 * are reported back by commit signals that advance map_ and trim the caches; readers installed in
 * the session fetch trimmed entries through map_ and store_. The batch is sent before a session is
 * ended, cleared or marked saved, so that its lines reach the writer ahead of that mark. While
 * writer_ is null, nothing is batched or sent.
 */
#include "core/instrument/instrument_journal.h"

#include "core/journal/journal_store.h"
#include "core/journal/journal_writer.h"
#include "core/lines/session.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <utility>

using Kind = JournalBatch::Kind;

InstrumentJournal::InstrumentJournal(Session &session, QObject *parent)
    : QObject(parent), session_(session)
{}

void InstrumentJournal::attach(const JournalStore &store, JournalWriter &writer)
{
    // Both are borrowed, not owned. The readers use store_ whenever the session calls them, even
    // after turn_off.
    store_ = &store;
    writer_ = &writer;
    connect(&writer, &JournalWriter::session_begun, this, [this](qint64 id) {
        session_id_ = id;
        map_.session_begun(id);
    });
    connect(&writer, &JournalWriter::committed, this, &InstrumentJournal::committed);
    read_back();
}

void InstrumentJournal::turn_off()
{
    // store_ and map_ stay as they are, since the readers still need them. A later commit signal
    // can still update the map, but drop_committed then returns early.
    writer_ = nullptr;
    batch_.clear();
}

void InstrumentJournal::begin_session(JournalSessionStart start)
{
    if (!writing())
        return;
    start.continues_previous = true;
    writer_->begin_session(std::move(start));
    map_.begin_session();
    in_session_ = true;
    // Sends lines that waited since an earlier connection. It has to come last: send_batch needs
    // in_session_, and the map needs the new slot to tie those lines to.
    send_batch();
}

void InstrumentJournal::end_session()
{
    if (!writing() || !in_session_)
        return;
    send_batch();
    writer_->end_session(true);
    in_session_ = false;
    session_id_ = 0;
}

void InstrumentJournal::cleared(std::optional<JournalSessionStart> next)
{
    // Done with the journal off too, because the map has to match the emptied caches and expect
    // index 0 next.
    map_.clear();
    if (!writing())
        return;
    // The cleared lines were shown: the session keeps them, marked cleared.
    send_batch();
    // With no session open, send_batch leaves the waiting lines in place. Sent later, they would
    // take the first rows of the next session and shift every row the map counts there.
    batch_.clear();
    const bool goes_on = next.has_value();
    writer_->mark_cleared(std::move(next));
    if (goes_on)
        map_.begin_session();
    else
        in_session_ = false;
}

void InstrumentJournal::saved(JournalSaved what)
{
    if (!writing())
        return;
    send_batch();
    writer_->mark_saved(what);
}

void InstrumentJournal::send_batch()
{
    if (!writing() || !in_session_ || batch_.empty())
        return;
    JournalBatch next = writer_->spare_batch(batch_);
    // The batch is swapped for the spare in one step, so the next tick starts on `next`;
    // batch_sent then assigns the pending entries to the map's newest session.
    writer_->append(std::exchange(batch_, std::move(next)));
    map_.batch_sent();
}

void InstrumentJournal::take_lines(const LineSpan &span)
{
    if (!writing() || span.restored)
        return;
    // The span's lines are the caches' newest entries.
    std::size_t records = 0;
    for (const ReceivedLine &line : span.lines)
        records += line.record ? 1 : 0;
    // Works back from the cache ends to the span's first entries. With 10 console entries, 7
    // measurements and a span of 3 lines holding 2 records, the indexes are 7 to 9 and 5 to 6.
    std::size_t console_index = std::size_t(session_.debug_log_cache().size()) - span.lines.size();
    std::size_t record_index = session_.data_cache().size() - records;
    for (const ReceivedLine &line : span.lines) {
        batch_.add_console(line.console, line.undecodable);
        map_.batched(Kind::Console, console_index++);
        if (const std::optional<MeasurementRecord> &r = line.record) {
            batch_.add_measurement(r->timestamp, r->value, r->unit, line.epoch_ms);
            map_.batched(Kind::Measurement, record_index++);
        }
    }
}

void InstrumentJournal::restored(qint64 session, qint64 console, qint64 measurements)
{
    map_.restored(session, console, measurements);
}

void InstrumentJournal::continue_session(qint64 session)
{
    if (writing())
        writer_->continue_session(session);
}

void InstrumentJournal::committed(const JournalCommit &commit)
{
    // The map comes first, because drop_committed takes its limits from the counts updated here.
    map_.committed(commit);
    drop_committed();
}

// Only what is on disk leaves memory, and only while the journal is written: once it is off,
// what is in memory stays there (what was dropped before is still read from the file).
void InstrumentJournal::drop_committed()
{
    if (!writing())
        return;
    const auto limit = [this](Kind kind, std::size_t size) {
        const std::size_t committed = map_.committed_end(kind);
        // Tested before subtracting, as the sizes are unsigned. With a window of 1,000,000 and
        // 1,200,000 entries, 200,000 lie beyond it; if only 150,000 are committed, the limit is
        // 150,000.
        const std::size_t beyond_window = size > window_ ? size - window_ : 0;
        return std::min(committed, beyond_window);
    };
    session_.drop_before(limit(Kind::Console, std::size_t(session_.debug_log_cache().size())),
                         limit(Kind::Measurement, session_.data_cache().size()));
}

std::vector<qint64> InstrumentJournal::sessions_read_back() const
{
    return map_.sessions_holding(std::size_t(session_.debug_log_cache().dropped()),
                                 session_.data_cache().dropped());
}

bool InstrumentJournal::flush()
{
    // Does not send batch_ itself, so send_batch has to run first if the current lines must be
    // included.
    return !writing() || writer_->flush(std::chrono::minutes(1));
}

void InstrumentJournal::read_back()
{
    const auto missing = [](std::size_t first, std::size_t count) {
        return QCoreApplication::translate("Journal", "the journal does not hold lines %1 to %2")
            .arg(first + 1)
            .arg(first + count);
    };
    // Returns nullopt on success, otherwise the error text. Rows are appended as they are visited,
    // so `into` may already hold part of the range when an error comes back.
    auto console = [this, missing](std::size_t first, std::size_t count,
                                   PackedText &into) -> std::optional<QString> {
        const auto pieces = map_.locate(Kind::Console, first, count);
        if (!pieces)
            return missing(first, count);
        for (const JournalCacheMap::Piece &piece : *pieces) {
            const std::optional<qint64> rows = store_->visit_console(
                piece.session, piece.row, qint64(piece.count),
                [&into](const JournalConsoleRow &row) { into.append(row.text); });
            if (!rows)
                return store_->error();
            // Fewer rows than the map promised would put later entries at wrong indexes, so a
            // short read fails the whole request.
            if (std::size_t(*rows) != piece.count)
                return missing(first, count);
        }
        return std::nullopt;
    };
    auto measurements = [this, missing](std::size_t first, std::size_t count,
                                        MeasurementCache &into) -> std::optional<QString> {
        const auto pieces = map_.locate(Kind::Measurement, first, count);
        if (!pieces)
            return missing(first, count);
        for (const JournalCacheMap::Piece &piece : *pieces) {
            const std::optional<qint64> rows =
                store_->visit_measurements(piece.session, piece.row, qint64(piece.count),
                                           [&into](const JournalMeasurementRow &row) {
                                               into.append(row.timestamp, row.value, row.unit);
                                           });
            if (!rows)
                return store_->error();
            if (std::size_t(*rows) != piece.count)
                return missing(first, count);
        }
        return std::nullopt;
    };
    session_.set_readers(std::move(console), std::move(measurements));
}
