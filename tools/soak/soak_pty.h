#pragma once

#include "serial/serial_port.h"

#include <QByteArray>
#include <QString>

#include <memory>

// A pseudo-terminal: the program opens the slave by its path as its serial port, and the soak
// plays the instrument on the master.
class SoakPty
{
public:
    SoakPty();
    ~SoakPty();
    SoakPty(const SoakPty &) = delete;
    SoakPty &operator=(const SoakPty &) = delete;

    bool ok() const { return master_ >= 0; }
    QString slave_path() const { return path_; }
    // Blocks while the terminal's buffer is full, as a slow reader would make a real line do.
    bool send(const QByteArray &bytes);

private:
    int master_ = -1;
    int slave_ = -1; // kept open so the master never sees the line hang up between opens
    QString path_;
};

// Lists only the pseudo-terminal and opens it through the program's real Qt port.
class SoakPorts final : public PortProvider
{
public:
    explicit SoakPorts(QString path) : path_(std::move(path)), real_(make_system_port_provider()) {}

    PortListResult list_ports() override { return {{path_}, std::nullopt}; }
    OpenResult open(const PortSettings &settings) override { return real_->open(settings); }

private:
    QString path_;
    std::shared_ptr<PortProvider> real_;
};
