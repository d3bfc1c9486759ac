#include "core/journal/journal_database.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// 2: lines stored in blocks. A file of version 1 (a row per line, from builds before any
// release) is moved aside like a damaged one.
constexpr int SCHEMA_VERSION = 2;
// A full check reads the whole file; beyond this size it would hold up the start, and damage
// deeper in a large file shows as an error when it is read instead.
constexpr qint64 FULL_CHECK_LIMIT = 64LL * 1024 * 1024;
// Another instance may hold the write lock for one commit; wait for it rather than fail.
constexpr int BUSY_TIMEOUT_MS = 5000;

const char *const SCHEMA[] = {
    // Times in ms since the epoch. ended_ms stays null until an orderly end; last_commit_ms is
    // then the best answer to "when did it stop".
    "CREATE TABLE IF NOT EXISTS sessions ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " started_ms INTEGER NOT NULL,"
    " last_commit_ms INTEGER NOT NULL,"
    " ended_ms INTEGER,"
    " clean_end INTEGER NOT NULL DEFAULT 0,"
    " cleared INTEGER NOT NULL DEFAULT 0,"
    " saved_measurements INTEGER NOT NULL DEFAULT -1,"
    " saved_console INTEGER NOT NULL DEFAULT -1,"
    " previous_session INTEGER,"
    " port TEXT NOT NULL,"
    " settings TEXT NOT NULL,"
    " console_count INTEGER NOT NULL DEFAULT 0,"
    " measurement_count INTEGER NOT NULL DEFAULT 0,"
    " bytes INTEGER NOT NULL DEFAULT 0)",
    // A session's lines in blocks of consecutive lines (see journal_block.h), keyed by the
    // arrival position of the block's first line; the indexes find the block holding console
    // entry or measurement i.
    "CREATE TABLE IF NOT EXISTS blocks ("
    " session INTEGER NOT NULL,"
    " seq INTEGER NOT NULL,"
    " console_idx INTEGER NOT NULL,"
    " console_count INTEGER NOT NULL,"
    " measurement_idx INTEGER NOT NULL,"
    " measurement_count INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY (session, seq)) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS blocks_console ON blocks (session, console_idx)",
    "CREATE INDEX IF NOT EXISTS blocks_measurement ON blocks (session, measurement_idx)",
    // How far each consumer (a publisher) got: the last seq of a session it has handed on.
    "CREATE TABLE IF NOT EXISTS progress ("
    " consumer TEXT PRIMARY KEY,"
    " session INTEGER NOT NULL,"
    " seq INTEGER NOT NULL,"
    " updated_ms INTEGER NOT NULL)",
};

QString unique_connection_name()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("journal-%1").arg(counter.fetchAndAddRelaxed(1));
}

// SQLite's primary result codes that mean the file itself is damaged or not a database.
bool is_corruption(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt() & 0xFF;
    return code == 11 /* SQLITE_CORRUPT */ || code == 26 /* SQLITE_NOTADB */;
}

QString describe(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed();
}

struct Step
{
    QString error;
    bool corrupt = false;
    bool older = false; // written by an earlier version in a format this one does not read
};

Step run(QSqlDatabase &db, const QString &sql, QVariant *first_value = nullptr)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        return {describe(query.lastError()), is_corruption(query.lastError())};
    if (first_value && query.next())
        *first_value = query.value(0);
    return {};
}

// Pragmas, check and schema on a freshly opened connection.
Step prepare(QSqlDatabase &db, qint64 file_size, JournalCheck check)
{
    // The schema read is the first thing that touches the file's pages: a file that is not a
    // database fails here.
    QVariant version;
    if (Step s = run(db, QStringLiteral("PRAGMA user_version"), &version); !s.error.isEmpty())
        return s;
    if (version.toInt() > SCHEMA_VERSION)
        return {QCoreApplication::translate(
            "Journal", "the journal was written by a newer version of the program")};
    if (version.toInt() > 0 && version.toInt() < SCHEMA_VERSION)
        return {QCoreApplication::translate("Journal", "the journal is in an older format"), false,
                true};
    if (check == JournalCheck::Full && file_size <= FULL_CHECK_LIMIT) {
        QVariant check;
        if (Step s = run(db, QStringLiteral("PRAGMA quick_check(1)"), &check); !s.error.isEmpty())
            return s;
        if (check.toString() != QStringLiteral("ok"))
            return {check.toString(), true};
    }
    // Incremental vacuum lets deleted sessions give their space back without rewriting the
    // file; it takes effect only on a file that has no tables yet.
    if (version.toInt() == 0)
        run(db, QStringLiteral("PRAGMA auto_vacuum=INCREMENTAL"));
    QVariant mode;
    if (Step s = run(db, QStringLiteral("PRAGMA journal_mode=WAL"), &mode); !s.error.isEmpty())
        return s;
    if (mode.toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0)
        return {QCoreApplication::translate("Journal",
                                            "the journal could not switch to write-ahead logging")};
    // FULL flushes the WAL to the disk at each commit, so a power cut loses at most what came
    // after the last commit (half a second); NORMAL would flush only at checkpoints and could
    // lose many commits. Commits are few and hold blocks of lines, so the flush costs little.
    if (Step s = run(db, QStringLiteral("PRAGMA synchronous=FULL")); !s.error.isEmpty())
        return s;
    if (version.toInt() == 0) {
        if (!db.transaction())
            return {describe(db.lastError()), is_corruption(db.lastError())};
        for (const char *sql : SCHEMA) {
            if (Step s = run(db, QString::fromLatin1(sql)); !s.error.isEmpty()) {
                db.rollback();
                return s;
            }
        }
        run(db, QStringLiteral("PRAGMA user_version=%1").arg(SCHEMA_VERSION));
        if (!db.commit())
            return {describe(db.lastError()), is_corruption(db.lastError())};
    }
    return {};
}

// The damaged (or older) file and its WAL keep their bytes under a new name beside the journal.
std::optional<QString> move_aside(const QString &path, const QString &why)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QLatin1Char('.') + why + QLatin1Char('-') + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".%1-%2-%3").arg(why, stamp).arg(n);
    if (!QFile::rename(path, target))
        return std::nullopt;
    QFile::rename(path + QStringLiteral("-wal"), target + QStringLiteral("-wal"));
    // The shared-memory index is rebuilt from the WAL; it holds nothing of its own.
    QFile::remove(path + QStringLiteral("-shm"));
    return target;
}

} // namespace

JournalConnection::~JournalConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

JournalOpenResult open_journal(const QString &folder, JournalCheck check)
{
    JournalOpenResult result;
    if (!QDir().mkpath(folder)) {
        result.error =
            QCoreApplication::translate("Journal", "cannot create the folder %1").arg(folder);
        return result;
    }
    const QString path = QDir(folder).filePath(QString::fromLatin1(JOURNAL_FILE_NAME));
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString name = unique_connection_name();
        std::unique_ptr<JournalConnection> connection(new JournalConnection(name, path));
        Step step;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            if (!db.isValid()) {
                result.error = QCoreApplication::translate(
                    "Journal", "the SQLite driver for Qt is not installed");
                return result;
            }
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BUSY_TIMEOUT_MS));
            if (!db.open())
                step = {describe(db.lastError()), is_corruption(db.lastError())};
            else
                step = prepare(db, QFileInfo(path).size(), check);
        }
        if (step.error.isEmpty()) {
            result.connection = std::move(connection);
            return result;
        }
        connection.reset();
        if (!(step.corrupt || step.older) || attempt > 0) {
            result.error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), step.error);
            return result;
        }
        result.moved_aside =
            move_aside(path, step.older ? QStringLiteral("old") : QStringLiteral("corrupt"));
        if (!result.moved_aside) {
            result.error =
                QCoreApplication::translate("Journal", "%1 is damaged and could not be moved aside")
                    .arg(QDir::toNativeSeparators(path));
            return result;
        }
    }
    return result;
}
