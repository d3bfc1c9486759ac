#pragma once

#include "core/publish/mqtt_options.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct mosquitto;

// One connection attempt to a broker with libmosquitto, driven from the thread that owns it:
// nothing here blocks beyond the wait it is asked for. A lost or refused connection is not
// retried here; the owner makes a new one, so every attempt starts clean.
class MqttConnection
{
public:
    enum class State { Connecting, Connected, Failed, Closed };

    // The first step of connecting: looks the host name up and begins the connection
    // (mosquitto_connect_async unless a test puts a lookup that hangs here). A name lookup
    // cannot be interrupted, so the step runs on a thread of its own, which a connection given
    // up meanwhile leaves behind to end by itself. Returns a libmosquitto error code.
    using Connector =
        std::function<int(mosquitto *client, const char *host, int port, int keepalive)>;

    struct Will
    {
        QString topic;
        QByteArray payload;
        int qos = 1;
    };

    // `published` is called with the message id once the broker acknowledged a QoS 1 message,
    // or once a QoS 0 message went out.
    MqttConnection(const MqttBroker &broker, std::optional<Will> will,
                   std::function<void(int)> published = {}, Connector connector = {});
    ~MqttConnection();
    MqttConnection(const MqttConnection &) = delete;
    MqttConnection &operator=(const MqttConnection &) = delete;

    // Begins connecting without waiting for the network, not even for the host name's lookup.
    void start();
    State state() const { return state_; }
    // Why the connection failed or was refused, for the user.
    const QString &error() const { return error_; }

    // Waits up to `timeout` for the broker or for `wake_fd` (-1 for none) to be readable, and
    // handles what arrived from the broker; lowering `wake_fd` is the caller's. Gives up an attempt
    // that got no answer within the connect time-out.
    void wait(std::chrono::milliseconds timeout, int wake_fd = -1);
    // The message id, or none with error() set (the connection is then failed). The topic is in
    // UTF-8.
    std::optional<int> publish(const QByteArray &topic, const QByteArray &payload, int qos,
                               bool retain);
    // While held, what is published gathers in the system's send buffer and leaves in full
    // segments once released, rather than one small segment (and one wake-up of the broker) per
    // message. Does nothing where the system has no such switch.
    void hold_sends(bool hold);
    // Sends what is queued and says goodbye, waiting at most `timeout`.
    void close(std::chrono::milliseconds timeout);

    static constexpr std::chrono::seconds CONNECT_TIMEOUT{10};

private:
    static void on_connect(mosquitto *, void *self, int rc);
    static void on_disconnect(mosquitto *, void *self, int rc);
    static void on_publish(mosquitto *, void *self, int mid);
    static void on_log(mosquitto *, void *self, int level, const char *text);
    // Waits up to `timeout` for the first step's thread (or `wake_fd`); true while it runs.
    bool first_step_running(std::chrono::milliseconds timeout, int wake_fd);
    void give_up_if_late();
    void fail(const QString &reason);
    void fail_with_code(int rc);
    // `error_number`: errno as the failing call left it.
    void fail_with_code(int rc, int error_number);

    struct FirstStep;
    // Shared with the first step's thread, which may outlive this object.
    std::shared_ptr<mosquitto> client_;
    std::shared_ptr<FirstStep> first_step_;
    Connector connector_;
    MqttBroker broker_;
    std::function<void(int)> published_;
    State state_ = State::Connecting;
    QString error_;
    // The last error the library logged: TLS failures are told only there.
    QString logged_error_;
    std::chrono::steady_clock::time_point started_;
};

// Connects, waits for the broker's answer and disconnects: what "Test Connection" reports. Blocks
// for up to `timeout`; call it off the GUI thread.
struct MqttTestResult
{
    bool ok = false;
    QString message;
};
MqttTestResult
test_mqtt_connection(const MqttBroker &broker,
                     std::chrono::milliseconds timeout = MqttConnection::CONNECT_TIMEOUT);
