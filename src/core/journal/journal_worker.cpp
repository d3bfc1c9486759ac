/*
 * Applies queued journal commands to a SQLite file and tells the owner when a session has begun,
 * when its lines are committed and when writing fails. open() has to succeed before apply_all()
 * does anything, and finish() commits what is open and lets go of the connection. Lines gather in
 * block_, blocks become rows inside an open transaction, and that transaction is committed by age
 * or by a command that needs it at once. The commands meet in shared state: session_ is being
 * written, ended_session_ can still take a late save, and previous_session_ is what the next
 * session may link to. After a failure no further command is applied.
 */
#include "core/journal/journal_worker.h"

#include "core/journal/journal_live_lock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlError>

#include <sqlite3.h>

namespace {

// What a block adds to a session's size besides its bytes: the key, the counts and SQLite's
// cell and index overhead.
constexpr qint64 BLOCK_OVERHEAD = 48;

// Prefers the database's own message; text() also mixes in the driver's wording and serves when
// there is no such message.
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

// Returns an empty string on success, otherwise the reason. Every failure after the connection is
// taken over closes it again, so apply_all() then finds no connection and does nothing.
QString JournalWorker::open(const QString &folder, JournalCheck check)
{
    JournalOpenResult opened = open_journal(folder, check);
    if (!opened.connection)
        return opened.error;
    connection_ = std::move(opened.connection);
    // The handle is that of the same connection QSqlQuery uses here, so prepared statements and Qt
    // queries take part in one transaction.
    sqlite_ = journal_sqlite_handle(connection_->database());
    if (!sqlite_) {
        close_connection();
        return QCoreApplication::translate("Journal", "the SQL driver gives no SQLite handle");
    }
    const std::pair<SqliteStatement *, const char *> statements[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&update_counts_, "UPDATE sessions SET console_count = ?, measurement_count = ?, "
                          "bytes = ?, last_commit_ms = ? WHERE id = ?"},
        {&insert_block_, "INSERT INTO blocks (session, seq, console_idx, console_count, "
                         "measurement_idx, measurement_count, data) VALUES (?, ?, ?, ?, ?, ?, ?)"},
    };
    for (const auto &[statement, sql] : statements) {
        if (QString reason = statement->prepare(sqlite_, sql); !reason.isEmpty()) {
            close_connection();
            return reason;
        }
    }
    return {};
}

// Stops at the first command that fails. The reason has been reported by then, because the failing
// step went through fail().
void JournalWorker::apply_all(std::deque<JournalCommand> &commands)
{
    for (JournalCommand &command : commands) {
        if (failed_ || !connection_)
            return;
        if (!std::visit([this](auto &c) { return apply(c); }, command))
            return;
        // A backlog is committed as it is worked off, not all at the end.
        if (in_transaction_ && transaction_age_.elapsed() >= commit_interval_.count() && !commit())
            return;
    }
}

// Does not end the session: ended_ms and clean_end are written only by close_session(), so an
// orderly end needs an End command before this.
void JournalWorker::finish()
{
    if (in_transaction_ && !failed_)
        commit();
    close_connection();
    live_lock_.reset();
}

void JournalWorker::close_connection()
{
    // SQLite does not close a connection that still has statements.
    for (SqliteStatement *statement : {&begin_, &commit_, &update_counts_, &insert_block_})
        statement->reset();
    // The handle belongs to the connection and is dropped before it.
    sqlite_ = nullptr;
    connection_.reset();
}

// No value when there is nothing to commit. A transaction begun at 10.0 s with an interval of 500
// ms is due at 10.5 s, however many lines join it meanwhile.
std::optional<std::chrono::steady_clock::time_point> JournalWorker::commit_deadline() const
{
    if (!in_transaction_ || failed_)
        return std::nullopt;
    return transaction_started_ + commit_interval_;
}

void JournalWorker::commit_if_due()
{
    if (in_transaction_ && !failed_ && transaction_age_.elapsed() >= commit_interval_.count())
        commit();
}

// False means that fail() has already rolled back and reported, so callers only need to return.
// The same holds for run() and the overload taking SQL text.
bool JournalWorker::exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    fail(reason_of(query.lastError()));
    return false;
}

bool JournalWorker::run(SqliteStatement &statement)
{
    if (statement.run())
        return true;
    fail(sqlite_reason(sqlite_));
    return false;
}

bool JournalWorker::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(connection_->database());
    if (!query.prepare(sql)) {
        fail(reason_of(query.lastError()));
        return false;
    }
    // QSqlQuery counts placeholders from 0, while the sqlite3_bind calls elsewhere count from 1.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    return exec(query);
}

// IMMEDIATE takes the write lock at once, so another instance's commit makes this one wait
// (busy timeout) instead of failing later when a read lock would have to be upgraded.
bool JournalWorker::begin_transaction()
{
    // Joins an open transaction without restarting its clock; otherwise a steady flow of lines
    // could put the commit off without end.
    if (in_transaction_)
        return true;
    if (!run(begin_))
        return false;
    in_transaction_ = true;
    transaction_age_.start();
    transaction_started_ = std::chrono::steady_clock::now();
    return true;
}

// Writes the gathered block, then the session's totals, then COMMIT, so the stored counts and the
// rows they count reach the file together. With no transaction open it succeeds without doing
// anything.
bool JournalWorker::commit()
{
    if (!in_transaction_)
        return true;
    if (!write_block())
        return false;
    const qint64 committed_ms = now_ms();
    // After a session has ended, a late save or clear also commits through here; there are then no
    // totals to update and no commit to report.
    if (session_ != 0) {
        sqlite3_stmt *update = update_counts_.get();
        sqlite3_bind_int64(update, 1, console_count_);
        sqlite3_bind_int64(update, 2, measurement_count_);
        sqlite3_bind_int64(update, 3, bytes_);
        sqlite3_bind_int64(update, 4, committed_ms);
        sqlite3_bind_int64(update, 5, session_);
        if (!run(update_counts_))
            return false;
    }
    // Times the COMMIT statement alone, not the block and totals written before it.
    QElapsedTimer timer;
    timer.start();
    if (!run(commit_))
        return false;
    in_transaction_ = false;
    if (session_ != 0)
        owner_->report({JournalWriter::Report::Kind::Committed,
                        {session_, console_count_, measurement_count_, timer.nsecsElapsed() / 1000},
                        {}});
    return true;
}

bool JournalWorker::apply(journal_command::Begin &command)
{
    // A session still open is closed as neither clean nor cleared. That also makes it
    // previous_session_, which the new one may link to.
    if (session_ != 0 && !close_session(false, false))
        return false;
    if (!begin_transaction())
        return false;
    const JournalSessionStart &start = command.start;
    const qint64 started = start.started.isValid() ? start.started.toMSecsSinceEpoch() : now_ms();
    // The link is NULL when this is no reconnect or when no earlier session is known, as after a
    // clear.
    const QVariant previous = start.continues_previous && previous_session_ != 0
                                  ? QVariant(previous_session_)
                                  : QVariant(QMetaType::fromType<qint64>());
    QSqlQuery query(connection_->database());
    query.prepare(QStringLiteral("INSERT INTO sessions (started_ms, last_commit_ms, port, "
                                 "settings, previous_session) VALUES (?, ?, ?, ?, ?)"));
    query.bindValue(0, started);
    query.bindValue(1, started);
    // A null QString would be bound as SQL NULL, so an empty text is stored instead.
    query.bindValue(2, start.port.isNull() ? QStringLiteral("") : start.port);
    query.bindValue(3, start.settings.isNull() ? QStringLiteral("") : start.settings);
    query.bindValue(4, previous);
    if (!exec(query))
        return false;
    session_ = query.lastInsertId().toLongLong();
    ended_session_ = 0;
    // The lock needs the id from the insert, and is taken before the commit makes the row visible
    // to other connections.
    live_lock_ = std::make_unique<JournalSessionLock>(connection_->path(), session_);
    console_count_ = measurement_count_ = bytes_ = 0;
    // The row must be visible to other readers (and survive a crash) before any line of it.
    if (!commit())
        return false;
    // The commit above has already reported Committed with zero counts, so that report comes
    // before Begun.
    JournalCommit begun{};
    begun.session = session_;
    owner_->report({JournalWriter::Report::Kind::Begun, begun, {}});
    return true;
}

// Inserts the gathered lines as one row of the open transaction. An empty block adds no row.
bool JournalWorker::write_block()
{
    if (block_.empty())
        return true;
    sqlite3_stmt *row = insert_block_.get();
    // The counts already include the block's lines, so subtracting gives where the block starts.
    // With 10 console lines and 5 measurements counted, 3 and 2 of them in the block, it starts at
    // console 7, measurement 3 and seq 10.
    const qint64 console_idx = console_count_ - block_.console();
    const qint64 measurement_idx = measurement_count_ - block_.measurements();
    // SQLITE_STATIC makes SQLite read the block's bytes in place without a copy, so block_ must
    // stay unchanged until the insert has run.
    const bool bound = sqlite3_bind_int64(row, 1, session_) == SQLITE_OK &&
                       sqlite3_bind_int64(row, 2, console_idx + measurement_idx) == SQLITE_OK &&
                       sqlite3_bind_int64(row, 3, console_idx) == SQLITE_OK &&
                       sqlite3_bind_int64(row, 4, block_.console()) == SQLITE_OK &&
                       sqlite3_bind_int64(row, 5, measurement_idx) == SQLITE_OK &&
                       sqlite3_bind_int64(row, 6, block_.measurements()) == SQLITE_OK &&
                       sqlite3_bind_blob(row, 7, block_.data().constData(),
                                         int(block_.data().size()), SQLITE_STATIC) == SQLITE_OK;
    if (!bound) {
        fail(sqlite_reason(sqlite_));
        return false;
    }
    if (!run(insert_block_))
        return false;
    // Has to come before clear(), which empties the data. A block of 1000 bytes adds 1048.
    bytes_ += block_.data().size() + BLOCK_OVERHEAD;
    block_.clear();
    return true;
}

bool JournalWorker::apply(journal_command::Append &command)
{
    // Lines outside a session (none begun, or the journal came up mid-run) are not kept.
    if (session_ == 0)
        return true;
    if (!begin_transaction())
        return false;
    // Lines gather in one block until it is full or the transaction commits.
    const JournalBatch &batch = command.batch;
    // Each kind has its own iterator and order() tells which one to advance, which restores
    // arrival order: console, measurement, console takes console 0, measurement 0, console 1.
    auto console = batch.console().begin();
    auto measurement = batch.measurements().begin();
    for (const JournalBatch::Kind kind : batch.order()) {
        if (kind == JournalBatch::Kind::Console) {
            block_.add(*console++);
            ++console_count_;
        } else {
            block_.add(*measurement++);
            ++measurement_count_;
        }
        // A full block is only inserted here; the transaction stays open. The line must be counted
        // before this, since write_block() works back from the counts.
        if (block_.full() && !write_block())
            return false;
    }
    return true;
}

// With no session open, the one marked as cleared is previous_session_, which may have ended here
// or been named by Continue.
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
    previous_session_ = ended_session_ = 0;
    if (!command.next)
        return true;
    // Begin finds previous_session_ at 0, so the new session gets no link even if its start asks
    // to continue.
    journal_command::Begin begin{std::move(*command.next)};
    return apply(begin);
}

// Records how many lines of one kind had been appended when the save was reached in the queue. The
// counts outlive close_session() and are reset only by Begin, so they still fit a session that has
// just ended.
bool JournalWorker::apply(journal_command::Saved &command)
{
    // A save after Disconnect covers the session that just ended.
    const qint64 session = session_ != 0 ? session_ : ended_session_;
    if (session == 0)
        return true;
    if (!begin_transaction())
        return false;
    const bool measurements = command.what == JournalSaved::Measurements;
    const QString sql =
        measurements ? QStringLiteral("UPDATE sessions SET saved_measurements = ? WHERE id = ?")
                     : QStringLiteral("UPDATE sessions SET saved_console = ? WHERE id = ?");
    // If 120 measurements are recorded here and the session grows to 130, unsaved_measurements()
    // gives 10.
    if (!exec(sql, {measurements ? measurement_count_ : console_count_, session}))
        return false;
    return commit();
}

bool JournalWorker::apply(journal_command::End &command)
{
    return session_ == 0 || close_session(command.clean, false);
}

// Names a stored session for the next Begin to link to; ignored while one is being written.
// ended_session_ is zeroed because the counts in memory do not belong to the named session, and a
// save must not write them to it.
bool JournalWorker::apply(journal_command::Continue &command)
{
    if (session_ == 0) {
        previous_session_ = command.session;
        ended_session_ = 0;
    }
    return true;
}

// flushed() is called even when nothing was open to commit, but not when the commit fails.
bool JournalWorker::apply(journal_command::Flush &)
{
    if (!commit())
        return false;
    owner_->flushed();
    return true;
}

bool JournalWorker::close_session(bool clean, bool cleared)
{
    if (!begin_transaction())
        return false;
    // "cleared OR ?" keeps a mark set earlier.
    if (!exec(QStringLiteral("UPDATE sessions SET ended_ms = ?, clean_end = ?, cleared = "
                             "cleared OR ? WHERE id = ?"),
              {now_ms(), clean ? 1 : 0, cleared ? 1 : 0, session_}))
        return false;
    if (!commit())
        return false;
    // session_ is zeroed only after the commit, which needs it to store the final totals.
    previous_session_ = ended_session_ = session_;
    session_ = 0;
    live_lock_.reset();
    return true;
}

// Only the first failure is acted on and reported; failed_ stays set, which stops apply_all() and
// the timed commits.
void JournalWorker::fail(const QString &reason)
{
    if (failed_)
        return;
    failed_ = true;
    // Lines wait in block_ only while a transaction is open, so they are dropped with it. The
    // result of ROLLBACK is not checked: after some errors, such as a full disk, SQLite may have
    // rolled back by itself.
    if (in_transaction_) {
        // What was committed stays; only the open transaction is given up.
        QSqlQuery(connection_->database()).exec(QStringLiteral("ROLLBACK"));
        in_transaction_ = false;
        block_.clear();
    }
    owner_->drop_queue();
    owner_->report({JournalWriter::Report::Kind::Failed,
                    {},
                    reason.isEmpty() ? QCoreApplication::translate(
                                           "Journal", "the journal file could not be written")
                                     : reason});
}
