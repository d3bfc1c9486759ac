/*
 * Lists the machine's serial ports through QSerialPortInfo, behind the PortProvider interface that
 * make_system_port_provider() hands out. A scan that finds nothing gives an empty list, with no
 * error set.
 */
#include "serial/serial_port.h"

#include <QSerialPort>
#include <QSerialPortInfo>

namespace {

class SystemPortProvider final : public PortProvider
{
public:
    PortListResult list_ports() override
    {
        PortListResult result;
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
            result.device_names << info.portName();
#else
            // The full device path, such as /dev/ttyUSB0; the Windows branch gives the short name,
            // such as COM3.
            result.device_names << info.systemLocation();
#endif
        }
        return result;
    }

    OpenResult open(const PortSettings &) override
    {
        return {nullptr, QStringLiteral("opening ports is not available yet")};
    }
};

} // namespace

std::shared_ptr<PortProvider> make_system_port_provider()
{
    return std::make_shared<SystemPortProvider>();
}
