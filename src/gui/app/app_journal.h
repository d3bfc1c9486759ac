#pragma once

#include "core/journal/journal_store.h"
#include "core/journal/journal_types.h"
#include "core/journal/journal_writer.h"

#include <QString>

#include <memory>

// The application's side of the session journal: the store it reads at start and for the
// Sessions window, and the one writer of the run. Each instrument keeps its own session in it.
struct AppJournal
{
    // Which unclean session the start has offered already, so it is asked about once.
    static constexpr char RECOVERY_CONSUMER[] = "recovery-offered";

    QString folder;
    JournalRetention limits;
    std::unique_ptr<JournalStore> store;
    // Null when the journal could not be opened.
    std::unique_ptr<JournalWriter> writer;
    bool off = false;
    QString off_reason;

    bool writing() const { return writer && !off; }
};
