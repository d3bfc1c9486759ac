#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class WakeSignal;

enum class Parity { None, Even, Odd, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

struct PortSettings
{
    QString device;
    qint32 baud_rate = 9600;
    int data_bits = 8;
    Parity parity = Parity::None;
    StopBits stop_bits = StopBits::One;
};

struct ReadResult
{
    QByteArray data;
    std::optional<QString> port_error; // set when the port failed (unplugged, other side gone)
};

// An open port, receive only. Used by one thread only: the one that opened it.
class SerialPort
{
public:
    virtual ~SerialPort() = default;
    virtual bool is_open() const = 0;
    // Returns every byte waiting; when none are, waits until some arrive, the port fails or
    // `stop` is raised (then with nothing). Where the system cannot wait on the port and the
    // signal at once, it may also return empty after a short wait, so that the caller looks at
    // its stop flag again.
    virtual ReadResult read(const WakeSignal &stop) = 0;
    virtual void close() = 0;
};

// What the system tells of the adapter behind a port; a USB adapter that comes back under
// another name is found by it. Empty or unset where the system does not know.
struct PortIdentity
{
    QString device;
    QString serial_number;
    std::optional<quint16> vendor_id;
    std::optional<quint16> product_id;
};

struct PortListResult
{
    QStringList device_names;
    std::optional<QString> error;
    // What is known of the adapters behind the listed ports; a port may be missing here.
    QList<PortIdentity> adapters;
};

struct OpenResult
{
    std::unique_ptr<SerialPort> port;
    QString error; // the description of the failure when port is null
};

// The system's ports. list_ports runs on the GUI thread, open on the reader thread that will
// use the port, so an implementation must allow both at once.
class PortProvider
{
public:
    virtual ~PortProvider() = default;
    virtual PortListResult list_ports() = 0;
    virtual OpenResult open(const PortSettings &settings) = 0;
};

// Qt SerialPort's list and ports.
std::shared_ptr<PortProvider> make_system_port_provider();

// Opens a device with Qt SerialPort: no flow control, raw bytes, DTR and RTS asserted where the
// device has them, input held before the open discarded. Settings the platform cannot honour
// are refused with a description instead of being quietly changed.
OpenResult open_qt_serial_port(const PortSettings &settings);
