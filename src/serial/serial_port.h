#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

enum class Parity { None, Even, Odd, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

struct PortSettings
{
    QString device;
    qint32 baud_rate = 9600;
    int data_bits = 8;
    Parity parity = Parity::None;
    StopBits stop_bits = StopBits::One;
    int read_timeout_ms = 1000;
};

struct ReadResult
{
    QByteArray data;
    std::optional<QString> port_error; // set when the port failed (unplugged, closed under us)
};

// An open port. Used by one thread only: the one that opened it.
class SerialPort
{
public:
    virtual ~SerialPort() = default;
    virtual bool is_open() const = 0;
    virtual qint64 bytes_waiting() = 0;
    // Returns as soon as max_bytes have arrived, or after the read time-out with what came.
    virtual ReadResult read(qint64 max_bytes) = 0;
    virtual void close() = 0;
};

struct PortListResult
{
    QStringList device_names;
    std::optional<QString> error;
};

struct OpenResult
{
    std::unique_ptr<SerialPort> port;
    QString error; // the port's description when port is null
};

class PortProvider
{
public:
    virtual ~PortProvider() = default;
    virtual PortListResult list_ports() = 0;
    virtual OpenResult open(const PortSettings &settings) = 0;
};

std::shared_ptr<PortProvider> make_system_port_provider();
