#pragma once

#include "support/app_fixture.h"
#include "support/pty_ports.h"

#include <QStringList>

#include <memory>

// The application with one pseudo-terminal as the only listed port, already selected.
struct PtyRig
{
    explicit PtyRig(const QByteArray &config_json = {});

    bool connect(); // presses Connect; true when acquisition runs afterwards
    SerialDataLoggerApp &app() { return f.app(); }

    PtyPair pty;
    std::shared_ptr<TestPortProvider> ports;
    AppFixture f;
};

// Where the connection controls differ from the connected or disconnected form; empty if none.
QStringList connection_form_mismatches(SerialDataLoggerApp &app, bool connected);
