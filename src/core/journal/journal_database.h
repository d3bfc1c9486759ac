#pragma once

#include "core/journal/journal_types.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

inline constexpr char JOURNAL_FILE_NAME[] = "journal.sqlite3";

// One Qt SQL connection to the journal file. Qt ties a connection to the thread that made it,
// so each thread that reads or writes opens its own; the name is unique per object.
class JournalConnection
{
public:
    ~JournalConnection();
    JournalConnection(const JournalConnection &) = delete;
    JournalConnection &operator=(const JournalConnection &) = delete;

    QSqlDatabase database() const { return QSqlDatabase::database(name_, false); }
    QString path() const { return path_; }

private:
    friend struct JournalOpenResult open_journal(const QString &folder, JournalCheck check);
    JournalConnection(QString name, QString path) : name_(std::move(name)), path_(std::move(path))
    {}

    QString name_;
    QString path_;
};

struct JournalOpenResult
{
    std::unique_ptr<JournalConnection> connection;
    // Why the journal cannot be used, for the user; empty on success.
    QString error;
    // Where an unreadable file was moved before a fresh one was started.
    std::optional<QString> moved_aside;
};

// Opens (creating when needed) the journal in `folder`, in WAL mode with the schema in place.
// A file that is not a database or fails its check is renamed with a time stamp, never deleted,
// and a fresh one is started.
JournalOpenResult open_journal(const QString &folder, JournalCheck check = JournalCheck::Full);
