#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <mutex>
#include <vector>

struct mosquitto;

// A test client that subscribes to a topic filter and records what arrives, with libmosquitto's
// own network thread. A named client keeps its subscription on the broker while away
// (a persistent session), so messages sent meanwhile reach it when it returns.
class MqttTestSubscriber
{
public:
    struct Message
    {
        QString topic;
        QByteArray payload;
        bool retained = false;

        QJsonObject json() const;
    };

    struct Login
    {
        QString user;
        QString password;
        QString ca_file;
    };

    // `client_id` empty: a fresh session each time.
    explicit MqttTestSubscriber(const QString &client_id = {});
    ~MqttTestSubscriber();

    // Connects, subscribes and waits for the broker to confirm.
    bool subscribe(int port, const QString &filter, int qos = 1, const Login &login = {});
    std::vector<Message> messages() const;
    // The messages on one topic, in arrival order.
    std::vector<Message> on(const QString &topic) const;
    // Waits (running the event loop) until `count` messages arrived on `topic`.
    bool wait_for(const QString &topic, std::size_t count, int timeout_ms = 15000) const;

private:
    static void on_connect(mosquitto *, void *self, int rc);
    static void on_subscribe(mosquitto *, void *self, int mid, int count, const int *granted);
    static void on_message(mosquitto *, void *self, const struct mosquitto_message *message);

    mosquitto *client_ = nullptr;
    QByteArray filter_;
    int qos_ = 1;
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
    bool subscribed_ = false;
};
