#pragma once

#include <QLockFile>
#include <QString>

// A session being written holds a lock file beside the journal, so that another instance's
// start does not take it for one that ended unexpectedly. Only a live holder counts: the file
// of a process that died (empty, or naming a dead pid) means the session is not running.
QString journal_session_lock_path(const QString &journal_path, qint64 session);
bool journal_session_is_live(const QString &journal_path, qint64 session);

// Holds a session's lock for its life. This process's own holds are remembered, so that testing
// one never opens and closes its file here: closing any descriptor of a file drops the process's
// POSIX locks on it, which is what flock() is made of on some network file systems.
class JournalSessionLock
{
public:
    JournalSessionLock(const QString &journal_path, qint64 session);
    ~JournalSessionLock();
    JournalSessionLock(const JournalSessionLock &) = delete;
    JournalSessionLock &operator=(const JournalSessionLock &) = delete;

private:
    QString path_;
    QLockFile lock_;
};
