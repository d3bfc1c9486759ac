/*
 * Reads, prunes and tracks the sessions kept in the journal database. Sessions are rows, while
 * their lines sit in encoded blocks that carry a sequence number and a running index for each
 * kind; reads pick blocks by those numbers in SQL, decode them and trim the rows in memory.
 * JournalCursor walks both kinds in their common order, and the progress table remembers how far a
 * named consumer got. Deleting commits first and shrinks the file afterwards in small steps.
 * Failures leave their reason in the object's `error_`, except while shrinking, which is best
 * effort.
 */
#include "core/journal/journal_store.h"

#include "core/journal/journal_block.h"
#include "core/journal/journal_live_lock.h"
#include "core/journal/journal_sqlite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace {

// session_from reads these by position, 0 for id up to 13 for bytes, so a column added, dropped or
// moved here needs the same change there.
const char SESSION_COLUMNS[] =
    "id, started_ms, last_commit_ms, ended_ms, clean_end, cleared, saved_measurements, "
    "saved_console, previous_session, port, settings, console_count, measurement_count, bytes";

JournalSessionInfo session_from(const QSqlQuery &q)
{
    JournalSessionInfo s;
    s.id = q.value(0).toLongLong();
    s.started_ms = q.value(1).toLongLong();
    s.last_commit_ms = q.value(2).toLongLong();
    s.ended_ms = q.value(3).toLongLong();
    s.clean_end = q.value(4).toLongLong() != 0;
    s.cleared = q.value(5).toLongLong() != 0;
    s.saved_measurements = q.value(6).toLongLong();
    s.saved_console = q.value(7).toLongLong();
    s.previous_session = q.value(8).toLongLong();
    s.port = q.value(9).toString();
    s.settings = q.value(10).toString();
    s.console_count = q.value(11).toLongLong();
    s.measurement_count = q.value(12).toLongLong();
    s.bytes = q.value(13).toLongLong();
    return s;
}

QString reason_of(const QSqlError &error)
{
    // The driver's wrapper text is used only when the database itself gave no reason.
    return (error.databaseText().isEmpty() ? error.text() : error.databaseText()).trimmed();
}

// Runs a prepared statement with positional values; the error text goes to `error`.
bool run(QSqlQuery &q, const QString &sql, const QVariantList &values, QString &error)
{
    // Set before the query runs, so rows are not cached for going back; callers can only walk
    // forward with next().
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        error = reason_of(q.lastError());
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) {
        error = reason_of(q.lastError());
        return false;
    }
    return true;
}

// A step of a row loop that stopped on an error rather than at the end.
bool stopped_on_error(const QSqlQuery &q, QString &error)
{
    // next() returns false both at the end and on an error, so a loop that skips this check would
    // pass off a partial result as complete.
    if (q.lastError().type() == QSqlError::NoError)
        return false;
    error = reason_of(q.lastError());
    return true;
}

} // namespace

std::unique_ptr<JournalStore> JournalStore::open(const QString &folder, JournalOpenResult *result)
{
    JournalOpenResult opened = open_journal(folder);
    std::unique_ptr<JournalStore> store;
    // The connection moves into the store, so `result` afterwards carries only the error and the
    // moved-aside path.
    if (opened.connection)
        store.reset(new JournalStore(std::move(opened.connection)));
    if (result)
        *result = std::move(opened);
    return store;
}

std::optional<std::vector<JournalSessionInfo>> JournalStore::list_sessions() const
{
    QSqlQuery q(database());
    if (!run(q,
             QStringLiteral("SELECT %1 FROM sessions ORDER BY id DESC")
                 .arg(QLatin1StringView(SESSION_COLUMNS)),
             {}, error_))
        return std::nullopt;
    std::vector<JournalSessionInfo> sessions;
    while (q.next())
        sessions.push_back(session_from(q));
    if (stopped_on_error(q, error_))
        return std::nullopt;
    return sessions;
}

// Empty both when the query fails and when no such id exists; only the first case sets `error_`
// here.
std::optional<JournalSessionInfo> JournalStore::session(qint64 id) const
{
    QSqlQuery q(database());
    if (!run(q,
             QStringLiteral("SELECT %1 FROM sessions WHERE id = ?")
                 .arg(QLatin1StringView(SESSION_COLUMNS)),
             {id}, error_) ||
        !q.next())
        return std::nullopt;
    return session_from(q);
}

std::optional<JournalSessionInfo> JournalStore::last_unclean_session(qint64 except) const
{
    // Candidates come newest first and must hold at least one line, so a session that ended badly
    // before receiving anything is not offered.
    QSqlQuery q(database());
    if (!run(q,
             QStringLiteral("SELECT %1 FROM sessions WHERE clean_end = 0 AND cleared = 0 AND "
                            "(console_count > 0 OR measurement_count > 0) AND id != ? "
                            "ORDER BY id DESC")
                 .arg(QLatin1StringView(SESSION_COLUMNS)),
             {except}, error_))
        return std::nullopt;
    // Sessions another running instance is writing are not over; skip past them.
    while (q.next()) {
        JournalSessionInfo s = session_from(q);
        if (!journal_session_is_live(path(), s.id))
            return s;
    }
    return std::nullopt;
}

std::optional<std::vector<JournalSessionInfo>> JournalStore::chain_ending_at(qint64 session) const
{
    std::vector<JournalSessionInfo> chain;
    // Ids only ever grow along a chain, which also ends any loop a damaged file could hold.
    for (qint64 id = session; id != 0 && (chain.empty() || id < chain.back().id);) {
        std::optional<JournalSessionInfo> s = this->session(id);
        if (!s)
            break;
        id = s->previous_session;
        chain.push_back(std::move(*s));
    }
    if (chain.empty())
        return std::nullopt;
    // The walk went from newest to oldest. Session 9 continuing 7, which continued 4, is collected
    // as 9, 7, 4 and returned as 4, 7, 9. A predecessor that cannot be read, such as one already
    // removed, ends the chain early without failing it.
    std::reverse(chain.begin(), chain.end());
    return chain;
}

namespace {

// The blocks of a session that hold entries [first, first + count) of one kind, decoded in
// order, and the index of the first block's first entry of that kind. A block holds at most
// MAX_LINES lines, so one that reaches `first` starts after first - MAX_LINES: the index range
// stays narrow however long the session.
struct BlockRange
{
    // Index, among the session's rows of the requested kind, of the first such row in `batch`;
    // callers subtract it to turn a session index into a batch index.
    qint64 start = 0;
    JournalBatch batch;
};

// Were MAX_LINES 1000, a request for rows 5000 to 5099 would look only at blocks with an index
// from 4001 to 5099. One starting at 4600 with 500 rows ends at 5100 and is kept; one starting at
// 4100 with 900 rows ends at 5000, just short of the request, and is dropped. Raising the size of
// written blocks without raising MAX_LINES would make the lower bound miss blocks.
std::optional<BlockRange> read_blocks(const QSqlDatabase &db, qint64 session, bool console,
                                      qint64 first, qint64 count, QString &error,
                                      bool one_kind = false)
{
    const QString column = console ? QStringLiteral("console") : QStringLiteral("measurement");
    QSqlQuery q(db);
    if (!run(q,
             QStringLiteral("SELECT %1_idx, data FROM blocks WHERE session = ? AND %1_idx > ? "
                            "AND %1_idx < ? AND %1_count > 0 AND %1_idx + %1_count > ? ORDER BY "
                            "%1_idx")
                 .arg(column),
             {session, first - JournalBlockEncoder::MAX_LINES, first + count, first}, error))
        return std::nullopt;
    // With no matching block `start` stays at `first` and the batch is empty, which the callers
    // turn into zero rows and not an error.
    BlockRange range{first, {}};
    bool first_block = true;
    while (q.next()) {
        if (std::exchange(first_block, false))
            range.start = q.value(0).toLongLong();
        const QByteArray data = q.value(1).toByteArray();
        // Decoding adds to the same batch, so consecutive blocks form one run of rows counted from
        // `start`. With `one_kind` the other kind's lines are left out.
        const bool decoded = one_kind
                                 ? decode_journal_block(data, range.batch,
                                                        console ? JournalBatch::Kind::Console
                                                                : JournalBatch::Kind::Measurement)
                                 : decode_journal_block(data, range.batch);
        if (!decoded) {
            error = QCoreApplication::translate("Journal", "a block of session %1 is damaged")
                        .arg(session);
            return std::nullopt;
        }
    }
    if (stopped_on_error(q, error))
        return std::nullopt;
    return range;
}

// Hands rows [first, first + count) of the decoded blocks to `take`, as views; how many it took.
template <typename Rows, typename Take>
qint64 visit_rows(const Rows &all, qint64 start, qint64 first, qint64 count, const Take &take)
{
    // Blocks rarely begin at the requested row. With start 4600, 500 decoded rows, first 5000 and
    // count 100, skip is 400 and n is 100. A request reaching past the end gets the rows there
    // are, and a negative count gets none.
    const qint64 skip = std::clamp<qint64>(first - start, 0, qint64(all.size()));
    const qint64 n = std::clamp<qint64>(count, 0, qint64(all.size()) - skip);
    for (qint64 i = skip; i < skip + n; ++i)
        take(all[std::size_t(i)]);
    return n;
}

template <typename Owned, typename Rows>
std::vector<Owned> rows_from(const Rows &all, qint64 start, qint64 first, qint64 count)
{
    // Same trimming as visit_rows, but each row is turned into an owned copy, because the batch
    // behind the views is gone once the caller returns.
    const qint64 skip = std::clamp<qint64>(first - start, 0, qint64(all.size()));
    const qint64 take = std::clamp<qint64>(count, 0, qint64(all.size()) - skip);
    std::vector<Owned> rows;
    rows.reserve(std::size_t(take));
    for (qint64 i = skip; i < skip + take; ++i)
        rows.push_back(all[std::size_t(i)].owned());
    return rows;
}

} // namespace

// Turns a position in the common order into one position per kind. The last block starting before
// `seq` already stores the totals ahead of it, so only that block has to be decoded, however long
// the session is.
std::optional<JournalStore::KindCounts> JournalStore::counts_before(qint64 session,
                                                                    qint64 seq) const
{
    QSqlQuery q(database());
    if (!run(q,
             QStringLiteral("SELECT seq, console_idx, measurement_idx, data FROM blocks WHERE "
                            "session = ? AND seq < ? ORDER BY seq DESC LIMIT 1"),
             {session, seq}, error_))
        return std::nullopt;
    // No earlier block means nothing precedes `seq`, so both counts are zero; only a query error
    // gives an empty result.
    if (!q.next())
        return stopped_on_error(q, error_) ? std::nullopt : std::optional(KindCounts{});
    KindCounts counts{q.value(1).toLongLong(), q.value(2).toLongLong()};
    JournalBatch block;
    if (!decode_journal_block(q.value(3).toByteArray(), block)) {
        error_ =
            QCoreApplication::translate("Journal", "a block of session %1 is damaged").arg(session);
        return std::nullopt;
    }
    // A block at seq 100 with console_idx 60 and measurement_idx 40, asked for seq 103, has 3
    // lines to count; if they are console, measurement, console, the result is 62 and 41. The
    // minimum covers a `seq` beyond the block's end, where the whole block counts.
    const qint64 before = std::min<qint64>(seq - q.value(0).toLongLong(), qint64(block.size()));
    for (qint64 i = 0; i < before; ++i)
        ++(block.order()[std::size_t(i)] == JournalBatch::Kind::Console ? counts.console
                                                                        : counts.measurements);
    return counts;
}

std::optional<std::vector<JournalConsoleEntry>>
JournalStore::read_console(qint64 session, qint64 first, qint64 count) const
{
    const std::optional<BlockRange> range =
        read_blocks(database(), session, true, first, count, error_);
    if (!range)
        return std::nullopt;
    return rows_from<JournalConsoleEntry>(range->batch.console(), range->start, first, count);
}

std::optional<std::vector<JournalMeasurement>>
JournalStore::read_measurements(qint64 session, qint64 first, qint64 count) const
{
    const std::optional<BlockRange> range =
        read_blocks(database(), session, false, first, count, error_);
    if (!range)
        return std::nullopt;
    return rows_from<JournalMeasurement>(range->batch.measurements(), range->start, first, count);
}

std::optional<qint64>
JournalStore::visit_console(qint64 session, qint64 first, qint64 count,
                            const std::function<void(const JournalConsoleRow &)> &take) const
{
    const std::optional<BlockRange> range =
        read_blocks(database(), session, true, first, count, error_, true);
    if (!range)
        return std::nullopt;
    // The views point into `range`, which dies on return, so `take` must copy whatever it wants to
    // keep.
    return visit_rows(range->batch.console(), range->start, first, count, take);
}

std::optional<qint64> JournalStore::visit_measurements(
    qint64 session, qint64 first, qint64 count,
    const std::function<void(const JournalMeasurementRow &)> &take) const
{
    const std::optional<BlockRange> range =
        read_blocks(database(), session, false, first, count, error_, true);
    if (!range)
        return std::nullopt;
    // As with the console rows, the views last only as long as this call.
    return visit_rows(range->batch.measurements(), range->start, first, count, take);
}

// True means the session was read to its end or `take` chose to stop; false means a failed query
// or a damaged block. A caller that stops early has to remember its own reason.
bool JournalStore::for_each_block(qint64 session, JournalBatch::Kind kind,
                                  const std::function<bool(const JournalBatch &)> &take) const
{
    // Each block holds up to thousands of lines: a few of them are plenty per query. The blocks'
    // counts are not consulted, so that what is read is what the block holds.
    constexpr int BLOCKS_PER_QUERY = 16;
    const QString sql = QStringLiteral("SELECT seq, data FROM blocks WHERE session = ? AND seq > ? "
                                       "ORDER BY seq LIMIT %1")
                            .arg(BLOCKS_PER_QUERY);
    JournalBatch block;
    // Below the lowest sequence number, 0, so that the strict comparison in the query includes the
    // first block.
    qint64 after = -1;
    for (;;) {
        // A new query per page, resumed from the last `seq` seen, keeps one read statement from
        // staying open through a long session and avoids stepping over earlier blocks again.
        QSqlQuery q(database());
        if (!run(q, sql, {session, after}, error_))
            return false;
        int blocks = 0;
        while (q.next()) {
            ++blocks;
            after = q.value(0).toLongLong();
            // Decoding appends, so without this `take` would be given the previous blocks' rows
            // again.
            block.clear();
            if (!decode_journal_block(q.value(1).toByteArray(), block, kind)) {
                error_ = QCoreApplication::translate("Journal", "a block of session %1 is damaged")
                             .arg(session);
                return false;
            }
            if (!take(block))
                return true;
        }
        if (stopped_on_error(q, error_))
            return false;
        // A short page is the last one. 40 blocks are read as 16, 16 and 8; with exactly 32, a
        // third query finds nothing and ends the loop.
        if (blocks < BLOCKS_PER_QUERY)
            return true;
    }
}

bool JournalStore::remove(const JournalSessionInfo &session)
{
    // Both deletes share one transaction, so other connections see the session with its blocks or
    // not at all.
    QSqlDatabase db = database();
    if (!db.transaction()) {
        error_ = reason_of(db.lastError());
        return false;
    }
    // The two tables name the session differently: blocks refer to it by `session`, while its own
    // row has it as `id`.
    for (const char *table : {"blocks", "sessions"}) {
        QSqlQuery q(db);
        const QString key = QLatin1StringView(table) == QLatin1StringView("sessions")
                                ? QStringLiteral("id")
                                : QStringLiteral("session");
        if (!run(q,
                 QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QLatin1StringView(table), key),
                 {session.id}, error_)) {
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        error_ = reason_of(db.lastError());
        return false;
    }
    return true;
}

namespace {

// The first column of the first row of a one-value pragma; -1 on an error.
qint64 pragma_value(sqlite3 *db, const char *sql)
{
    // Stays null when preparing fails, and finalizing null does nothing, so both paths can
    // finalize.
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return -1;
    }
    const qint64 value =
        sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    return value;
}

} // namespace

// Returns the pages freed by a delete to the file system. It runs after the delete has committed
// and reports nothing: stopping early leaves the free pages in the file, where SQLite can reuse
// them.
void JournalStore::give_space_back()
{
    // Each step is a transaction of its own: the writer thread's commit (another connection)
    // waits for one step, not for the whole file. A step of 256 pages moves at most 1 MiB.
    constexpr const char *STEP = "PRAGMA incremental_vacuum(256)";
    // Back-to-back steps could starve the writer, whose busy handler sleeps up to 100 ms between
    // tries: after a while of work, a pause longer than that lets a waiting commit in.
    constexpr qint64 WORK_BEFORE_PAUSE_MS = 250;
    constexpr unsigned long PAUSE_MS = 110;
    sqlite3 *db = journal_sqlite_handle(database());
    if (!db)
        return;
    QElapsedTimer working;
    working.start();
    // An error reads as -1 and so skips the loop, just as an empty free list does.
    for (qint64 free_pages = pragma_value(db, "PRAGMA freelist_count"); free_pages > 0;) {
        // sqlite3_exec steps the pragma to its end; a single step frees a single page.
        if (sqlite3_exec(db, STEP, nullptr, nullptr, nullptr) != SQLITE_OK)
            return;
        const qint64 left = pragma_value(db, "PRAGMA freelist_count");
        // Gives up when the count cannot be read or did not fall, as when the database is not in
        // incremental mode or others free pages just as fast; otherwise the loop might never end.
        // Normally 1000 free pages go to 744, 488, 232 and then 0 in four steps.
        if (left < 0 || left >= free_pages)
            return;
        free_pages = left;
        // No pause follows the final step, since nothing is left that could hold up the writer.
        if (free_pages > 0 && working.elapsed() >= WORK_BEFORE_PAUSE_MS) {
            QThread::msleep(PAUSE_MS);
            working.restart();
        }
    }
    // In WAL mode the file is cut short only when a checkpoint copies the last step back; a
    // passive one waits for nobody and leaves what a reader still needs to the next one.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

bool JournalStore::delete_session(qint64 id)
{
    const std::optional<JournalSessionInfo> s = session(id);
    if (!s) {
        if (error_.isEmpty())
            error_ = QCoreApplication::translate("Journal", "no session %1 in the journal").arg(id);
        return false;
    }
    // The row and its blocks go whether or not the session is still being written; only
    // apply_retention tests for that, so the choice is the caller's.
    if (!remove(*s))
        return false;
    give_space_back();
    return true;
}

// Applies the age and size limits in one pass from the oldest session to the newest, each removal
// being its own transaction. Sessions in `keep` and live ones are taken out before anything is
// counted.
JournalRetentionReport JournalStore::apply_retention(const JournalRetention &limits, qint64 now_ms,
                                                     const std::vector<qint64> &keep)
{
    JournalRetentionReport report;
    std::optional<std::vector<JournalSessionInfo>> listed = list_sessions();
    if (!listed) {
        report.error = error_;
        return report;
    }
    // Oldest first; sessions being written (here or by another instance) are never touched.
    std::vector<JournalSessionInfo> sessions(listed->rbegin(), listed->rend());
    std::erase_if(sessions, [&](const JournalSessionInfo &s) {
        return std::find(keep.begin(), keep.end(), s.id) != keep.end() ||
               journal_session_is_live(path(), s.id);
    });
    // Covers only the sessions that may be removed, so the bytes of kept and live ones do not
    // count towards the size limit.
    qint64 total = 0;
    for (const JournalSessionInfo &s : sessions)
        total += s.bytes;
    // Widened before multiplying: 25 days is already 2,160,000,000 ms, more than a 32-bit int can
    // hold.
    const qint64 age_limit_ms = qint64(limits.max_age_days) * 24 * 3600 * 1000;
    for (const JournalSessionInfo &s : sessions) {
        // Age runs from the latest of the three stamps, so a session that ran for weeks is judged
        // by its last activity and one without an end stamp still has a usable date.
        const qint64 last = std::max({s.started_ms, s.last_commit_ms, s.ended_ms});
        // A limit of zero or fewer days turns removal by age off.
        const bool too_old = limits.max_age_days > 0 && now_ms - last > age_limit_ms;
        // Lines nobody saved go only when they are old; beyond the size limit they stay.
        const bool too_big = total > limits.max_total_bytes && s.saved();
        // With a limit of 100 and sessions of 40 (unsaved), 50 and 30 (both saved), the total is
        // 120: the first stays, the second goes and brings the total to 70, and the third then
        // fits. The total can therefore stay above the limit when unsaved sessions fill it.
        if (!too_old && !too_big)
            continue;
        if (!remove(s)) {
            report.error = error_;
            // Sessions removed before the failure stay removed and stay in the report next to the
            // error.
            break;
        }
        total -= s.bytes;
        report.bytes_removed += s.bytes;
        // A session over both limits is counted under age only.
        ++(too_old ? report.removed_by_age : report.removed_by_size);
    }
    // Done once for the whole pass, and also after a pass cut short by an error, since the earlier
    // removals have freed pages too.
    if (report.removed_by_age + report.removed_by_size > 0)
        give_space_back();
    return report;
}

std::optional<JournalStore::Progress> JournalStore::progress(const QString &consumer) const
{
    QSqlQuery q(database());
    if (!run(q, QStringLiteral("SELECT session, seq FROM progress WHERE consumer = ?"), {consumer},
             error_))
        return std::nullopt;
    // A consumer never seen before gets a default Progress; an empty result is kept for query
    // errors.
    if (!q.next())
        return Progress{};
    return Progress{q.value(0).toLongLong(), q.value(1).toLongLong()};
}

bool JournalStore::set_progress(const QString &consumer, Progress progress)
{
    // One row per consumer, inserted the first time and overwritten from then on. The new position
    // is not compared with the old one, so progress can also be moved back.
    QSqlQuery q(database());
    return run(q,
               QStringLiteral("INSERT INTO progress (consumer, session, seq, updated_ms) "
                              "VALUES (?, ?, ?, ?) ON CONFLICT (consumer) DO UPDATE SET "
                              "session = excluded.session, seq = excluded.seq, "
                              "updated_ms = excluded.updated_ms"),
               {consumer, progress.session, progress.seq, QDateTime::currentMSecsSinceEpoch()},
               error_);
}

// Gathers up to `max_rows` rows, refilling from the database when the decoded ones run out. Rows
// beyond the limit wait in `pending_` for the next call. For a non-zero limit an empty batch means
// the end, while an empty optional means an error.
std::optional<JournalBatch> JournalCursor::next(std::size_t max_rows)
{
    JournalBatch batch;
    while (batch.size() < max_rows) {
        if (at_ == pending_.size()) {
            if (done_)
                break;
            if (!refill())
                return std::nullopt;
            continue;
        }
        // Hands on the decoded rows, keeping each kind's order and the order between them.
        const JournalBatch::Kind kind = pending_.order()[at_++];
        if (skip_ > 0) {
            --skip_;
            // A skipped row must still move its kind's index, or the rows handed on later would be
            // the wrong ones.
            ++(kind == JournalBatch::Kind::Console ? console_at_ : measurement_at_);
            continue;
        }
        if (kind == JournalBatch::Kind::Console)
            batch.add(pending_.console()[console_at_++]);
        else
            batch.add(pending_.measurements()[measurement_at_++]);
    }
    return batch;
}

// A few blocks at a time: each holds up to thousands of lines.
bool JournalCursor::seek()
{
    // Finds the block that contains `first_seq_`, since reading can only start at a block's
    // beginning. With blocks at 0, 60 and 100 and a start at 103, reading begins at 100 and next()
    // drops 3 rows.
    sought_ = true;
    if (first_seq_ <= 0)
        return true;
    QSqlQuery q(store_.database());
    if (!run(q,
             QStringLiteral("SELECT seq FROM blocks WHERE session = ? AND seq <= ? ORDER BY seq "
                            "DESC LIMIT 1"),
             {session_, first_seq_}, error_))
        return false;
    if (q.next()) {
        next_seq_ = q.value(0).toLongLong();
        skip_ = first_seq_ - next_seq_;
    }
    return !stopped_on_error(q, error_);
}

bool JournalCursor::refill()
{
    constexpr int BLOCKS_PER_READ = 4;
    if (!sought_ && !seek())
        return false;
    // Reached only when next() has used up the pending rows; the three indexes point into them and
    // have to go back to zero together with the clearing.
    pending_.clear();
    at_ = console_at_ = measurement_at_ = 0;
    QSqlQuery q(store_.database());
    if (!run(q,
             QStringLiteral("SELECT seq, console_count + measurement_count, data FROM blocks "
                            "WHERE session = ? AND seq >= ? ORDER BY seq LIMIT ?"),
             {session_, next_seq_, BLOCKS_PER_READ}, error_))
        return false;
    int got = 0;
    while (q.next()) {
        // Sequence numbers must join up: a block at 100 with 50 lines has to be followed by one at
        // 150. A gap is reported as damage, so that a consumer never passes over lost lines
        // unnoticed.
        if (q.value(0).toLongLong() != next_seq_ ||
            !decode_journal_block(q.value(2).toByteArray(), pending_)) {
            error_ = QCoreApplication::translate("Journal", "a block of session %1 is damaged")
                         .arg(session_);
            return false;
        }
        next_seq_ += q.value(1).toLongLong();
        ++got;
    }
    if (stopped_on_error(q, error_))
        return false;
    // Fewer blocks than asked for means the end was reached; after exactly four, one more refill
    // finds none and sets this.
    done_ = got < BLOCKS_PER_READ;
    return true;
}
