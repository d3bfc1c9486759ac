#include "core/serial/serial_port.h"

#include "core/serial/line_speed.h"
#include "core/util/wake_signal.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <cstdlib>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <termios.h>
#endif

namespace {

// Where the reader cannot sleep until the port or the stop signal wakes it, it looks at its stop
// flag this often.
constexpr int READ_SLICE_MS = 25;

QSerialPort::Parity qt_parity(Parity parity)
{
    switch (parity) {
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::Mark:
        return QSerialPort::MarkParity;
    case Parity::Space:
        return QSerialPort::SpaceParity;
    case Parity::None:
        break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits qt_stop_bits(StopBits stop_bits)
{
    switch (stop_bits) {
    case StopBits::OneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case StopBits::Two:
        return QSerialPort::TwoStop;
    case StopBits::One:
        break;
    }
    return QSerialPort::OneStop;
}

#ifdef Q_OS_UNIX
// Qt's raw mode leaves a few input flags as the device had them. Every received byte must
// reach the program as it came: no parity check or marking (a byte with a parity or framing
// error is passed on, not dropped or replaced), no stripping of the eighth bit, no CR/LF or
// case translation, no software flow control; a break condition yields no byte at all.
bool make_input_transparent(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    t.c_iflag &= ~tcflag_t(INPCK | IGNPAR | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                           IXANY | BRKINT);
#ifdef IUCLC
    t.c_iflag &= ~tcflag_t(IUCLC);
#endif
    t.c_iflag |= IGNBRK;
    t.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// A UART runs at the rate its clock divides to; more than 3 % off, the bytes are garbage.
bool speed_close_enough(long actual, qint32 wanted)
{
    return std::labs(actual - wanted) * 100 <= static_cast<long>(wanted) * 3;
}
#endif

class QtSerialPort final : public SerialPort
{
public:
    explicit QtSerialPort(std::unique_ptr<QSerialPort> port) : port_(std::move(port)) {}

    bool is_open() const override { return port_->isOpen(); }

    ReadResult read(const WakeSignal &stop) override
    {
        ReadResult result;
        if (!port_->isOpen())
            return result;
        if (port_->bytesAvailable() == 0) {
            const Wait waited = wait_for_port(stop);
            if (waited == Wait::Stopped)
                return result;
            if (!port_->waitForReadyRead(waited == Wait::CannotWait ? READ_SLICE_MS : 0)) {
                const QSerialPort::SerialPortError error = port_->error();
                if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
                    result.port_error = port_->errorString();
                else if (waited == Wait::PortHungUp)
                    result.port_error = QStringLiteral("the device hung up");
                port_->clearError();
                return result;
            }
        }
        result.data = port_->readAll();
        return result;
    }

    void close() override { port_->close(); }

private:
    enum class Wait { PortReady, PortHungUp, Stopped, CannotWait };

    // Sleeps in the kernel until the port has bytes or trouble to report, or the stop is raised;
    // no wake-ups while the line is idle.
    Wait wait_for_port(const WakeSignal &stop) const
    {
#ifdef Q_OS_UNIX
        if (stop.fd() < 0)
            return Wait::CannotWait;
        pollfd fds[2] = {{static_cast<int>(port_->handle()), POLLIN, 0}, { stop.fd(), POLLIN, 0 }};
        int ready = 0;
        do {
            ready = ::poll(fds, 2, -1);
        } while (ready < 0 && errno == EINTR);
        // A failed poll is left to the read, which reports what is wrong with the port.
        if (ready < 0 || (fds[0].revents & POLLIN))
            return Wait::PortReady;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            return Wait::PortHungUp;
        return Wait::Stopped;
#else
        Q_UNUSED(stop);
        return Wait::CannotWait;
#endif
    }

    std::unique_ptr<QSerialPort> port_;
};

class SystemPortProvider final : public PortProvider
{
public:
    PortListResult list_ports() override
    {
        PortListResult result;
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
            const QString device = info.portName();
#else
            const QString device = info.systemLocation();
#endif
            result.device_names << device;
            PortIdentity adapter{device, info.serialNumber(), std::nullopt, std::nullopt};
            if (info.hasVendorIdentifier())
                adapter.vendor_id = info.vendorIdentifier();
            if (info.hasProductIdentifier())
                adapter.product_id = info.productIdentifier();
            result.adapters << adapter;
        }
        return result;
    }

    OpenResult open(const PortSettings &settings) override
    {
        return open_qt_serial_port(settings);
    }
};

} // namespace

std::shared_ptr<PortProvider> make_system_port_provider()
{
    return std::make_shared<SystemPortProvider>();
}

OpenResult open_qt_serial_port(const PortSettings &settings)
{
#ifdef Q_OS_UNIX
    // Qt accepts 1.5 stop bits here and quietly sends and expects 1.
    if (settings.stop_bits == StopBits::OneAndHalf)
        return {nullptr, QCoreApplication::translate(
                             "SerialPort", "1.5 stop bits are not supported on this system")};
#endif
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(settings.device);
    port->setBaudRate(settings.baud_rate);
    port->setDataBits(static_cast<QSerialPort::DataBits>(settings.data_bits));
    port->setParity(qt_parity(settings.parity));
    port->setStopBits(qt_stop_bits(settings.stop_bits));
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadOnly))
        return {nullptr, port->errorString()};

    // A pseudo-terminal or a three-wire adapter has no modem lines; that is no reason to refuse.
    port->setDataTerminalReady(true);
    port->setRequestToSend(true);
    port->clearError();

#ifdef Q_OS_UNIX
    const int fd = static_cast<int>(port->handle());
    if (!make_input_transparent(fd))
        return {nullptr, QCoreApplication::translate(
                             "SerialPort", "the port's input settings could not be made raw")};
    // The driver may settle on another rate than the one asked for and still report success.
    if (const std::optional<long> actual = actual_line_speed(fd);
        actual && !speed_close_enough(*actual, settings.baud_rate)) {
        return {nullptr, QCoreApplication::translate(
                             "SerialPort", "the port cannot run at %1 baud (the driver set %2)")
                             .arg(settings.baud_rate)
                             .arg(*actual)};
    }
#endif

    // Last, so that nothing received under the settings the device had before stays queued.
    port->clear(QSerialPort::Input);
    return {std::make_unique<QtSerialPort>(std::move(port)), QString()};
}
