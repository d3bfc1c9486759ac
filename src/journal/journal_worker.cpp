/*
 * Takes queued commands from a JournalWriter and turns them into rows of the journal database.
 * open() prepares the statements, drain() applies the commands in order, and finish() commits what
 * is left and lets go of the connection. Appended lines gather in one transaction until the commit
 * interval has passed, while beginning, saving, clearing and ending a session commit at once. The
 * session's counters are kept in memory and written to its row with each commit. A statement that
 * fails in exec() ends in fail(), which stops all further writing, so a false result is passed
 * straight up.
 */
#include "journal/journal_worker.h"

#include "journal/journal_live_lock.h"

#include <QDateTime>
#include <QSqlError>
#include <QStringList>

namespace {

// What a row adds to a session's size: its texts as UTF-8 (near enough from the UTF-16
// length) plus the key, the sequence number and SQLite's cell overhead.
constexpr qint64 ROW_OVERHEAD = 12;
// Rows in one multi-row INSERT: 320 bound values for the console, 384 for measurements.
constexpr int BLOCK_ROWS = 64;

QString insert_sql(const char *table, const char *columns, int values, int rows)
{
    // For 3 values and 2 rows the tuples read (?, ?, ?),(?, ?, ?), and positions run on from row
    // to row.
    QString tuple = QStringLiteral("(?");
    for (int i = 1; i < values; ++i)
        tuple += QStringLiteral(", ?");
    tuple += u')';
    QStringList tuples;
    for (int i = 0; i < rows; ++i)
        tuples.push_back(tuple);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(QLatin1StringView(table), QLatin1StringView(columns), tuples.join(u','));
}

qint64 text_bytes(const QString &text)
{
    // Exact for ASCII and too low for other text: "é" is one unit here but two bytes in UTF-8.
    return text.size();
}

QString reason_of(const QSqlError &error)
{
    return (error.databaseText().isEmpty() ? error.text() : error.databaseText()).trimmed();
}

qint64 now_ms()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

JournalWorker::JournalWorker(JournalWriter *owner, std::chrono::milliseconds commit_interval)
    : owner_(owner), commit_interval_(commit_interval)
{}

QString JournalWorker::open(const QString &folder)
{
    // The text returned is the reason of a failure; an empty one means the journal is open.
    JournalOpenResult opened = open_journal(folder);
    if (!opened.connection)
        return opened.error;
    connection_ = std::move(opened.connection);
    QSqlDatabase db = connection_->database();
    insert_console_.emplace(db);
    insert_measurement_.emplace(db);
    insert_console_block_.emplace(db);
    insert_measurement_block_.emplace(db);
    const char *console_columns = "session, idx, seq, text, raw";
    const char *measurement_columns = "session, idx, seq, timestamp, value, unit";
    if (!insert_console_->prepare(insert_sql("console", console_columns, 5, 1)) ||
        !insert_measurement_->prepare(insert_sql("measurements", measurement_columns, 6, 1)) ||
        !insert_console_block_->prepare(insert_sql("console", console_columns, 5, BLOCK_ROWS)) ||
        !insert_measurement_block_->prepare(
            insert_sql("measurements", measurement_columns, 6, BLOCK_ROWS))) {
        const QString reason = reason_of(insert_console_->lastError());
        // The queries must go before the connection they were made on; finish() keeps the same
        // order.
        insert_console_.reset();
        insert_measurement_.reset();
        insert_console_block_.reset();
        insert_measurement_block_.reset();
        connection_.reset();
        return reason;
    }
    // Made here rather than in the constructor, so the timer belongs to the thread that runs
    // open() and fires there.
    commit_timer_ = new QTimer(this);
    commit_timer_->setSingleShot(true);
    connect(commit_timer_, &QTimer::timeout, this, [this] {
        if (!failed_)
            commit();
    });
    return {};
}

void JournalWorker::drain()
{
    // Takes the whole queue at once; when a command fails, those after it are dropped with this
    // local copy.
    std::deque<JournalCommand> commands = owner_->take_queue();
    for (JournalCommand &command : commands) {
        if (failed_ || !connection_)
            return;
        if (!std::visit([this](auto &c) { return apply(c); }, command))
            return;
        // A backlog is committed as it is worked off, not all at the end.
        if (in_transaction_ && transaction_age_.elapsed() >= commit_interval_.count() && !commit())
            return;
    }
    commit_when_due();
}

void JournalWorker::finish()
{
    drain();
    // Does not wait for the interval, but does not close the session either: without an End, its
    // row gets no end time.
    if (in_transaction_ && !failed_)
        commit();
    insert_console_.reset();
    insert_measurement_.reset();
    insert_console_block_.reset();
    insert_measurement_block_.reset();
    connection_.reset();
    live_lock_.reset();
}

void JournalWorker::commit_when_due()
{
    if (!in_transaction_ || failed_)
        return;
    // With an interval of 500 ms, a transaction 180 ms old has 320 ms left.
    const qint64 left = commit_interval_.count() - transaction_age_.elapsed();
    if (left <= 0) {
        commit();
        return;
    }
    // A running timer already aims at this transaction's deadline: the age counts from its
    // beginning, and commit() stops the timer.
    if (!commit_timer_->isActive())
        commit_timer_->start(int(left));
}

bool JournalWorker::exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    // Also rolls back and reports, so callers have nothing to do but return.
    fail(reason_of(query.lastError()));
    return false;
}

bool JournalWorker::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(connection_->database());
    if (!query.prepare(sql)) {
        fail(reason_of(query.lastError()));
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    return exec(query);
}

// IMMEDIATE takes the write lock at once, so another instance's commit makes this one wait
// (busy timeout) instead of failing later when a read lock would have to be upgraded.
bool JournalWorker::begin_transaction()
{
    if (in_transaction_)
        return true;
    if (!exec(QStringLiteral("BEGIN IMMEDIATE"), {}))
        return false;
    in_transaction_ = true;
    transaction_age_.start();
    return true;
}

bool JournalWorker::commit()
{
    if (!in_transaction_)
        return true;
    // Left running, it would fire during the next transaction and commit that one early.
    commit_timer_->stop();
    const qint64 committed_ms = now_ms();
    // Goes into the same transaction as the lines, so the stored counts match the stored rows even
    // after a crash.
    if (session_ != 0 &&
        !exec(QStringLiteral("UPDATE sessions SET console_count = ?, measurement_count = ?, "
                             "bytes = ?, last_commit_ms = ? WHERE id = ?"),
              {console_count_, measurement_count_, bytes_, committed_ms, session_}))
        return false;
    // Times COMMIT alone, not the update before it.
    QElapsedTimer timer;
    timer.start();
    if (!exec(QStringLiteral("COMMIT"), {}))
        return false;
    // Cleared only after success: if COMMIT fails, fail() needs the flag to roll back.
    in_transaction_ = false;
    if (session_ != 0)
        emit committed({session_, console_count_, measurement_count_, timer.nsecsElapsed() / 1000});
    return true;
}

bool JournalWorker::apply(journal_command::Begin &command)
{
    // A Begin without an End before it closes the old session as unclean. close_session() also
    // makes it the previous one, which the link below may then use.
    if (session_ != 0 && !close_session(false, false))
        return false;
    if (!begin_transaction())
        return false;
    const JournalSessionStart &start = command.start;
    const qint64 started = start.started.isValid() ? start.started.toMSecsSinceEpoch() : now_ms();
    const QVariant previous = start.continues_previous && previous_session_ != 0
                                  ? QVariant(previous_session_)
                                  : QVariant(QMetaType::fromType<qint64>());
    QSqlQuery query(connection_->database());
    query.prepare(QStringLiteral("INSERT INTO sessions (started_ms, last_commit_ms, port, "
                                 "settings, previous_session) VALUES (?, ?, ?, ?, ?)"));
    query.bindValue(0, started);
    query.bindValue(1, started);
    // A null QString would be bound as NULL, so it is swapped for an empty text.
    query.bindValue(2, start.port.isNull() ? QStringLiteral("") : start.port);
    query.bindValue(3, start.settings.isNull() ? QStringLiteral("") : start.settings);
    query.bindValue(4, previous);
    if (!exec(query))
        return false;
    session_ = query.lastInsertId().toLongLong();
    // Asked for before the commit below shows the row to other instances, which must be able to
    // tell a session being written from one that is over.
    live_lock_ =
        std::make_unique<QLockFile>(journal_session_lock_path(connection_->path(), session_));
    live_lock_->tryLock(0);
    // With the counts at 0, the idx of both kinds starts again from 0 in the new session.
    console_count_ = measurement_count_ = bytes_ = 0;
    // The row must be visible to other readers (and survive a crash) before any line of it.
    if (!commit())
        return false;
    emit session_begun(session_);
    return true;
}

bool JournalWorker::bind_console(QSqlQuery &q, int row, const JournalConsoleEntry &entry,
                                 qint64 seq)
{
    // Each row takes five values, so row 2 of a block starts at position 10.
    const int at = row * 5;
    q.bindValue(at, session_);
    // The count before this row is its idx. That keeps idx free of gaps, which the paged reads
    // depend on.
    q.bindValue(at + 1, console_count_);
    q.bindValue(at + 2, seq);
    q.bindValue(at + 3, journal_text_value(entry.text));
    q.bindValue(at + 4, entry.raw.isNull() ? QVariant(QMetaType::fromType<QByteArray>())
                                           : QVariant(entry.raw));
    // The counters move on before the row is executed; a failure there stops the worker, so they
    // are not written afterwards.
    ++console_count_;
    bytes_ += text_bytes(entry.text) + entry.raw.size() + ROW_OVERHEAD;
    return true;
}

bool JournalWorker::bind_measurement(QSqlQuery &q, int row, const JournalMeasurement &m, qint64 seq)
{
    // Six values a row here. The three texts are stored, but epoch_ms is not.
    const int at = row * 6;
    q.bindValue(at, session_);
    q.bindValue(at + 1, measurement_count_);
    q.bindValue(at + 2, seq);
    q.bindValue(at + 3, journal_text_value(m.timestamp));
    q.bindValue(at + 4, journal_text_value(m.value));
    q.bindValue(at + 5, journal_text_value(m.unit));
    ++measurement_count_;
    bytes_ += text_bytes(m.timestamp) + text_bytes(m.value) + text_bytes(m.unit) + ROW_OVERHEAD;
    return true;
}

bool JournalWorker::apply(journal_command::Append &command)
{
    // Lines outside a session (none begun, or the journal came up mid-run) are not kept.
    if (session_ == 0)
        return true;
    if (!begin_transaction())
        return false;
    // Each row's place among both kinds; the kinds then go in separately, in blocks.
    const JournalBatch &batch = command.batch;
    std::vector<qint64> console_seq;
    std::vector<qint64> measurement_seq;
    console_seq.reserve(batch.console().size());
    measurement_seq.reserve(batch.measurements().size());
    // With 3 console entries and 2 measurements stored, a batch of console, measurement,
    // measurement, console gives the console 5 and 8 and the measurements 6 and 7.
    qint64 seq = console_count_ + measurement_count_;
    for (const JournalBatch::Kind kind : batch.order())
        (kind == JournalBatch::Kind::Console ? console_seq : measurement_seq).push_back(seq++);

    const std::size_t consoles = batch.console().size();
    for (std::size_t i = 0; i < consoles;) {
        // 150 rows go in as two blocks of 64 and then 22 single rows. Each pass binds every value
        // anew, so the prepared statements can be reused.
        const bool block = consoles - i >= std::size_t(BLOCK_ROWS);
        QSqlQuery &q = block ? *insert_console_block_ : *insert_console_;
        const int rows = block ? BLOCK_ROWS : 1;
        for (int r = 0; r < rows; ++r, ++i)
            bind_console(q, r, batch.console()[i], console_seq[i]);
        if (!exec(q))
            return false;
    }
    // These go in after all console rows of the batch; seq, not the order of insertion, keeps the
    // arrival order.
    const std::size_t measurements = batch.measurements().size();
    for (std::size_t i = 0; i < measurements;) {
        const bool block = measurements - i >= std::size_t(BLOCK_ROWS);
        QSqlQuery &q = block ? *insert_measurement_block_ : *insert_measurement_;
        const int rows = block ? BLOCK_ROWS : 1;
        for (int r = 0; r < rows; ++r, ++i)
            bind_measurement(q, r, batch.measurements()[i], measurement_seq[i]);
        if (!exec(q))
            return false;
    }
    return true;
}

bool JournalWorker::apply(journal_command::Clear &command)
{
    if (session_ != 0) {
        if (!close_session(true, true))
            return false;
    } else if (previous_session_ != 0) {
        // Cleared after Disconnect: the lines of the session that ended are gone from memory.
        if (!begin_transaction() ||
            !exec(QStringLiteral("UPDATE sessions SET cleared = 1 WHERE id = ?"),
                  {previous_session_}) ||
            !commit())
            return false;
    }
    // What follows a clear starts from empty caches: it never continues a session.
    previous_session_ = 0;
    // Without a next session none is open now, and appended lines are ignored until a Begin.
    if (!command.next)
        return true;
    // previous_session_ is 0 by now, so the new row gets no link even if its start asks to
    // continue. apply() takes a reference to a changeable command, hence the named local.
    journal_command::Begin begin{std::move(*command.next)};
    return apply(begin);
}

bool JournalWorker::apply(journal_command::Saved &command)
{
    if (session_ == 0)
        return true;
    if (!begin_transaction())
        return false;
    const bool measurements = command.what == JournalSaved::Measurements;
    const QString sql =
        measurements ? QStringLiteral("UPDATE sessions SET saved_measurements = ? WHERE id = ?")
                     : QStringLiteral("UPDATE sessions SET saved_console = ? WHERE id = ?");
    // Commands run in queue order, so the count covers the lines applied before this save: saved
    // at 120, 30 more measurements leave 30 unsaved.
    if (!exec(sql, {measurements ? measurement_count_ : console_count_, session_}))
        return false;
    // Does not wait for the interval, so a crash soon after cannot lose the mark.
    return commit();
}

bool JournalWorker::apply(journal_command::End &command)
{
    return session_ == 0 || close_session(command.clean, false);
}

bool JournalWorker::close_session(bool clean, bool cleared)
{
    if (!begin_transaction())
        return false;
    // The OR keeps a cleared mark that is already set, whatever is passed here.
    if (!exec(QStringLiteral("UPDATE sessions SET ended_ms = ?, clean_end = ?, cleared = "
                             "cleared OR ? WHERE id = ?"),
              {now_ms(), clean ? 1 : 0, cleared ? 1 : 0, session_}))
        return false;
    if (!commit())
        return false;
    // session_ has to hold until commit() is through, because commit() writes the final counts to
    // that row.
    previous_session_ = session_;
    session_ = 0;
    // Released only once the end is on record; any sooner, another instance could take the session
    // for one that ended uncleanly.
    live_lock_.reset();
    return true;
}

void JournalWorker::fail(const QString &reason)
{
    if (failed_)
        return;
    // From here on drain() and the timer do nothing, and later failures are not reported again.
    failed_ = true;
    owner_->on_ = false;
    // The rollback goes round exec(), since a failure of its own would change nothing.
    if (in_transaction_) {
        // What was committed stays; only the open transaction is given up.
        QSqlQuery(connection_->database()).exec(QStringLiteral("ROLLBACK"));
        in_transaction_ = false;
    }
    if (commit_timer_)
        commit_timer_->stop();
    // What is still queued is thrown away, as nothing will write it.
    owner_->take_queue();
    emit failed(reason.isEmpty() ? QStringLiteral("the journal file could not be written")
                                 : reason);
}
