#pragma once

#include "core/journal/journal_block.h"
#include "core/journal/journal_database.h"
#include "core/journal/journal_live_lock.h"
#include "core/journal/journal_sqlite.h"
#include "core/journal/journal_writer.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <chrono>
#include <memory>
#include <optional>

// The writer thread's side of JournalWriter: owns the connection and the open transaction.
// Every call runs in the writer's thread; only JournalWriter talks to it.
class JournalWorker
{
public:
    JournalWorker(JournalWriter *owner, std::chrono::milliseconds commit_interval);

    QString open(const QString &folder, JournalCheck check);
    // Commits what is left and closes the file.
    void finish();

    // Applies the commands in order; a backlog is committed as it is worked off.
    void apply_all(std::deque<JournalCommand> &commands);
    // When the open transaction must be committed; none while nothing is uncommitted.
    std::optional<std::chrono::steady_clock::time_point> commit_deadline() const;
    void commit_if_due();

private:
    bool apply(journal_command::Begin &command);
    bool apply(journal_command::Append &command);
    bool apply(journal_command::Clear &command);
    bool apply(journal_command::Saved &command);
    bool apply(journal_command::End &command);
    bool apply(journal_command::Continue &command);
    bool apply(journal_command::Flush &command);

    bool begin_transaction();
    bool commit();
    bool exec(QSqlQuery &query);
    bool exec(const QString &sql, const QVariantList &values);
    bool run(SqliteStatement &statement);
    // Stores the lines gathered so far as one block, in the open transaction.
    bool write_block();
    bool close_session(bool clean, bool cleared);
    void fail(const QString &reason);
    void close_connection();

    JournalWriter *owner_;
    std::chrono::milliseconds commit_interval_;
    std::unique_ptr<JournalConnection> connection_;
    // The rows and each commit go through SQLite itself, on statements prepared once for the
    // connection (after it here, so they are finalized before it closes).
    sqlite3 *sqlite_ = nullptr;
    SqliteStatement begin_;
    SqliteStatement commit_;
    SqliteStatement update_counts_;
    SqliteStatement insert_block_;
    JournalBlockEncoder block_;
    bool failed_ = false;

    bool in_transaction_ = false;
    QElapsedTimer transaction_age_;
    std::chrono::steady_clock::time_point transaction_started_;

    // The open session; 0 when none.
    qint64 session_ = 0;
    qint64 previous_session_ = 0;
    // The session this writer ended last, whose counts are still the ones below; 0 once the
    // caches moved on (a clear, a restore, a new session).
    qint64 ended_session_ = 0;
    // Lines of the session so far, those in block_ included.
    qint64 console_count_ = 0;
    qint64 measurement_count_ = 0;
    qint64 bytes_ = 0;
    // Held while the session is written, so another instance does not offer it for recovery.
    std::unique_ptr<JournalSessionLock> live_lock_;
};
