/*
 * Completes a copy of the services with the real implementation of each empty member, while
 * supplied members, the cache window and the original object stay unchanged.
 */
#include "gui/app/app_services.h"

#include "core/publish/password_store.h"
#include "core/serial/serial_port.h"
#include "core/util/console_output.h"

Services Services::with_defaults() const
{
    Services s = *this;
    if (!s.prompts)
        s.prompts = std::make_shared<Prompts>();
    if (!s.clock)
        s.clock = local_now;
    if (!s.ports)
        s.ports = make_system_port_provider();
    if (!s.print)
        s.print = print_line_to_stdout;
    if (!s.passwords)
        s.passwords = make_keychain_password_store();
    return s;
}
