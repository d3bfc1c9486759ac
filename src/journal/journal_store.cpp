/*
 * Reads sessions from the journal database, deletes them, and records how far each consumer has
 * got. Prepared queries go through run(), which leaves the reason of a failure in error_ for the
 * caller to find after a nullopt or false. Rows are paged by idx, a gapless count within one
 * session and one kind, while seq gives the order across both kinds. JournalCursor uses seq to put
 * console entries and measurements back into the order of their arrival.
 */
#include "journal/journal_store.h"

#include "journal/journal_live_lock.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// session_from() reads these by position, from 0 for id to 13 for bytes, so the two must change
// together.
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
    // NULL reads as 0, which is how a session without a predecessor ends up with 0 here.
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
    // The database's own message is preferred; the combined text serves only when there is none.
    return (error.databaseText().isEmpty() ? error.text() : error.databaseText()).trimmed();
}

// Runs a prepared statement with positional values; the error text goes to `error`.
bool run(QSqlQuery &q, const QString &sql, const QVariantList &values, QString &error)
{
    // Has to be set before exec(). The driver then need not keep rows already passed, and results
    // can only be walked forward.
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
    // next() returns false at the end and on an error alike; only lastError() tells them apart.
    // Without this test a read cut short would pass for a complete one.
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
    // The connection moves into the store first, so the result handed back holds only the rest of
    // what open_journal() reported. Without a connection the store stays null.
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

std::optional<JournalSessionInfo> JournalStore::session(qint64 id) const
{
    // The nullopt below covers both a failed query and an id that has no row.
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
        // A link that cannot be read ends the walk, and the part found so far is still returned.
        std::optional<JournalSessionInfo> s = this->session(id);
        if (!s)
            break;
        id = s->previous_session;
        chain.push_back(std::move(*s));
    }
    if (chain.empty())
        return std::nullopt;
    // The walk went from newest to oldest: 7, 5, 2 becomes 2, 5, 7.
    std::reverse(chain.begin(), chain.end());
    return chain;
}

std::optional<std::vector<JournalConsoleEntry>>
JournalStore::read_console(qint64 session, qint64 first, qint64 count) const
{
    // Getting fewer rows than count means the session holds no more, which the exports rely on to
    // stop.
    QSqlQuery q(database());
    if (!run(q,
             QStringLiteral("SELECT text, raw FROM console WHERE session = ? AND idx >= ? "
                            "ORDER BY idx LIMIT ?"),
             {session, first, count}, error_))
        return std::nullopt;
    std::vector<JournalConsoleEntry> rows;
    while (q.next()) {
        // NULL means the entry was stored without packet bytes; it comes back as a null
        // QByteArray.
        const QVariant raw = q.value(1);
        rows.push_back(
            {journal_text_from(q.value(0)), raw.isNull() ? QByteArray() : raw.toByteArray()});
    }
    if (stopped_on_error(q, error_))
        return std::nullopt;
    return rows;
}

std::optional<std::vector<JournalMeasurement>>
JournalStore::read_measurements(qint64 session, qint64 first, qint64 count) const
{
    // The query does not ask for an arrival time, so epoch_ms stays 0 in the rows returned.
    QSqlQuery q(database());
    if (!run(q,
             QStringLiteral("SELECT timestamp, value, unit FROM measurements WHERE session = ? "
                            "AND idx >= ? ORDER BY idx LIMIT ?"),
             {session, first, count}, error_))
        return std::nullopt;
    std::vector<JournalMeasurement> rows;
    while (q.next())
        rows.push_back({journal_text_from(q.value(0)), journal_text_from(q.value(1)),
                        journal_text_from(q.value(2))});
    if (stopped_on_error(q, error_))
        return std::nullopt;
    return rows;
}

bool JournalStore::remove(const JournalSessionInfo &session)
{
    QSqlDatabase db = database();
    // One transaction spans the three tables, so a failure half way cannot leave lines without
    // their session or a session without its lines.
    if (!db.transaction()) {
        error_ = reason_of(db.lastError());
        return false;
    }
    for (const char *table : {"console", "measurements", "sessions"}) {
        QSqlQuery q(db);
        // The sessions table holds the key as id; the other two refer to it as session.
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

bool JournalStore::delete_session(qint64 id)
{
    const std::optional<JournalSessionInfo> s = session(id);
    if (!s) {
        if (error_.isEmpty())
            error_ = QStringLiteral("no session %1 in the journal").arg(id);
        return false;
    }
    if (!remove(*s))
        return false;
    // Runs after the commit, and its outcome is not part of the result: the rows are gone either
    // way.
    QSqlQuery(database()).exec(QStringLiteral("PRAGMA incremental_vacuum"));
    return true;
}

JournalRetentionReport JournalStore::apply_retention(const JournalRetention &limits, qint64 now_ms,
                                                     qint64 keep)
{
    JournalRetentionReport report;
    std::optional<std::vector<JournalSessionInfo>> listed = list_sessions();
    if (!listed) {
        report.error = error_;
        return report;
    }
    // Oldest first; sessions being written (here or by another instance) are never touched.
    std::vector<JournalSessionInfo> sessions(listed->rbegin(), listed->rend());
    // What is left out here does not count toward the total either, so the size limit weighs only
    // sessions that may be removed.
    std::erase_if(sessions, [&](const JournalSessionInfo &s) {
        return s.id == keep || journal_session_is_live(path(), s.id);
    });
    qint64 total = 0;
    for (const JournalSessionInfo &s : sessions)
        total += s.bytes;
    // Widened before multiplying: 30 days are 2592000000 ms, more than a 32-bit int holds.
    const qint64 age_limit_ms = qint64(limits.max_age_days) * 24 * 3600 * 1000;
    for (const JournalSessionInfo &s : sessions) {
        // The latest stamp counts as the session's last sign of life; ended_ms is 0 when no end
        // was recorded.
        const qint64 last = std::max({s.started_ms, s.last_commit_ms, s.ended_ms});
        // A max_age_days of 0 switches the age rule off; the size rule has no such value.
        const bool too_old = limits.max_age_days > 0 && now_ms - last > age_limit_ms;
        // Lines nobody saved go only when they are old; beyond the size limit they stay.
        const bool too_big = total > limits.max_total_bytes && s.saved();
        // Take a size limit of 60 and saved sessions of 40, 30 and 20, oldest first. The total is
        // 90, so the first goes, leaving 50, and the others stay. Had the first never been saved,
        // it would be passed over and the second removed, leaving 60, which is no longer above the
        // limit.
        if (!too_old && !too_big)
            continue;
        if (!remove(s)) {
            // Leaves the loop but not the method, so the sessions already removed are still
            // reported and followed by the vacuum.
            report.error = error_;
            break;
        }
        total -= s.bytes;
        report.bytes_removed += s.bytes;
        // A session that is both too old and too big counts as removed by age.
        ++(too_old ? report.removed_by_age : report.removed_by_size);
    }
    if (report.removed_by_age + report.removed_by_size > 0)
        QSqlQuery(database()).exec(QStringLiteral("PRAGMA incremental_vacuum"));
    return report;
}

std::optional<JournalStore::Progress> JournalStore::progress(const QString &consumer) const
{
    QSqlQuery q(database());
    if (!run(q, QStringLiteral("SELECT session, seq FROM progress WHERE consumer = ?"), {consumer},
             error_))
        return std::nullopt;
    // A consumer with no row yet starts from a default Progress; nullopt is kept for errors.
    if (!q.next())
        return Progress{};
    return Progress{q.value(0).toLongLong(), q.value(1).toLongLong()};
}

bool JournalStore::set_progress(const QString &consumer, Progress progress)
{
    // The insert turns into an update when the consumer already has a row, so a consumer has one
    // row at most.
    QSqlQuery q(database());
    return run(q,
               QStringLiteral("INSERT INTO progress (consumer, session, seq, updated_ms) "
                              "VALUES (?, ?, ?, ?) ON CONFLICT (consumer) DO UPDATE SET "
                              "session = excluded.session, seq = excluded.seq, "
                              "updated_ms = excluded.updated_ms"),
               {consumer, progress.session, progress.seq, QDateTime::currentMSecsSinceEpoch()},
               error_);
}

// Merges the two kinds by seq. A side's buffer is refilled only when empty, and a row is
// handed out only when the other side either holds a later row or has none left, so the
// order is exact at chunk edges.
std::optional<JournalBatch> JournalCursor::next(std::size_t max_rows)
{
    // An empty batch is what comes back once both kinds are used up, so max_rows must be above 0
    // for the two to be told apart.
    JournalBatch batch;
    while (batch.size() < max_rows) {
        if (console_.empty() && !console_done_ && !refill_console(max_rows))
            return std::nullopt;
        if (measurements_.empty() && !measurements_done_ && !refill_measurements(max_rows))
            return std::nullopt;
        // Both can be empty here even after a refill: one that finds no more rows succeeds and
        // only sets its done flag.
        if (console_.empty() && measurements_.empty())
            break;
        // Console rows with seq 0 and 3 and measurements with 1 and 2 come out as console,
        // measurement, measurement, console.
        const bool take_console =
            !console_.empty() &&
            (measurements_.empty() || console_.front().first < measurements_.front().first);
        if (take_console) {
            JournalConsoleEntry &e = console_.front().second;
            batch.add_console(std::move(e.text), std::move(e.raw));
            console_.pop_front();
        } else {
            JournalMeasurement &m = measurements_.front().second;
            batch.add_measurement(std::move(m.timestamp), std::move(m.value), std::move(m.unit));
            measurements_.pop_front();
        }
    }
    return batch;
}

bool JournalCursor::refill_console(std::size_t count)
{
    QSqlQuery q(store_.database());
    if (!run(q,
             QStringLiteral("SELECT seq, text, raw FROM console WHERE session = ? AND idx >= ? "
                            "ORDER BY idx LIMIT ?"),
             {session_, next_console_, qint64(count)}, error_))
        return false;
    std::size_t got = 0;
    while (q.next()) {
        const QVariant raw = q.value(2);
        console_.push_back(
            {q.value(0).toLongLong(),
             {journal_text_from(q.value(1)), raw.isNull() ? QByteArray() : raw.toByteArray()}});
        ++got;
    }
    if (stopped_on_error(q, error_))
        return false;
    // Rows read equal the step in idx only because idx has no gaps.
    next_console_ += qint64(got);
    // With 200 rows and a count of 100, the second refill is still full, so a third one, which
    // gets nothing, sets the flag.
    console_done_ = got < count;
    return true;
}

bool JournalCursor::refill_measurements(std::size_t count)
{
    // Works like refill_console() but with a position of its own, since idx counts each kind
    // separately.
    QSqlQuery q(store_.database());
    if (!run(q,
             QStringLiteral("SELECT seq, timestamp, value, unit FROM measurements WHERE "
                            "session = ? AND idx >= ? ORDER BY idx LIMIT ?"),
             {session_, next_measurement_, qint64(count)}, error_))
        return false;
    std::size_t got = 0;
    while (q.next()) {
        measurements_.push_back({q.value(0).toLongLong(),
                                 {journal_text_from(q.value(1)), journal_text_from(q.value(2)),
                                  journal_text_from(q.value(3))}});
        ++got;
    }
    if (stopped_on_error(q, error_))
        return false;
    next_measurement_ += qint64(got);
    measurements_done_ = got < count;
    return true;
}
