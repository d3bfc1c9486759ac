#pragma once

#include <QtGlobal>

// Where a long task running over several turns of the event loop reports how far it has got,
// and learns whether the user has given up on it. Destroying it closes whatever it shows.
class ProgressReport
{
public:
    virtual ~ProgressReport() = default;
    // Steps done so far out of the maximum it was shown with; false once the user cancelled.
    virtual bool advance(qsizetype done) = 0;
};
