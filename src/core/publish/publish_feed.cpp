/*
 * Reads the journal's rows in order, session after session, as batches ready to publish. Each call
 * of next carries on from position_, which read_session moves past every row it sees and
 * next_session allows to leave a session only once that is over. A row carries the position just
 * after itself, so a caller can store the one last acknowledged, turn it back into a start with
 * position_after and lose nothing in between.
 */
#include "core/publish/publish_feed.h"

#include "core/journal/journal_live_lock.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

namespace {

// Binds the values to the "?" marks in order; `error` is written only on failure.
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

// QSqlQuery::next() returns false both after the last row and on an error; the query's last error
// tells the two apart.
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
    // "[12:00:01.500] RAW → 5.2" has the bracket at 13, so the time is the 12 characters from 1
    // and the text becomes "5.2". Without a leading bracket `time` stays as it was.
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

std::optional<FeedPosition>
PublishFeed::position_after(const JournalStore::Progress &progress) const
{
    QSqlQuery q(store_.database());
    // Session 0 has two meanings: with a seq of 0 or more it starts before the first session, with
    // a negative one nothing was stored yet and publishing starts at the journal's present end.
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
        // Both kinds share one seq, counted from 0: with 120 measurements and 30 console lines the
        // last row is 149, and the next measurement gets number 121.
        return FeedPosition{q.value(0).toLongLong(), console + measurements - 1, measurements,
                            console};
    }
    // The counts bring back each kind's numbering. The bound is exclusive, hence the + 1, which
    // takes in the row at seq itself.
    const std::optional<JournalStore::KindCounts> before =
        store_.counts_before(progress.session, progress.seq + 1);
    if (!before) {
        error_ = store_.error();
        return std::nullopt;
    }
    return FeedPosition{progress.session, progress.seq, before->measurements, before->console};
}

std::optional<std::vector<FeedRow>> PublishFeed::next(int max_rows)
{
    const std::size_t wanted = std::size_t(std::max(max_rows, 1));
    std::vector<FeedRow> rows;
    caught_up_ = false;
    // Rows of the kind not published take room in a read but give nothing: reading goes on
    // until the batch is full or the committed rows are used up, so that a short batch always
    // means the end.
    for (;;) {
        if (position_.session != 0) {
            // Asks only for what is still missing: if 150 of 200 rows read were unpublished
            // console lines, the next round asks for 150. It is never zero, as a full batch has
            // returned by then.
            const std::optional<bool> at_end = read_session(wanted - rows.size(), rows);
            if (!at_end)
                return std::nullopt;
            if (rows.size() >= wanted)
                return rows;
            if (!*at_end)
                continue;
        }
        const std::optional<qint64> next = next_session();
        if (!next)
            return std::nullopt;
        if (*next == 0) {
            caught_up_ = true;
            return rows;
        }
        // The session ended after the read above, perhaps with rows in the same commit.
        if (position_.session != 0) {
            const std::optional<bool> at_end = read_session(wanted - rows.size(), rows);
            if (!at_end)
                return std::nullopt;
            if (rows.size() >= wanted)
                return rows;
            if (!*at_end)
                continue;
        }
        // With seq at -1 and both counts at 0, the first row becomes seq 0 and the first of each
        // kind number 1.
        position_ = FeedPosition{*next, -1, 0, 0};
    }
}

// True means that no more rows are committed for now, not that the session is over: a live one may
// still grow.
std::optional<bool> PublishFeed::read_session(std::size_t wanted, std::vector<FeedRow> &rows)
{
    const qint64 session = position_.session;
    // Stored blocks are whole commits' lines and never change, so one read is consistent.
    if (!cursor_ || !(cursor_at_ == position_))
        cursor_.emplace(store_, session, position_.seq + 1);
    const std::optional<JournalBatch> part = cursor_->next(wanted);
    if (!part) {
        error_ = cursor_->error();
        cursor_.reset();
        return std::nullopt;
    }
    // A cursor that came to the end does not see later commits; the next read starts afresh.
    const bool at_end = part->size() < wanted;
    if (at_end)
        cursor_.reset();
    const QString port = port_of(session);
    std::size_t c = 0;
    std::size_t m = 0;
    for (const JournalBatch::Kind kind : part->order()) {
        // The position moves on for console lines that are left out too, so seq and numbers stay
        // those of the journal.
        ++position_.seq;
        if (kind == JournalBatch::Kind::Console) {
            const JournalConsoleEntry &entry = part->console()[c++];
            ++position_.next_console;
            if (!console_)
                continue;
            FeedRow row;
            row.kind = FeedRow::Kind::Console;
            row.session = session;
            row.number = position_.next_console;
            row.port = port;
            split_console_entry(entry.text, row.time, row.text);
            row.after = position_;
            rows.push_back(std::move(row));
        } else {
            const JournalMeasurement &r = part->measurements()[m++];
            ++position_.next_measurement;
            FeedRow row;
            row.kind = FeedRow::Kind::Measurement;
            row.session = session;
            row.number = position_.next_measurement;
            row.time = r.timestamp;
            row.value = r.value;
            row.unit = r.unit;
            row.port = port;
            row.after = position_;
            rows.push_back(std::move(row));
        }
    }
    // A seek makes position_ differ from this, and the next read then opens a new cursor instead
    // of going on from the old place.
    cursor_at_ = position_;
    return at_end;
}

// Gives 0 while the feed has to stay where it is, either because no later session exists or
// because the current one may still get rows.
std::optional<qint64> PublishFeed::next_session() const
{
    QSqlQuery q(store_.database());
    if (!run(q, QStringLiteral("SELECT MIN(id) FROM sessions WHERE id > ?"), {position_.session},
             error_) ||
        !q.next())
        return std::nullopt;
    // MIN gives a row even when no session matches, holding NULL.
    const qint64 next = q.value(0).isNull() ? 0 : q.value(0).toLongLong();
    if (next == 0 || position_.session == 0)
        return next;
    const std::optional<JournalSessionInfo> current = store_.session(position_.session);
    // A session removed from the journal is over too.
    const bool over = !current || current->ended_ms != 0 || current->cleared ||
                      !journal_session_is_live(store_.path(), position_.session);
    return over ? next : 0;
}

QString PublishFeed::port_of(qint64 session)
{
    // An unknown session's empty port is remembered as well.
    if (session != port_session_) {
        const std::optional<JournalSessionInfo> info = store_.session(session);
        port_ = info ? info->port : QString();
        port_session_ = session;
    }
    return port_;
}

// Works from the sessions' stored counts without reading rows: 500 measurements with 480 passed
// leave 20, and later sessions count in full.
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
            measurements -= position_.next_measurement;
            console -= position_.next_console;
        }
        // Held at zero per session, so that counts lower than the position take nothing from the
        // other sessions' rows.
        ahead += std::max<qint64>(measurements, 0) + (console_ ? std::max<qint64>(console, 0) : 0);
    }
    // A sum cut short by an error would look like a smaller queue, so none is given.
    if (failed_midway(q, error_))
        return std::nullopt;
    return ahead;
}
