/*
 * Walks the journal's sessions in order of id and hands out their measurement and console rows
 * merged by seq. The shared cursor position_ holds the session, the last seq delivered and the
 * next idx of each kind. Each call reads on in the current session, and only when that yields
 * nothing and the session is over does the cursor move to a later one. Database failures leave
 * their text in error_ and come back as an empty optional or false.
 */
#include "publish/publish_feed.h"

#include "journal/journal_live_lock.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

namespace {

// Values are bound by position, so they must follow the order of the question marks. The error
// text is written only on failure.
bool run(QSqlQuery &q, const QString &sql, const QVariantList &values, QString &error)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        error = q.lastError().text();
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) {
        error = q.lastError().text();
        return false;
    }
    return true;
}

// QSqlQuery::next() returns false at the end of the rows and on an error alike; this tells the two
// apart and belongs after the reading loop.
bool failed_midway(const QSqlQuery &q, QString &error)
{
    if (q.lastError().type() == QSqlError::NoError)
        return false;
    error = q.lastError().text();
    return true;
}

// A console entry as shown: "[HH:MM:SS.mmm] RAW → message" and a line feed. The time and the
// message go out as separate fields.
void split_console_entry(const QString &entry, QString &time, QString &text)
{
    static const QString RAW_TAG = QStringLiteral("RAW \u2192 ");
    QStringView rest(entry);
    if (rest.endsWith(u'\n'))
        rest.chop(1);
    // "[12:00:01.250] RAW → abc" gives the time "12:00:01.250" and the text "abc". Without the
    // brackets the time is left as it was and the whole entry counts as text.
    const qsizetype close = rest.indexOf(QStringLiteral("] "));
    if (rest.startsWith(u'[') && close > 0) {
        time = rest.mid(1, close - 1).toString();
        rest = rest.mid(close + 2);
    }
    if (rest.startsWith(RAW_TAG))
        rest = rest.mid(RAW_TAG.size());
    text = rest.toString();
}

} // namespace

// Session 0 is a marker: with a seq of 0 or more it gives a default position, with a negative one
// the end of the newest session. Any other session is resumed after the given seq.
std::optional<FeedPosition>
PublishFeed::position_after(const JournalStore::Progress &progress) const
{
    QSqlQuery q(store_.database());
    if (progress.session == 0 && progress.seq >= 0)
        return FeedPosition{};
    if (progress.session == 0) {
        if (!run(q,
                 QStringLiteral("SELECT id, console_count, measurement_count FROM sessions "
                                "ORDER BY id DESC LIMIT 1"),
                 {}, error_))
            return std::nullopt;
        if (!q.next())
            return failed_midway(q, error_) ? std::nullopt : std::optional(FeedPosition{});
        const qint64 console = q.value(1).toLongLong();
        const qint64 measurements = q.value(2).toLongLong();
        // With 3 measurements and 5 console entries the last seq is 7. This relies on both kinds
        // sharing one seq that runs from 0 without gaps.
        return FeedPosition{q.value(0).toLongLong(), console + measurements - 1, measurements,
                            console};
    }
    FeedPosition p{progress.session, progress.seq, 0, 0};
    for (const auto &[table, next] :
         {std::pair{"measurements", &p.next_measurement}, std::pair{"console", &p.next_console}}) {
        // The number of rows up to seq is also the next idx, as idx counts from 0: for rows with
        // seq 0, 2 and 5 and progress at 2, the count is 2 and reading resumes at idx 2. The table
        // name is put into the text because a placeholder cannot stand for it.
        if (!run(q,
                 QStringLiteral("SELECT COUNT(*) FROM %1 WHERE session = ? AND seq <= ?")
                     .arg(QLatin1StringView(table)),
                 {progress.session, progress.seq}, error_) ||
            !q.next())
            return std::nullopt;
        *next = q.value(0).toLongLong();
    }
    return p;
}

// An empty list means there is nothing new for now, and the call can be repeated later; an empty
// optional means a failure.
std::optional<std::vector<FeedRow>> PublishFeed::next(int max_rows)
{
    std::vector<FeedRow> rows;
    for (;;) {
        if (position_.session != 0) {
            if (!read_session(max_rows, rows))
                return std::nullopt;
            if (!rows.empty())
                return rows;
        }
        const std::optional<qint64> next = next_session();
        if (!next)
            return std::nullopt;
        if (*next == 0)
            return rows;
        // The session ended after the read above, perhaps with rows in the same commit.
        if (position_.session != 0) {
            if (!read_session(max_rows, rows))
                return std::nullopt;
            if (!rows.empty())
                return rows;
        }
        // Seq -1 stands before the first row. The loop then reads the new session, so sessions
        // without rows are passed over in the same call.
        position_ = FeedPosition{*next, -1, 0, 0};
    }
}

// Takes up to max_rows of each kind, so the merged result can be longer than max_rows. On failure
// the cursor has not moved.
bool PublishFeed::read_session(int max_rows, std::vector<FeedRow> &rows)
{
    QSqlDatabase db = store_.database();
    const qint64 session = position_.session;
    struct Row
    {
        FeedRow::Kind kind;
        qint64 index;
        qint64 seq;
        QString a, b, c;
    };
    std::vector<Row> measurements;
    std::vector<Row> console;
    // One read transaction, so both kinds come from the same commit.
    db.transaction();
    bool ok = true;
    {
        QSqlQuery q(db);
        ok = run(q,
                 QStringLiteral("SELECT idx, seq, timestamp, value, unit FROM measurements "
                                "WHERE session = ? AND idx >= ? ORDER BY idx LIMIT ?"),
                 {session, position_.next_measurement, max_rows}, error_);
        while (ok && q.next())
            measurements.push_back({FeedRow::Kind::Measurement, q.value(0).toLongLong(),
                                    q.value(1).toLongLong(), journal_text_from(q.value(2)),
                                    journal_text_from(q.value(3)), journal_text_from(q.value(4))});
        ok = ok && !failed_midway(q, error_);
    }
    if (ok && console_) {
        QSqlQuery q(db);
        ok = run(q,
                 QStringLiteral("SELECT idx, seq, text FROM console WHERE session = ? AND "
                                "idx >= ? ORDER BY idx LIMIT ?"),
                 {session, position_.next_console, max_rows}, error_);
        while (ok && q.next())
            console.push_back({FeedRow::Kind::Console,
                               q.value(0).toLongLong(),
                               q.value(1).toLongLong(),
                               journal_text_from(q.value(2)),
                               {},
                               {}});
        ok = ok && !failed_midway(q, error_);
    }
    // Also reached after a failed query, so the transaction does not stay open; nothing was
    // written in it.
    db.commit();
    if (!ok)
        return false;

    // A kind that filled its chunk may have more rows before the other kind's later ones: the
    // merge stops at the last row such a kind returned.
    qint64 cutoff = std::numeric_limits<qint64>::max();
    // With max_rows 2, measurements at seq 0 and 1 and a console entry at 5, the cutoff is 1: a
    // measurement at seq 2 may still follow. The console entry is read again next time, as its idx
    // has not been passed.
    for (const std::vector<Row> *side : {&measurements, &console})
        if (qsizetype(side->size()) >= max_rows)
            cutoff = std::min(cutoff, side->back().seq);
    const QString port = port_of(session);
    auto m = measurements.begin();
    auto c = console.begin();
    for (;;) {
        const bool have_m = m != measurements.end() && m->seq <= cutoff;
        const bool have_c = c != console.end() && c->seq <= cutoff;
        if (!have_m && !have_c)
            break;
        // On equal seq the console entry goes first.
        const bool take_m = have_m && (!have_c || m->seq < c->seq);
        Row &r = take_m ? *m++ : *c++;
        FeedRow row;
        row.kind = r.kind;
        row.session = session;
        // Row numbers count from 1, idx from 0.
        row.number = r.index + 1;
        row.port = port;
        if (take_m) {
            row.time = std::move(r.a);
            row.value = std::move(r.b);
            row.unit = std::move(r.c);
            position_.next_measurement = r.index + 1;
        } else {
            split_console_entry(r.a, row.time, row.text);
            position_.next_console = r.index + 1;
        }
        position_.seq = r.seq;
        // Taken after the cursor has moved past this row, so resuming from it starts with the
        // following one.
        row.after = position_;
        rows.push_back(std::move(row));
    }
    return true;
}

// Returns 0 both when no later session exists and when the current one may still grow.
std::optional<qint64> PublishFeed::next_session() const
{
    QSqlQuery q(store_.database());
    if (!run(q, QStringLiteral("SELECT MIN(id) FROM sessions WHERE id > ?"), {position_.session},
             error_) ||
        !q.next())
        return std::nullopt;
    // MIN over no rows still returns one row, holding NULL.
    const qint64 next = q.value(0).isNull() ? 0 : q.value(0).toLongLong();
    if (next == 0 || position_.session == 0)
        return next;
    // A later session alone does not prove this one finished. It counts as over when it has an end
    // time, was cleared or is no longer live; otherwise moving on could skip rows yet to be
    // written.
    const std::optional<JournalSessionInfo> current = store_.session(position_.session);
    // A session removed from the journal is over too.
    const bool over = !current || current->ended_ms != 0 || current->cleared ||
                      !journal_session_is_live(store_.path(), position_.session);
    return over ? next : 0;
}

QString PublishFeed::port_of(qint64 session)
{
    // Keeps the port of the last session asked for, so the store is asked once per session instead
    // of once per chunk. A missing session gives an empty port.
    if (session != port_session_) {
        const std::optional<JournalSessionInfo> info = store_.session(session);
        port_ = info ? info->port : QString();
        port_session_ = session;
    }
    return port_;
}

// Adds up the stored row counts of this and later sessions without reading the rows.
std::optional<qint64> PublishFeed::rows_ahead() const
{
    QSqlQuery q(store_.database());
    if (!run(q,
             QStringLiteral("SELECT id, measurement_count, console_count FROM sessions WHERE "
                            "id >= ?"),
             {position_.session}, error_))
        return std::nullopt;
    qint64 ahead = 0;
    while (q.next()) {
        qint64 measurements = q.value(1).toLongLong();
        qint64 console = q.value(2).toLongLong();
        if (q.value(0).toLongLong() == position_.session) {
            // With 10 measurements and the next idx at 4, 6 are still ahead.
            measurements -= position_.next_measurement;
            console -= position_.next_console;
        }
        // A count smaller than the cursor adds 0 instead of reducing the other sessions' share.
        // Console rows count only when the feed delivers them.
        ahead += std::max<qint64>(measurements, 0) + (console_ ? std::max<qint64>(console, 0) : 0);
    }
    if (failed_midway(q, error_))
        return std::nullopt;
    return ahead;
}
