#include "core/journal/journal_live_lock.h"

#include <QFile>
#include <QMutex>
#include <QSet>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

QMutex held_here_mutex;
QSet<QString> held_here;

bool is_held_here(const QString &path)
{
    const QMutexLocker locker(&held_here_mutex);
    return held_here.contains(path);
}

} // namespace

QString journal_session_lock_path(const QString &journal_path, qint64 session)
{
    return journal_path + QStringLiteral(".session-%1.lock").arg(session);
}

JournalSessionLock::JournalSessionLock(const QString &journal_path, qint64 session)
    : path_(journal_session_lock_path(journal_path, session)), lock_(path_)
{
    // The default stale time lets a new session take over a file a dead process left behind.
    if (!lock_.tryLock(0))
        return;
    const QMutexLocker locker(&held_here_mutex);
    held_here.insert(path_);
}

JournalSessionLock::~JournalSessionLock()
{
    if (!lock_.isLocked())
        return;
    {
        const QMutexLocker locker(&held_here_mutex);
        held_here.remove(path_);
    }
    lock_.unlock();
}

#ifdef Q_OS_UNIX

// QLockFile keeps an flock() on its file for as long as it holds it, and the kernel lets go of
// it when the holder exits, however it ends. So the file's content (a pid, or nothing when the
// holder died before writing it) does not count: only whether a live process still holds it.
bool journal_session_is_live(const QString &journal_path, qint64 session)
{
    const QString path = journal_session_lock_path(journal_path, session);
    if (is_held_here(path))
        return true;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc = 0;
    do
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    const bool held = rc != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

#else

bool journal_session_is_live(const QString &journal_path, qint64 session)
{
    const QString path = journal_session_lock_path(journal_path, session);
    if (is_held_here(path))
        return true;
    QLockFile lock(path);
    // A session may run for weeks: only a dead owner makes its lock stale, never its age.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    return lock.error() == QLockFile::LockFailedError;
}

#endif
