#include "core/publish/mqtt_connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mosquitto.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

void init_library()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QByteArray or_null(const QString &text)
{
    return text.isEmpty() ? QByteArray() : QFile::encodeName(text);
}

const char *c_str(const QByteArray &bytes)
{
    return bytes.isNull() ? nullptr : bytes.constData();
}

// Where Debian keeps the system's certificate authorities, for a broker with a public
// certificate when no CA file is given.
constexpr char SYSTEM_CA_PATH[] = "/etc/ssl/certs";

QString connack_reason(int rc)
{
    switch (rc) {
    case 1:
        return QCoreApplication::translate("MqttConnection",
                                           "the broker does not accept this MQTT protocol version");
    case 2:
        return QCoreApplication::translate("MqttConnection",
                                           "the broker rejected the client identifier");
    case 3:
        return QCoreApplication::translate("MqttConnection", "the broker is unavailable");
    case 4:
        return QCoreApplication::translate("MqttConnection", "wrong user name or password");
    case 5:
        return QCoreApplication::translate("MqttConnection",
                                           "not authorised (check the user name and password)");
    default:
        return QString::fromUtf8(mosquitto_connack_string(rc));
    }
}

} // namespace

void MqttConnection::Deleter::operator()(mosquitto *m) const
{
    mosquitto_destroy(m);
}

MqttConnection::MqttConnection(const MqttBroker &broker, std::optional<Will> will,
                               std::function<void(int)> published)
    : broker_(broker), published_(std::move(published))
{
    init_library();
    client_.reset(mosquitto_new(nullptr, true, this));
    if (!client_) {
        fail(QCoreApplication::translate("MqttConnection", "could not create an MQTT client"));
        return;
    }
    mosquitto *c = client_.get();
    mosquitto_int_option(c, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Many readings may wait for their acknowledgement at once; the owner bounds how many.
    mosquitto_int_option(c, MOSQ_OPT_SEND_MAXIMUM, 65535);
    mosquitto_connect_callback_set(c, &MqttConnection::on_connect);
    mosquitto_disconnect_callback_set(c, &MqttConnection::on_disconnect);
    mosquitto_publish_callback_set(c, &MqttConnection::on_publish);
    mosquitto_log_callback_set(c, &MqttConnection::on_log);
    int rc = MOSQ_ERR_SUCCESS;
    if (!broker.username.isEmpty()) {
        const QByteArray user = broker.username.toUtf8();
        const QByteArray password = broker.password.toUtf8();
        rc = mosquitto_username_pw_set(c, user.constData(),
                                       broker.password.isEmpty() ? nullptr : password.constData());
    }
    if (rc == MOSQ_ERR_SUCCESS && will) {
        const QByteArray topic = will->topic.toUtf8();
        rc = mosquitto_will_set(c, topic.constData(), int(will->payload.size()),
                                will->payload.constData(), will->qos, true);
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        fail_with_code(rc);
        return;
    }
    if (!broker.tls)
        return;
    for (const QString &file : {broker.ca_file, broker.client_cert, broker.client_key}) {
        if (!file.isEmpty() && !QFileInfo(file).isReadable()) {
            fail(QCoreApplication::translate("MqttConnection", "cannot read %1")
                     .arg(QDir::toNativeSeparators(file)));
            return;
        }
    }
    const QByteArray ca = or_null(broker.ca_file);
    const QByteArray cert = or_null(broker.client_cert);
    const QByteArray key = or_null(broker.client_key);
    if (broker.ca_file.isEmpty())
        mosquitto_int_option(c, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    rc = mosquitto_tls_set(c, c_str(ca), ca.isNull() ? SYSTEM_CA_PATH : nullptr, c_str(cert),
                           c_str(key), nullptr);
    if (rc == MOSQ_ERR_SUCCESS && broker.allow_untrusted) {
        // Neither the chain nor the host name is checked: for test brokers only.
        rc = mosquitto_tls_opts_set(c, 0, nullptr, nullptr);
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_tls_insecure_set(c, true);
    }
    if (rc != MOSQ_ERR_SUCCESS)
        fail(QCoreApplication::translate("MqttConnection", "the TLS settings were refused: %1")
                 .arg(QString::fromUtf8(mosquitto_strerror(rc))));
}

MqttConnection::~MqttConnection() = default;

void MqttConnection::start()
{
    if (state_ != State::Connecting)
        return;
    started_ = std::chrono::steady_clock::now();
    const QByteArray host = broker_.host.trimmed().toUtf8();
    errno = 0;
    const int rc = mosquitto_connect_async(client_.get(), host.constData(), broker_.port,
                                           broker_.keepalive_seconds);
    if (rc != MOSQ_ERR_SUCCESS)
        fail_with_code(rc);
}

void MqttConnection::wait(std::chrono::milliseconds timeout, int wake_fd)
{
    pollfd fds[2] = {{wake_fd, POLLIN, 0}, {-1, 0, 0}};
    nfds_t count = 1;
    const bool active = state_ == State::Connecting || state_ == State::Connected;
    const int socket = active ? mosquitto_socket(client_.get()) : -1;
    if (socket >= 0) {
        fds[1] = {socket, short(POLLIN | (mosquitto_want_write(client_.get()) ? POLLOUT : 0)), 0};
        count = 2;
    }
    ::poll(fds, count, int(timeout.count()));
    if (socket < 0)
        return;
    mosquitto *c = client_.get();
    int rc = MOSQ_ERR_SUCCESS;
    if (fds[1].revents & (POLLIN | POLLERR | POLLHUP))
        rc = mosquitto_loop_read(c, 100);
    if (rc == MOSQ_ERR_SUCCESS && (state_ == State::Connecting || state_ == State::Connected) &&
        mosquitto_want_write(c))
        rc = mosquitto_loop_write(c, 100);
    if (rc == MOSQ_ERR_SUCCESS && (state_ == State::Connecting || state_ == State::Connected))
        rc = mosquitto_loop_misc(c);
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN)
        fail_with_code(rc);
    if (state_ == State::Connecting &&
        std::chrono::steady_clock::now() - started_ > CONNECT_TIMEOUT)
        fail(QCoreApplication::translate("MqttConnection", "no answer from %1:%2 within %3 s")
                 .arg(broker_.host)
                 .arg(broker_.port)
                 .arg(CONNECT_TIMEOUT.count()));
}

std::optional<int> MqttConnection::publish(const QByteArray &topic, const QByteArray &payload,
                                           int qos, bool retain)
{
    if (state_ != State::Connected)
        return std::nullopt;
    int mid = 0;
    const int rc = mosquitto_publish(client_.get(), &mid, topic.constData(), int(payload.size()),
                                     payload.constData(), qos, retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        fail_with_code(rc);
        return std::nullopt;
    }
    return mid;
}

void MqttConnection::hold_sends(bool hold)
{
#ifdef TCP_CORK
    const int socket = mosquitto_socket(client_.get());
    if (socket < 0 || state_ != State::Connected)
        return;
    const int on = hold ? 1 : 0;
    ::setsockopt(socket, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
#else
    Q_UNUSED(hold);
#endif
}

void MqttConnection::close(std::chrono::milliseconds timeout)
{
    if (state_ != State::Connected)
        return;
    mosquitto_disconnect(client_.get());
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (state_ == State::Connected && mosquitto_socket(client_.get()) >= 0 &&
           std::chrono::steady_clock::now() < until)
        wait(std::chrono::milliseconds(20));
    state_ = State::Closed;
}

void MqttConnection::on_connect(mosquitto *, void *self, int rc)
{
    auto *c = static_cast<MqttConnection *>(self);
    if (rc == 0) {
        c->state_ = State::Connected;
        // The log is read for the reasons a connection fails (TLS tells them only there); once
        // connected it would format a line for every packet.
        mosquitto_log_callback_set(c->client_.get(), nullptr);
        return;
    }
    c->fail(QCoreApplication::translate("MqttConnection", "the broker refused the connection: %1")
                .arg(connack_reason(rc)));
}

void MqttConnection::on_disconnect(mosquitto *, void *self, int rc)
{
    auto *c = static_cast<MqttConnection *>(self);
    if (rc == 0)
        c->state_ = State::Closed;
    else
        c->fail_with_code(rc);
}

void MqttConnection::on_publish(mosquitto *, void *self, int mid)
{
    auto *c = static_cast<MqttConnection *>(self);
    if (c->published_)
        c->published_(mid);
}

void MqttConnection::on_log(mosquitto *, void *self, int level, const char *text)
{
    if (level == MOSQ_LOG_ERR)
        static_cast<MqttConnection *>(self)->logged_error_ = QString::fromUtf8(text);
}

void MqttConnection::fail(const QString &reason)
{
    // The first reason is the one that explains; what follows is its consequence.
    if (state_ == State::Failed)
        return;
    state_ = State::Failed;
    error_ = reason;
}

void MqttConnection::fail_with_code(int rc)
{
    if (rc == MOSQ_ERR_TLS ||
        (rc == MOSQ_ERR_CONN_LOST && logged_error_.contains(QStringLiteral("OpenSSL")))) {
        QString detail = logged_error_;
        // "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed"
        if (const qsizetype cut = detail.lastIndexOf(QStringLiteral("::")); cut >= 0)
            detail = detail.mid(cut + 2);
        fail(QCoreApplication::translate("MqttConnection", "the TLS connection failed: %1")
                 .arg(detail.isEmpty()
                          ? QCoreApplication::translate("MqttConnection", "handshake error")
                          : detail));
        return;
    }
    if (rc == MOSQ_ERR_ERRNO) {
        const int error = errno;
        fail(QStringLiteral("%1:%2: %3")
                 .arg(broker_.host)
                 .arg(broker_.port)
                 .arg(QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    if (rc == MOSQ_ERR_EAI) {
        fail(
            QCoreApplication::translate("MqttConnection", "the host name %1 could not be looked up")
                .arg(broker_.host));
        return;
    }
    if (rc == MOSQ_ERR_CONN_LOST && state_ == State::Connected) {
        fail(
            QCoreApplication::translate("MqttConnection", "the connection to the broker was lost"));
        return;
    }
    fail(QString::fromUtf8(mosquitto_strerror(rc)));
}

MqttTestResult test_mqtt_connection(const MqttBroker &broker, std::chrono::milliseconds timeout)
{
    MqttConnection connection(broker, std::nullopt);
    connection.start();
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (connection.state() == MqttConnection::State::Connecting &&
           std::chrono::steady_clock::now() < until)
        connection.wait(std::chrono::milliseconds(50));
    switch (connection.state()) {
    case MqttConnection::State::Connected:
        connection.close(std::chrono::milliseconds(1000));
        return {true, QCoreApplication::translate("MqttConnection", "Connected to %1:%2.")
                          .arg(broker.host)
                          .arg(broker.port)};
    case MqttConnection::State::Connecting:
        return {false, QCoreApplication::translate("MqttConnection", "No answer from %1:%2.")
                           .arg(broker.host)
                           .arg(broker.port)};
    default:
        return {false, connection.error()};
    }
}
