/*
 * Collects what a broker delivers, so that a test can wait for messages and compare them.
 * subscribe() connects and starts the library's network thread; that thread runs the static
 * callbacks, which get the object back through the user pointer. The test's thread reads what they
 * store, so subscribed_ and messages_ are used only under mutex_.
 */
#include "support/mqtt_subscriber.h"

#include <QJsonDocument>
#include <QTest>

#include <mosquitto.h>

QJsonObject MqttTestSubscriber::Message::json() const
{
    return QJsonDocument::fromJson(payload).object();
}

MqttTestSubscriber::MqttTestSubscriber(const QString &client_id)
{
    mosquitto_lib_init();
    const QByteArray id = client_id.toUtf8();
    // Without a name the id is null, for which the library demands a clean session. A given name
    // asks for a lasting session, so the broker can hold messages while this client is away.
    client_ =
        mosquitto_new(client_id.isEmpty() ? nullptr : id.constData(), client_id.isEmpty(), this);
    mosquitto_connect_callback_set(client_, &MqttTestSubscriber::on_connect);
    mosquitto_subscribe_callback_set(client_, &MqttTestSubscriber::on_subscribe);
    mosquitto_message_callback_set(client_, &MqttTestSubscriber::on_message);
    mosquitto_reconnect_delay_set(client_, 1, 1, false);
}

MqttTestSubscriber::~MqttTestSubscriber()
{
    // The network thread is stopped before the client is destroyed, as its callbacks use the
    // client and this object.
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, true);
    mosquitto_destroy(client_);
}

bool MqttTestSubscriber::subscribe(int port, const QString &filter, int qos, const Login &login)
{
    // Stored before the network thread starts, since on_connect() reads both without the mutex.
    filter_ = filter.toUtf8();
    qos_ = qos;
    if (!login.user.isEmpty())
        mosquitto_username_pw_set(client_, login.user.toUtf8().constData(),
                                  login.password.toUtf8().constData());
    if (!login.ca_file.isEmpty())
        mosquitto_tls_set(client_, login.ca_file.toUtf8().constData(), nullptr, nullptr, nullptr,
                          nullptr);
    if (mosquitto_connect(client_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS)
        return false;
    mosquitto_loop_start(client_);
    return QTest::qWaitFor(
        [this] {
            std::lock_guard lock(mutex_);
            return subscribed_;
        },
        10000);
}

// Subscribes again at every connection, as a dashboard would after the broker restarted.
void MqttTestSubscriber::on_connect(mosquitto *m, void *self, int rc)
{
    auto *s = static_cast<MqttTestSubscriber *>(self);
    if (rc == 0)
        mosquitto_subscribe(m, nullptr, s->filter_.constData(), s->qos_);
}

void MqttTestSubscriber::on_subscribe(mosquitto *, void *self, int, int, const int *)
{
    auto *s = static_cast<MqttTestSubscriber *>(self);
    std::lock_guard lock(s->mutex_);
    s->subscribed_ = true;
}

void MqttTestSubscriber::on_message(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *s = static_cast<MqttTestSubscriber *>(self);
    std::lock_guard lock(s->mutex_);
    // The library frees the message after the callback, so topic and payload are copied here.
    s->messages_.push_back(
        {QString::fromUtf8(message->topic),
         QByteArray(static_cast<const char *>(message->payload), message->payloadlen),
         message->retain});
}

std::vector<MqttTestSubscriber::Message> MqttTestSubscriber::messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<MqttTestSubscriber::Message> MqttTestSubscriber::on(const QString &topic) const
{
    std::vector<Message> found;
    // messages() returns a copy, so moving out of it leaves messages_ whole.
    for (Message &m : messages())
        if (m.topic == topic)
            found.push_back(std::move(m));
    return found;
}

bool MqttTestSubscriber::wait_for(const QString &topic, std::size_t count, int timeout_ms) const
{
    // The condition is tested again while Qt events are processed, so a program under test in this
    // thread keeps running.
    return QTest::qWaitFor([&] { return on(topic).size() >= count; }, timeout_ms);
}
