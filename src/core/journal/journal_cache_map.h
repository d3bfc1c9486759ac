#pragma once

#include "core/journal/journal_types.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

// Where each entry of the two caches sits in the journal: which session of the chain the caches
// hold, and which row of its kind there. The caches reach the journal in their own order, but
// late: the rows of a pump tick wait in a batch, the batch waits for a session (Connect), and a
// session's id comes back from the writer thread after it has begun. What the map knows is what
// was handed over, in order, and how far the writer has committed each session; only committed
// rows may leave memory.
class JournalCacheMap
{
public:
    using Kind = JournalBatch::Kind;
    static constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

    // The entry just appended at `index` of a cache went into the batch. An index that does
    // not follow the last one (an entry that never reached the journal) ends the map for that
    // cache: nothing from there on can be found in the journal.
    void batched(Kind kind, std::size_t index);
    // The batch went to the session being written.
    void batch_sent();
    // A session begins (Connect, a reconnect, or Clear Data while connected); its id follows.
    void begin_session();
    // The writer began the oldest session still waiting for its id.
    void session_begun(qint64 id);
    // The caches were filled with `console` and `measurements` rows of a stored session,
    // appended after what they held: those rows are all on disk.
    void restored(qint64 id, qint64 console, qint64 measurements);
    void committed(const JournalCommit &commit);
    // Clear Data: the caches are empty and the sessions behind them no longer matter.
    void clear();

    // The cache's entries below this are committed to the journal.
    std::size_t committed_end(Kind kind) const;

    // The rows that hold cache entries [first, first + count), in order.
    struct Piece
    {
        qint64 session = 0;
        qint64 row = 0;
        std::size_t count = 0;
    };
    std::optional<std::vector<Piece>> locate(Kind kind, std::size_t first, std::size_t count) const;
    // The sessions that hold any of the first `console` and `measurements` entries.
    std::vector<qint64> sessions_holding(std::size_t console, std::size_t measurements) const;

private:
    struct Slot
    {
        std::uint64_t ordinal = 0; // which begin it was, counted over the run
        qint64 id = 0;             // 0 until the writer says
        qint64 handed[2] = {0, 0};
        qint64 committed[2] = {0, 0};
    };
    // A stretch of a cache that is a stretch of one session's rows.
    struct Run
    {
        std::size_t cache_first = 0;
        std::size_t count = 0;
        std::size_t slot = 0;
        qint64 row = 0;
    };
    struct PerKind
    {
        std::vector<Run> runs;
        std::size_t next = 0;    // the cache index the next batched entry must have
        std::size_t pending = 0; // entries in the batch, just below `next`
        bool broken = false;
    };
    void add_run(PerKind &kind, std::size_t first, std::size_t count, std::size_t slot, qint64 row);

    std::vector<Slot> slots_;
    PerKind kinds_[2];
    std::uint64_t begins_ = 0;
    std::uint64_t begun_ = 0;
};
