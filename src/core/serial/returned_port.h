#pragma once

#include "core/serial/serial_port.h"

#include <QList>
#include <QString>

#include <optional>

// The port the lost adapter came back under, among those listed: by its serial number when it
// has one (another adapter of the same make is not it), otherwise by its vendor and product ids.
// None unless exactly one port matches.
std::optional<QString> find_returned_port(const PortIdentity &lost,
                                          const QList<PortIdentity> &listed);

// One reconnection attempt, made on the thread that will read the port: the lost device by its
// name first, with the same settings; should that fail, the port its adapter is listed under now.
// `device` is set to the name of the port that opened.
OpenResult reopen_lost_port(PortProvider &ports, const PortSettings &settings,
                            const PortIdentity &adapter, QString &device);
