#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real Mosquitto broker on 127.0.0.1 at a free port, for one test. Its files (configuration,
// password file, certificates, saved state) live in a temporary folder; the port stays the
// same across stop() and start(), and so do the subscriptions it keeps.
class MqttTestBroker
{
public:
    struct Options
    {
        // Only `user` with `password` may log in.
        bool password = false;
        // A TLS listener with a certificate of a test certificate authority made by openssl.
        bool tls = false;
    };
    static constexpr char USER[] = "logger";
    static constexpr char PASSWORD[] = "s3cret";

    explicit MqttTestBroker(Options options);
    MqttTestBroker() : MqttTestBroker(Options{}) {}
    ~MqttTestBroker();

    // Starts the broker and waits until it takes connections; the reason when it does not.
    QString start();
    // Stops it in order (it saves its state, as at a shutdown).
    void stop();

    int port() const { return port_; }
    // The broker's process id while it runs, else 0.
    qint64 pid() const { return process_ ? process_->processId() : 0; }
    // The test CA's certificate (TLS only): what a client must trust.
    QString ca_file() const;

private:
    QString prepare();

    Options options_;
    QTemporaryDir dir_;
    int port_ = 0;
    bool prepared_ = false;
    std::unique_ptr<QProcess> process_;
};
