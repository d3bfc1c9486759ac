#pragma once

#include <QString>

// A session being written holds a lock file beside the journal, so that another instance's
// start does not take it for one that ended unexpectedly. The lock of a process that died is
// stale and taken over.
QString journal_session_lock_path(const QString &journal_path, qint64 session);
bool journal_session_is_live(const QString &journal_path, qint64 session);
