#pragma once

#include "core/journal/journal_database.h"
#include "core/journal/journal_types.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class JournalStore;

// Reads one session's rows in arrival order, a chunk at a time, so a large session can be
// shown or exported piece by piece (between events, or from a thread with its own store).
class JournalCursor
{
public:
    // From the row at `first_seq` (a place in the session's arrival order, from 0) on.
    JournalCursor(const JournalStore &store, qint64 session, qint64 first_seq = 0)
        : store_(store), session_(session), first_seq_(first_seq)
    {}

    // Up to `max_rows` further rows; an empty batch at the end. None on a read error (see
    // error()); the rows handed out before it stand.
    std::optional<JournalBatch> next(std::size_t max_rows = 4096);
    const QString &error() const { return error_; }

private:
    bool refill();
    // Finds the block that holds first_seq_; the rows before it in that block are skipped.
    bool seek();

    const JournalStore &store_;
    qint64 session_;
    qint64 first_seq_;
    bool sought_ = false;
    qint64 skip_ = 0;
    // Decoded rows not yet handed out, and how far each kind has been handed out.
    JournalBatch pending_;
    std::size_t at_ = 0;
    std::size_t console_at_ = 0;
    std::size_t measurement_at_ = 0;
    qint64 next_seq_ = 0;
    bool done_ = false;
    QString error_;
};

// Limits for the sessions kept. A session that was never saved is removed by age only.
struct JournalRetention
{
    int max_age_days = 30;
    qint64 max_total_bytes = 2LL * 1024 * 1024 * 1024;
};

struct JournalRetentionReport
{
    int removed_by_age = 0;
    int removed_by_size = 0;
    qint64 bytes_removed = 0;
    // Empty when every removal went through.
    QString error;
};

// The journal as read on the GUI thread (start-up questions, the list of past sessions) or on
// a worker thread with a store of its own (a long export). Each store holds its own connection.
class JournalStore
{
public:
    // Opens the journal in `folder`; on failure the reason is in the result.
    static std::unique_ptr<JournalStore> open(const QString &folder, JournalOpenResult *result);

    // Newest first. Sessions still being written by this or another instance are included.
    std::optional<std::vector<JournalSessionInfo>> list_sessions() const;
    std::optional<JournalSessionInfo> session(qint64 id) const;
    // The newest session that neither ended in order nor was cleared, and holds lines: what
    // the start offers to restore. `except` skips a session this instance is writing.
    std::optional<JournalSessionInfo> last_unclean_session(qint64 except = 0) const;

    // The session and the ones it continues (reconnects without Clear Data in between),
    // oldest first: together they hold what the caches held.
    std::optional<std::vector<JournalSessionInfo>> chain_ending_at(qint64 session) const;

    // How many console entries and measurements come before the row at `seq` in the session's
    // arrival order: where each kind's index stands there.
    struct KindCounts
    {
        qint64 console = 0;
        qint64 measurements = 0;
    };
    std::optional<KindCounts> counts_before(qint64 session, qint64 seq) const;

    // Rows by index within their kind, for paging one pane at a time.
    std::optional<std::vector<JournalConsoleEntry>> read_console(qint64 session, qint64 first,
                                                                 qint64 count) const;
    std::optional<std::vector<JournalMeasurement>> read_measurements(qint64 session, qint64 first,
                                                                     qint64 count) const;

    // The same rows as views handed to `take` in order, without a copy of each: for reading a
    // long stretch back into memory. How many rows there were; none on a read error.
    std::optional<qint64>
    visit_console(qint64 session, qint64 first, qint64 count,
                  const std::function<void(const JournalConsoleRow &)> &take) const;
    std::optional<qint64>
    visit_measurements(qint64 session, qint64 first, qint64 count,
                       const std::function<void(const JournalMeasurementRow &)> &take) const;

    // Hands each of the session's blocks to `take`, in arrival order, decoded into the same batch
    // with the rows of `kind` only; `take` returns false to stop. A few blocks per query, so no
    // read holds the file for long. False on a read error or a damaged block (see error()).
    bool for_each_block(qint64 session, JournalBatch::Kind kind,
                        const std::function<bool(const JournalBatch &)> &take) const;

    // Removes a session and its rows. False (with error()) on failure.
    bool delete_session(qint64 id);
    // Removes sessions beyond the limits, oldest first, never those in `keep` (sessions the
    // running program still reads).
    JournalRetentionReport apply_retention(const JournalRetention &limits, qint64 now_ms,
                                           const std::vector<qint64> &keep = {});

    // How far a consumer (a publisher) got: the session and the last seq it handed on.
    struct Progress
    {
        qint64 session = 0;
        qint64 seq = -1;
    };
    std::optional<Progress> progress(const QString &consumer) const;
    bool set_progress(const QString &consumer, Progress progress);

    const QString &error() const { return error_; }
    QString path() const { return connection_->path(); }
    QSqlDatabase database() const { return connection_->database(); }

private:
    explicit JournalStore(std::unique_ptr<JournalConnection> connection)
        : connection_(std::move(connection))
    {}
    bool remove(const JournalSessionInfo &session);
    // Returns the pages freed by removals to the file system, in short steps.
    void give_space_back();

    std::unique_ptr<JournalConnection> connection_;
    mutable QString error_;
};
