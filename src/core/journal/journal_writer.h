#pragma once

#include "core/journal/journal_types.h"
#include "core/util/wake_signal.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

class JournalWorker;
class QSocketNotifier;
class QTimer;

// Commands the GUI thread queues for the writer thread, kept in one queue so they reach the
// file in the order they were given.
namespace journal_command {
struct Begin
{
    JournalSessionStart start;
};
struct Append
{
    JournalBatch batch;
};
struct Clear
{
    std::optional<JournalSessionStart> next;
};
struct Saved
{
    JournalSaved what;
};
struct End
{
    bool clean;
};
// The caches hold a stored session's lines again (restored at start): the next session
// continues it, as after a reconnect.
struct Continue
{
    qint64 session;
};
// Commit now, and tell the GUI thread waiting in flush().
struct Flush
{
};
} // namespace journal_command
using JournalCommand =
    std::variant<journal_command::Begin, journal_command::Append, journal_command::Clear,
                 journal_command::Saved, journal_command::End, journal_command::Continue,
                 journal_command::Flush>;

// Writes the lines of the current session to the journal from a thread of its own. Every call
// below returns at once: the GUI thread only moves the command into a queue, and the writer
// commits what has arrived at most every commit interval (one transaction for many pump ticks).
// The first failure is reported once through `failed`; from then on the journal is off and
// every call is a no-op, while logging in memory goes on.
class JournalWriter : public QObject
{
    Q_OBJECT
public:
    // Below one second so that a line handed over is on disk within a second even when the
    // commit itself takes a while.
    static constexpr std::chrono::milliseconds DEFAULT_COMMIT_INTERVAL{500};

    explicit JournalWriter(std::chrono::milliseconds commit_interval = DEFAULT_COMMIT_INTERVAL,
                           QObject *parent = nullptr);
    // Ends like shut_down().
    ~JournalWriter() override;

    // Starts the thread and opens the journal file in `folder` there, waiting for the outcome:
    // the reason when it cannot be used (the writer then stays off). Call once.
    std::optional<QString> open(const QString &folder, JournalCheck check = JournalCheck::Full);
    bool is_on() const { return on_.load(); }

    // A new session (Connect). The id comes back through `session_begun`.
    void begin_session(JournalSessionStart start);
    // One pump tick's lines, moved in whole.
    void append(JournalBatch &&batch);
    // An empty batch to fill for the next append: one written before when there is one, else a
    // new one with room for as much as `like` holds (the batch about to be appended), so that
    // filling it under a flood does not copy it over and over as it grows.
    JournalBatch spare_batch(const JournalBatch &like = {});
    // Clear Data: the current session is marked cleared and ended, and `next` begins (when
    // acquisition goes on; pass none when disconnected).
    void mark_cleared(std::optional<JournalSessionStart> next);
    // A successful save of one cache: it covers every line appended so far.
    void mark_saved(JournalSaved what);
    // Disconnect or the orderly shutdown (clean), or a session given up on.
    void end_session(bool clean);
    // The caches were filled again from `session` (and the ones it continues): the next session
    // continues it, so that a later unclean end offers them all back.
    void continue_session(qint64 session);

    // Waits until everything queued so far is committed, at most `timeout`: for a view of the
    // journal that must show what was just handed over. False when it took longer, or the
    // journal is off.
    bool flush(std::chrono::milliseconds timeout);

    // Commits what is queued and stops the thread; waits for the disk. For the orderly
    // shutdown, after end_session(true).
    void shut_down();

signals:
    void session_begun(qint64 session);
    void committed(const JournalCommit &commit);
    // Once, with the reason; the journal is off from then on.
    void failed(const QString &reason);

private:
    // What the writer thread has to tell the GUI thread; delivered there as the signals above.
    struct Report
    {
        enum class Kind { Begun, Committed, Failed } kind;
        JournalCommit commit;
        QString reason;
    };

    void push(JournalCommand &&command);
    // Sets up how the GUI thread learns of reports: woken by the writer thread where the system
    // allows, else by polling.
    void watch_reports();
    // Only where the GUI thread cannot be woken for reports.
    void poll_for_reports();
    // The writer thread: opens the file, then applies commands and commits as they fall due.
    void run(QString folder, JournalCheck check, std::promise<QString> &opened);
    // Called by the worker in the writer thread.
    void report(Report report);
    void drop_queue();
    // Called by the worker in the writer thread when it has applied a Flush.
    void flushed();
    // GUI thread: emits what the writer reported, in the order reported.
    void deliver();
    void emit_reports(const std::vector<Report> &reports);

    friend class JournalWorker;

    std::chrono::milliseconds commit_interval_;
    std::unique_ptr<JournalWorker> worker_; // used by the writer thread only, once started
    std::thread thread_;
    std::atomic<bool> on_{false};
    // Everything between the two threads goes through this mutex and its condition, so the
    // hand-over is plain to see (for readers and for ThreadSanitizer); Qt's queued events are not
    // used across the threads. The writer thread only raises reports_waiting_ to wake the GUI
    // thread, which then takes the reports under the mutex.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<JournalCommand> queue_;
    bool stopping_ = false;
    bool idle_ = true; // nothing queued and nothing uncommitted
    std::vector<Report> reports_;
    // Raised while reports_ holds something, so the GUI thread wakes once per few reports (a
    // commit every interval) instead of polling while the writer works.
    WakeSignal reports_waiting_;
    // Written batches, emptied, for the GUI thread to fill again: their buffers are already
    // the size a tick needs.
    std::vector<JournalBatch> spare_;
    std::condition_variable flushed_wake_;
    quint64 flushes_asked_ = 0;
    quint64 flushes_done_ = 0;
    quint64 flushes_applied_ = 0; // writer thread only
    QSocketNotifier *report_notifier_ = nullptr;
    // Where the system has no descriptor to wake on: a timer that looks for reports while the
    // writer has something under way.
    QTimer *delivery_ = nullptr;
    // A slot that spins the event loop must not have later reports emitted before the earlier
    // ones still waiting in the delivery under way.
    bool delivering_ = false;
};

Q_DECLARE_METATYPE(JournalCommit)
