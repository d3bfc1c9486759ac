/*
 * Tracks which session and row hold each cache entry, separately for console lines and
 * measurements. Entries are counted as pending when batched, become runs on the newest slot when
 * the batch is sent, and count as committed once the writer reports it. Runs refer to slots by
 * position, so slots are only appended until clear drops both together. Runs stay in ascending
 * cache order, which the lookup relies on.
 */
#include "core/journal/journal_cache_map.h"

#include <algorithm>

namespace {

std::size_t of(JournalBatch::Kind kind)
{
    return kind == JournalBatch::Kind::Console ? 0 : 1;
}

} // namespace

void JournalCacheMap::batched(Kind kind, std::size_t index)
{
    PerKind &k = kinds_[of(kind)];
    if (k.broken)
        return;
    if (index != k.next) {
        // Earlier runs and pending entries stay valid. With next at 5, index 7 stops the counting,
        // so committed_end can't move past entry 5.
        k.broken = true;
        return;
    }
    ++k.next;
    ++k.pending;
}

void JournalCacheMap::add_run(PerKind &kind, std::size_t first, std::size_t count, std::size_t slot,
                              qint64 row)
{
    if (count == 0)
        return;
    // Extends the last run when cache indexes and rows both follow on: 100 entries from row 0 plus
    // 20 at index 100, row 100 become one run of 120.
    if (!kind.runs.empty()) {
        Run &last = kind.runs.back();
        if (last.slot == slot && last.cache_first + last.count == first &&
            last.row + qint64(last.count) == row) {
            last.count += count;
            return;
        }
    }
    kind.runs.push_back({first, count, slot, row});
}

void JournalCacheMap::batch_sent()
{
    // Without a slot the entries stay pending until a session begins.
    if (slots_.empty())
        return;
    const std::size_t slot = slots_.size() - 1;
    for (std::size_t k = 0; k < 2; ++k) {
        PerKind &kind = kinds_[k];
        Slot &s = slots_[slot];
        // With next 120, pending 20 and 100 rows handed over, entries 100 to 119 get rows 100 to
        // 119.
        add_run(kind, kind.next - kind.pending, kind.pending, slot, s.handed[k]);
        s.handed[k] += qint64(kind.pending);
        kind.pending = 0;
    }
}

void JournalCacheMap::begin_session()
{
    Slot slot;
    slot.ordinal = ++begins_;
    slots_.push_back(slot);
}

void JournalCacheMap::session_begun(qint64 id)
{
    // The nth reply belongs to the nth begin. Replies for slots removed by clear still advance the
    // count, and restored slots keep ordinal 0, which never matches.
    const std::uint64_t ordinal = ++begun_;
    for (Slot &slot : slots_)
        if (slot.ordinal == ordinal)
            slot.id = id;
}

void JournalCacheMap::restored(qint64 id, qint64 console, qint64 measurements)
{
    Slot slot;
    slot.id = id;
    slot.handed[0] = slot.committed[0] = console;
    slot.handed[1] = slot.committed[1] = measurements;
    slots_.push_back(slot);
    const qint64 counts[2] = {console, measurements};
    for (std::size_t k = 0; k < 2; ++k) {
        PerKind &kind = kinds_[k];
        // Restored rows come before anything handed over since, so none may be waiting.
        if (kind.broken || kind.pending != 0) {
            kind.broken = true;
            continue;
        }
        add_run(kind, kind.next, std::size_t(counts[k]), slots_.size() - 1, 0);
        kind.next += std::size_t(counts[k]);
    }
}

void JournalCacheMap::committed(const JournalCommit &commit)
{
    for (Slot &slot : slots_) {
        if (slot.id == commit.session && slot.id != 0) {
            // Once a kind is broken, handed stops counting while rows may still be written, so the
            // commit count is capped to the rows the map knows.
            slot.committed[0] = std::min(commit.console_count, slot.handed[0]);
            slot.committed[1] = std::min(commit.measurement_count, slot.handed[1]);
        }
    }
}

void JournalCacheMap::clear()
{
    // begins_ and begun_ are kept, because a reply for a discarded session may still arrive and
    // has to be counted.
    slots_.clear();
    for (PerKind &kind : kinds_)
        kind = PerKind{};
}

std::size_t JournalCacheMap::committed_end(Kind kind) const
{
    const std::size_t k = of(kind);
    std::size_t end = 0;
    for (const Run &run : kinds_[k].runs) {
        if (run.cache_first != end)
            return end;
        const Slot &slot = slots_[run.slot];
        // A run that starts past the committed rows gives a negative difference, clamped to 0.
        // With 100 entries fully committed and 30 of the next 50, the end is 130.
        const qint64 done = std::clamp<qint64>(slot.committed[k] - run.row, 0, qint64(run.count));
        end += std::size_t(done);
        if (std::size_t(done) < run.count)
            return end;
    }
    return end;
}

std::optional<std::vector<JournalCacheMap::Piece>>
JournalCacheMap::locate(Kind kind, std::size_t first, std::size_t count) const
{
    const std::vector<Run> &runs = kinds_[of(kind)].runs;
    // Finds the first run starting after `first`; the one before it is the only run that can hold
    // that entry.
    auto run = std::upper_bound(runs.begin(), runs.end(), first,
                                [](std::size_t at, const Run &r) { return at < r.cache_first; });
    if (run == runs.begin())
        return std::nullopt;
    --run;
    std::vector<Piece> pieces;
    for (std::size_t at = first, end = first + count; at < end; ++run) {
        // All or nothing: a gap or a session without an id fails the whole request. Commit counts
        // are not checked here.
        if (run == runs.end() || at < run->cache_first || at >= run->cache_first + run->count ||
            slots_[run->slot].id == 0)
            return std::nullopt;
        const std::size_t skip = at - run->cache_first;
        const std::size_t take = std::min(run->count - skip, end - at);
        pieces.push_back({slots_[run->slot].id, run->row + qint64(skip), take});
        at += take;
    }
    return pieces;
}

std::vector<qint64> JournalCacheMap::sessions_holding(std::size_t console,
                                                      std::size_t measurements) const
{
    std::vector<qint64> ids;
    const std::size_t limits[2] = {console, measurements};
    // A run counts as soon as its first entry lies below the limit. One session can appear under
    // both kinds, hence the sort and unique.
    for (std::size_t k = 0; k < 2; ++k)
        for (const Run &run : kinds_[k].runs)
            if (run.cache_first < limits[k] && slots_[run.slot].id != 0)
                ids.push_back(slots_[run.slot].id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}
