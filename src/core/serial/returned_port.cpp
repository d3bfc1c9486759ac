/*
 * Reopening tries the old device name first and lists the ports only when that fails. A single
 * listed entry matching the lost adapter then gets the second and last open. Nothing is kept
 * between calls, so the next attempt starts from the old name again.
 */
#include "core/serial/returned_port.h"

#include <functional>

namespace {

std::optional<QString> only_match(const QList<PortIdentity> &listed,
                                  const std::function<bool(const PortIdentity &)> &matches)
{
    std::optional<QString> found;
    for (const PortIdentity &port : listed) {
        if (!matches(port))
            continue;
        if (found)
            return std::nullopt;
        found = port.device;
    }
    return found;
}

} // namespace

std::optional<QString> find_returned_port(const PortIdentity &lost,
                                          const QList<PortIdentity> &listed)
{
    // A serial number that matches no port, or several, ends the search; the ids are not tried
    // after it.
    if (!lost.serial_number.isEmpty()) {
        return only_match(listed, [&](const PortIdentity &port) {
            return port.serial_number == lost.serial_number;
        });
    }
    // Both must be known: two empty optionals compare equal, so an unknown id would match ports
    // that lack it too.
    if (lost.vendor_id && lost.product_id) {
        return only_match(listed, [&](const PortIdentity &port) {
            return port.vendor_id == lost.vendor_id && port.product_id == lost.product_id;
        });
    }
    return std::nullopt;
}

OpenResult reopen_lost_port(PortProvider &ports, const PortSettings &settings,
                            const PortIdentity &adapter, QString &device)
{
    device = settings.device;
    OpenResult same = ports.open(settings);
    if (same.port)
        return same;
    const PortListResult listed = ports.list_ports();
    if (listed.error)
        return same;
    const std::optional<QString> moved = find_returned_port(adapter, listed.adapters);
    // The old name has just failed, so its error stands.
    if (!moved || *moved == settings.device)
        return same;
    PortSettings elsewhere = settings;
    elsewhere.device = *moved;
    OpenResult result = ports.open(elsewhere);
    // If this open fails too, `device` keeps the old name but the error is the second one.
    if (result.port)
        device = *moved;
    return result;
}
