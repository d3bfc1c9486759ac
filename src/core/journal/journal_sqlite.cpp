/*
 * Reaches the raw SQLite handle beneath a Qt connection and runs prepared statements on it
 * directly. A statement is prepared once, bound through get() and then run repeatedly; its owner
 * finalizes it, which must happen before Qt closes the connection.
 */
#include "core/journal/journal_sqlite.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

#include <cstring>

sqlite3 *journal_sqlite_handle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The cast below is valid only for this exact type, so another driver's handle yields null.
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

void SqliteStatement::Finalize::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

QString SqliteStatement::prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return sqlite_reason(db);
    }
    // Replacing a statement finalizes the earlier one.
    statement_.reset(statement);
    return {};
}

bool SqliteStatement::run()
{
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(statement_.get());
    // After a failed step reset gives the same error again; the step's code is the one to go by.
    sqlite3_reset(statement_.get());
    return rc == SQLITE_DONE;
}

QString sqlite_reason(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db)).trimmed();
}
