#pragma once

#include <QString>

#include <memory>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// The SQLite connection under a Qt SQL one (the QSQLITE driver's handle), for the writer's hot
// path: Qt SQL wraps every bound value in a QVariant and copies it, which costs far more than
// SQLite's own work per row. Null when the driver is not SQLite.
sqlite3 *journal_sqlite_handle(const QSqlDatabase &db);

// A statement prepared once and kept for the connection's life. Bindings stay across runs, so
// a value that does not change (the session) is bound once.
class SqliteStatement
{
public:
    // Empty text when prepared, else SQLite's reason.
    QString prepare(sqlite3 *db, const char *sql);
    void reset() { statement_.reset(); }
    sqlite3_stmt *get() const { return statement_.get(); }
    // Steps to the end and resets, so the statement never holds a read lock between runs.
    bool run();

private:
    struct Finalize
    {
        void operator()(sqlite3_stmt *statement) const;
    };
    std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};

// SQLite's latest error on `db`, for the user.
QString sqlite_reason(sqlite3 *db);
