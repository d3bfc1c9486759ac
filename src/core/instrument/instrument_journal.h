#pragma once

#include "core/instrument/received_line.h"
#include "core/journal/journal_cache_map.h"
#include "core/journal/journal_types.h"

#include <QObject>

#include <cstddef>
#include <optional>
#include <vector>

class JournalStore;
class JournalWriter;
class Session;

// One instrument's side of the session journal: the tick's lines on their way to the writer,
// the session being written, and where the caches' entries are in the journal, so that the
// caches keep only their newest entries in memory and read older ones back from the file.
class InstrumentJournal : public QObject
{
    Q_OBJECT
public:
    // How many of the newest entries of each cache stay in memory once older ones are committed.
    static constexpr std::size_t CACHE_WINDOW = 1'000'000;

    explicit InstrumentJournal(Session &session, QObject *parent = nullptr);

    // Where the lines go and are read back from. Until then, and once turned off, nothing is
    // written.
    void attach(const JournalStore &store, JournalWriter &writer);
    // The journal is off: nothing more is written or dropped from memory; what was dropped
    // before is still read back from the file.
    void turn_off();
    bool writing() const { return writer_ != nullptr; }
    void set_window(std::size_t window) { window_ = window; }

    // Connect: the caches go on from the last connection unless Clear Data came between, which
    // the writer knows of.
    void begin_session(JournalSessionStart start);
    // Disconnect, a lost port's session, or the orderly shutdown.
    void end_session();
    // Clear Data: the shown lines stay in the session, marked cleared; `next` begins while
    // acquisition goes on.
    void cleared(std::optional<JournalSessionStart> next);
    void saved(JournalSaved what);
    // One batch per tick for the writer thread.
    void send_batch();
    // The sink of the tick's lines. Lines taken while no session is open (an earlier
    // connection's last lines) wait for the next Connect, whose session continues the caches.
    void take_lines(const LineSpan &span);

    // The caches hold a stored session's lines again.
    void restored(qint64 session, qint64 console, qint64 measurements);
    // The next session continues `session`, so that another unclean end offers it all back.
    void continue_session(qint64 session);
    // Lets the caches give up what is on disk beyond their window.
    void drop_committed();
    // The sessions whose rows the caches would read back: those must stay in the journal.
    std::vector<qint64> sessions_read_back() const;

    bool in_session() const { return in_session_; }
    qint64 session_id() const { return session_id_; }
    // Waits until what was handed over is committed (for views that must show it).
    bool flush();

private:
    void committed(const JournalCommit &commit);
    void read_back();

    Session &session_;
    const JournalStore *store_ = nullptr;
    JournalWriter *writer_ = nullptr;
    JournalBatch batch_;
    bool in_session_ = false;
    // The session being written, once the writer has begun it.
    qint64 session_id_ = 0;
    JournalCacheMap map_;
    std::size_t window_ = CACHE_WINDOW;
};
