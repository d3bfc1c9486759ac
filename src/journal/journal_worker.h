#pragma once

#include "journal/journal_database.h"
#include "journal/journal_sqlite.h"
#include "journal/journal_writer.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QObject>
#include <QSqlQuery>
#include <QTimer>

#include <memory>

// The writer thread's side of JournalWriter: owns the connection and the open transaction.
// Lives in the writer's thread; only JournalWriter talks to it.
class JournalWorker : public QObject
{
    Q_OBJECT
public:
    JournalWorker(JournalWriter *owner, std::chrono::milliseconds commit_interval);

    // Both run in the writer thread (called with a blocking queued invocation).
    QString open(const QString &folder);
    void finish();

    // Applies every queued command, then commits if the interval is up.
    void drain();

signals:
    void session_begun(qint64 session);
    void committed(const JournalCommit &commit);
    void failed(const QString &reason);

private:
    bool apply(journal_command::Begin &command);
    bool apply(journal_command::Append &command);
    bool apply(journal_command::Clear &command);
    bool apply(journal_command::Saved &command);
    bool apply(journal_command::End &command);

    bool begin_transaction();
    bool commit();
    bool exec(QSqlQuery &query);
    bool exec(const QString &sql, const QVariantList &values);
    bool run(SqliteStatement &statement);
    bool insert(const JournalConsoleEntry &entry, qint64 seq);
    bool insert(const JournalMeasurement &m, qint64 seq);
    bool close_session(bool clean, bool cleared);
    void fail(const QString &reason);
    void commit_when_due();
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
    SqliteStatement insert_console_;
    SqliteStatement insert_measurement_;
    SqliteTextBinder texts_;
    QTimer *commit_timer_ = nullptr;
    bool failed_ = false;

    bool in_transaction_ = false;
    QElapsedTimer transaction_age_;

    // The open session; 0 when none.
    qint64 session_ = 0;
    qint64 previous_session_ = 0;
    qint64 console_count_ = 0;
    qint64 measurement_count_ = 0;
    qint64 bytes_ = 0;
    // Held while the session is written, so another instance does not offer it for recovery.
    std::unique_ptr<QLockFile> live_lock_;
};
