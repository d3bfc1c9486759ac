#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class TimedApplication;

struct HostileFigures
{
    QString name;
    qint64 bytes = 0;   // written to the terminal
    qint64 entries = 0; // console entries they became
    double seconds = 0; // first byte written to the last entry handled
    double longest_stall_ms = 0;
    double bytes_kept_per_byte = 0; // resident memory gained per byte received
    int boxes = 0;
    bool connected = false;
};

// Input no instrument should send, through a pseudo-terminal into the shown window: NUL bytes
// without a line end, one huge line, random bytes without a CR LF. `scale` divides every size.
std::vector<HostileFigures> run_hostile(TimedApplication &qapp, int scale);
