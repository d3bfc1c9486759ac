#include "gui/app/serial_data_logger_app.h"

#include <QDateTime>

#include <algorithm>

namespace {

QString clock_time(const LocalDateTime &t)
{
    return format_local_time(t, u"%H:%M:%S");
}

qint64 seconds_between(const LocalDateTime &from, const LocalDateTime &to)
{
    auto at = [](const LocalDateTime &t) {
        return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
    };
    return std::max<qint64>(0, at(from).secsTo(at(to)));
}

} // namespace

// No box: at an unattended station it would sit there until someone came. The form stays
// connected, and Disconnect ends the waiting.
void SerialDataLoggerApp::_wait_for_lost_port()
{
    connection_lost_at_ = services_.clock();
    instrument_.acquisition().wait_for_return(services_.ports);
    update_status(
        tr("Connection lost at %1. Waiting for %2 to come back...")
            .arg(clock_time(connection_lost_at_), acquisition().serial_connection()->device()),
        QStringLiteral("warning"));
}

// The lost and the new connection's ids are for the journal, whose next session starts here,
// linked to the lost one's.
void SerialDataLoggerApp::_on_reconnected(std::uint64_t /*lost_connection*/,
                                          std::uint64_t /*new_connection*/)
{
    // The lost port's session ends with everything it received; the next one is linked to it.
    _journal_end_session();
    _journal_begin_session();
    const LocalDateTime now = services_.clock();
    update_status(tr("Reconnected to %1 at %2 (%3 s without data)")
                      .arg(acquisition().serial_connection()->device(), clock_time(now))
                      .arg(seconds_between(connection_lost_at_, now)),
                  QStringLiteral("success"));
}
