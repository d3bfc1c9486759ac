#include "core/journal/journal_live_lock.h"

#include <QLockFile>

QString journal_session_lock_path(const QString &journal_path, qint64 session)
{
    return journal_path + QStringLiteral(".session-%1.lock").arg(session);
}

bool journal_session_is_live(const QString &journal_path, qint64 session)
{
    QLockFile lock(journal_session_lock_path(journal_path, session));
    // A session may run for weeks: only a dead owner makes its lock stale, never its age.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    return lock.error() == QLockFile::LockFailedError;
}
