#pragma once

#include "core/journal/journal_cache_map.h"
#include "core/journal/journal_store.h"
#include "core/journal/journal_types.h"
#include "core/journal/journal_writer.h"

#include <QString>

#include <memory>

// The application's side of the session journal: the store it reads at start and for the
// Sessions window, the one writer of the run, and the lines of the pump tick under way.
struct AppJournal
{
    // Which unclean session the start has offered already, so it is asked about once.
    static constexpr char RECOVERY_CONSUMER[] = "recovery-offered";

    QString folder;
    JournalRetention limits;
    std::unique_ptr<JournalStore> store;
    // Null when the journal could not be opened.
    std::unique_ptr<JournalWriter> writer;
    // The tick's lines in cache order. Lines handled while no session is open (an earlier
    // connection's last lines) wait here for the next Connect, whose session continues the caches.
    JournalBatch batch;
    bool in_session = false;
    // The session being written, once the writer has begun it.
    qint64 session_id = 0;
    bool off = false;
    QString off_reason;
    // Where the caches' entries are in the journal, and how many of the newest entries of each
    // cache stay in memory once older ones are committed: those are read back from the journal.
    JournalCacheMap map;
    static constexpr std::size_t CACHE_WINDOW = 1'000'000;
    std::size_t window = CACHE_WINDOW;

    bool writing() const { return writer && !off; }
};
