#pragma once

#include "core/util/local_time.h"
#include "gui/widgets/prompts.h"

#include <cstddef>
#include <functional>
#include <memory>

class PortProvider;
class PasswordStore;

// The program's outside world, each member defaulting to the real thing; tests replace them.
struct Services
{
    std::shared_ptr<Prompts> prompts;
    std::function<LocalDateTime()> clock;
    std::shared_ptr<PortProvider> ports;
    std::function<void(const QString &)> print;
    // Where the broker's password is kept: the desktop's keyring.
    std::shared_ptr<PasswordStore> passwords;
    // How many of the newest entries of each cache stay in memory while the journal holds the
    // older ones; 0 for the program's own choice. Tests make it small.
    std::size_t cache_window = 0;

    // Fills every member that is still empty with the real implementation.
    Services with_defaults() const;
};
