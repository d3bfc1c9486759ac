#pragma once

#include "core/serial/serial_port.h"

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair: the program opens the slave by its path like a serial device, and the
// tests, the benchmark and the soak play the instrument by writing to the master. The slave stays
// open here too, so the master never sees the line hang up between the program's opens.
class PtyPair
{
public:
    enum class Mode { Raw, Cooked };

    // Cooked: the slave starts with the input translations a fresh terminal may carry (CR to LF,
    // eighth-bit stripping, parity checking...), which opening the port must undo.
    explicit PtyPair(Mode mode = Mode::Raw);
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    QString slave_path() const { return path_; }
    int slave_fd() const { return slave_; }
    // Writes every byte, blocking while the terminal's buffer is full, as a serial line with
    // flow control would.
    bool send(const QByteArray &bytes);
    // The instrument goes away, as an unplugged adapter does.
    void close_master();

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

// Lists one device and opens it through the program's real Qt port.
class SinglePortProvider final : public PortProvider
{
public:
    explicit SinglePortProvider(QString path) : path_(std::move(path)) {}

    PortListResult list_ports() override { return {{path_}, std::nullopt, {}}; }
    OpenResult open(const PortSettings &settings) override { return open_qt_serial_port(settings); }

private:
    QString path_;
};
