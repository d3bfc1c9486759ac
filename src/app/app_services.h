#pragma once

#include "app/app_prompts.h"
#include "lines/local_time.h"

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

    // Fills every member that is still empty with the real implementation.
    Services with_defaults() const;
};
