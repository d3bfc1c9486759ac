/*
 * Runs an MQTT connection on libmosquitto from the caller's own loop. start() hands the first
 * connect, which may block, to a detached thread; wait() polls for its end and from then on drives
 * the socket. The library's callbacks and the error paths move state_ from Connecting to
 * Connected, Closed or Failed, and the other methods look at state_ before they act. Failures end
 * in fail(), which keeps the first reason. test_mqtt_connection takes the same path once and
 * reports the result as text.
 */
#include "core/publish/mqtt_connection.h"

#include "core/util/wake_signal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mosquitto.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// The library's initialisation is global and not thread-safe; call_once lets the first connection
// do it while others wait.
void init_library()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// A null array stands for "not given" and becomes a null pointer in c_str(); an empty string would
// reach the library as a file name.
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

// The refusal codes 1 to 5 of MQTT 3.1.1 get a translated text; other codes fall back to the
// library's own.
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

// The first step's outcome, handed from its thread once it is there.
struct MqttConnection::FirstStep
{
    // The thread's share keeps the client alive when the connection is destroyed during the
    // connect.
    std::shared_ptr<mosquitto> client;
    // rc and error_number are plain fields: the thread writes them before it sets `done` with
    // release order, and they are read only after an acquire load has seen it set.
    int rc = MOSQ_ERR_SUCCESS;
    int error_number = 0;
    std::atomic<bool> done{false};
    WakeSignal finished;
};

// Sets all that has to be in place before the CONNECT goes out: options, callbacks, login, will
// and TLS. Nothing is thrown for a refused setting; the object ends up Failed with a reason, and
// start() then does nothing.
MqttConnection::MqttConnection(const MqttBroker &broker, std::optional<Will> will,
                               std::function<void(int)> published, Connector connector)
    : connector_(connector ? std::move(connector) : Connector(&mosquitto_connect_async)),
      broker_(broker), published_(std::move(published))
{
    init_library();
    // Without a client identifier libmosquitto requires a clean session, hence `true`. `this`
    // comes back as `self` in the callbacks.
    if (mosquitto *created = mosquitto_new(nullptr, true, this))
        client_.reset(created, &mosquitto_destroy);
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
    // A password without a user name is not passed on; a user name with an empty password goes out
    // with no password at all.
    if (!broker.username.isEmpty()) {
        const QByteArray user = broker.username.toUtf8();
        const QByteArray password = broker.password.toUtf8();
        rc = mosquitto_username_pw_set(c, user.constData(),
                                       broker.password.isEmpty() ? nullptr : password.constData());
    }
    // The will travels inside the CONNECT, so it cannot be set later. The last argument makes the
    // broker retain it.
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
    // Checked here because mosquitto_tls_set returns only a code, which would not name the file at
    // fault.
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
    // Either the given CA file or the system directory is passed, not both, so a given CA file is
    // not widened by that directory.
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

MqttConnection::~MqttConnection()
{
    // first_step_ is empty before start() and again once the thread's result was taken. Only in
    // between can the connector still be running and call back into this object.
    if (!first_step_ || !client_)
        return;
    // The first step's thread goes on with the client; nothing of this object may be called
    // from it any more. libmosquitto sets and calls its callbacks under a lock.
    mosquitto *c = client_.get();
    mosquitto_log_callback_set(c, nullptr);
    mosquitto_connect_callback_set(c, nullptr);
    mosquitto_disconnect_callback_set(c, nullptr);
    mosquitto_publish_callback_set(c, nullptr);
}

// Does nothing after a failed constructor or while a first step is under way. The thread gets
// copies of the connector, host, port and keepalive, because it may outlive this object.
void MqttConnection::start()
{
    if (state_ != State::Connecting || first_step_)
        return;
    started_ = std::chrono::steady_clock::now();
    auto step = std::make_shared<FirstStep>();
    step->client = client_;
    try {
        std::thread([step, connector = connector_, host = broker_.host.trimmed().toUtf8(),
                     port = broker_.port, keepalive = broker_.keepalive_seconds] {
            // errno belongs to the thread, so it is saved here for the message; zeroing it first
            // keeps an older error out.
            errno = 0;
            step->rc = connector(step->client.get(), host.constData(), port, keepalive);
            step->error_number = errno;
            // Set before the wake-up is raised, so that whoever is woken by it finds the result
            // ready.
            step->done.store(true, std::memory_order_release);
            step->finished.raise();
        }).detach();
    } catch (const std::system_error &e) {
        fail(QCoreApplication::translate("MqttConnection", "could not start connecting: %1")
                 .arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    // Kept only after the thread has started; otherwise wait() would wait for a result that nobody
    // delivers.
    first_step_ = std::move(step);
}

// True while the connector is still at work. False once its result has been taken, also when it
// failed: wait() then finds the state Failed and leaves the socket alone.
bool MqttConnection::first_step_running(std::chrono::milliseconds timeout, int wake_fd)
{
    if (!first_step_->done.load(std::memory_order_acquire)) {
        pollfd fds[2] = {{first_step_->finished.fd(), POLLIN, 0}, {wake_fd, POLLIN, 0}};
        ::poll(fds, 2, int(timeout.count()));
        // The timeout, `wake_fd` and a signal end the poll as well, so its return alone does not
        // mean the step is done.
        if (!first_step_->done.load(std::memory_order_acquire))
            return true;
    }
    const int rc = first_step_->rc;
    const int error_number = first_step_->error_number;
    first_step_.reset();
    if (rc != MOSQ_ERR_SUCCESS)
        fail_with_code(rc, error_number);
    return false;
}

// The time runs from start() until the broker accepts, so the name lookup, the TCP connect, the
// TLS handshake and the CONNACK share one limit.
void MqttConnection::give_up_if_late()
{
    if (state_ == State::Connecting &&
        std::chrono::steady_clock::now() - started_ > CONNECT_TIMEOUT)
        fail(QCoreApplication::translate("MqttConnection", "no answer from %1:%2 within %3 s")
                 .arg(broker_.host)
                 .arg(broker_.port)
                 .arg(CONNECT_TIMEOUT.count()));
}

// One turn of the loop: sleeps until the socket, `wake_fd` or the timeout ends the poll, then lets
// the library read, write and do its timed work. It has to be called again and again, since
// nothing else moves the connection on.
void MqttConnection::wait(std::chrono::milliseconds timeout, int wake_fd)
{
    if (first_step_) {
        if (first_step_running(timeout, wake_fd)) {
            give_up_if_late();
            return;
        }
        // The socket is there now: the CONNECT goes out below without waiting again.
        timeout = std::chrono::milliseconds(0);
    }
    pollfd fds[2] = {{wake_fd, POLLIN, 0}, {-1, 0, 0}};
    nfds_t count = 1;
    const bool active = state_ == State::Connecting || state_ == State::Connected;
    const int socket = active ? mosquitto_socket(client_.get()) : -1;
    if (socket >= 0) {
        // Writability is asked for only when something is waiting to go out; an idle socket is
        // nearly always writable and would end each poll at once.
        fds[1] = {socket, short(POLLIN | (mosquitto_want_write(client_.get()) ? POLLOUT : 0)), 0};
        count = 2;
    }
    ::poll(fds, count, int(timeout.count()));
    if (socket < 0)
        return;
    mosquitto *c = client_.get();
    int rc = MOSQ_ERR_SUCCESS;
    // Errors and hang-ups go to the read as well, which turns them into a return code. Callbacks
    // run inside these loop calls and can change state_, which is why it is tested again before
    // the write and before the timed work.
    if (fds[1].revents & (POLLIN | POLLERR | POLLHUP))
        rc = mosquitto_loop_read(c, 100);
    if (rc == MOSQ_ERR_SUCCESS && (state_ == State::Connecting || state_ == State::Connected) &&
        mosquitto_want_write(c))
        rc = mosquitto_loop_write(c, 100);
    // Keepalive pings are sent from here, so it runs even when the socket had nothing to read or
    // write.
    if (rc == MOSQ_ERR_SUCCESS && (state_ == State::Connecting || state_ == State::Connected))
        rc = mosquitto_loop_misc(c);
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN)
        fail_with_code(rc);
    give_up_if_late();
}

// Returns the message id that on_publish later reports as done. No value means that the message
// was not taken, either for lack of a connection or because the library refused it; a refusal
// fails the whole connection.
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

// While the socket is corked the kernel sends full segments only, so many small packets share one;
// releasing it sends the rest at once. Each hold therefore needs its release after the batch.
// Without TCP_CORK the call has no effect.
void MqttConnection::hold_sends(bool hold)
{
#ifdef TCP_CORK
    if (state_ != State::Connected)
        return;
    const int socket = mosquitto_socket(client_.get());
    if (socket < 0)
        return;
    const int on = hold ? 1 : 0;
    ::setsockopt(socket, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
#else
    Q_UNUSED(hold);
#endif
}

// Sends the DISCONNECT, then keeps the loop turning until on_disconnect changes the state, the
// socket is gone or the time is up. The state ends as Closed in each of these cases, even when an
// error came in between.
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
    // If the broker then drops the connection, on_disconnect may report a code too; fail() keeps
    // this more telling text.
    c->fail(QCoreApplication::translate("MqttConnection", "the broker refused the connection: %1")
                .arg(connack_reason(rc)));
}

void MqttConnection::on_disconnect(mosquitto *, void *self, int rc)
{
    auto *c = static_cast<MqttConnection *>(self);
    // Zero means that this side asked for the end with mosquitto_disconnect; other codes are a
    // loss.
    if (rc == 0)
        c->state_ = State::Closed;
    else
        c->fail_with_code(rc);
}

// With QoS 1 or 2 this comes after the broker's acknowledgement, with QoS 0 once the message has
// been handed to the system. `published_` may be empty.
void MqttConnection::on_publish(mosquitto *, void *self, int mid)
{
    auto *c = static_cast<MqttConnection *>(self);
    if (c->published_)
        c->published_(mid);
}

// Keeps the latest error line only, for fail_with_code to quote. It can run on the first step's
// thread, whose result is not looked at before the connector has returned.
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

// Reads errno on the calling thread, so it has to follow the failed library call directly. The
// first step passes the value it saved instead.
void MqttConnection::fail_with_code(int rc)
{
    fail_with_code(rc, errno);
}

void MqttConnection::fail_with_code(int rc, int error_number)
{
    // A failed handshake may also surface as a lost connection; then only the logged line shows
    // that TLS was the cause.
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
    // With errno ECONNREFUSED, for instance, this reads "localhost:1883: Connection refused".
    if (rc == MOSQ_ERR_ERRNO) {
        fail(QStringLiteral("%1:%2: %3")
                 .arg(broker_.host)
                 .arg(broker_.port)
                 .arg(QString::fromLocal8Bit(std::strerror(error_number))));
        return;
    }
    if (rc == MOSQ_ERR_EAI) {
        fail(
            QCoreApplication::translate("MqttConnection", "the host name %1 could not be looked up")
                .arg(broker_.host));
        return;
    }
    // Only an accepted connection can be "lost" in these words; one that breaks off earlier gets
    // the library's text below.
    if (rc == MOSQ_ERR_CONN_LOST && state_ == State::Connected) {
        fail(
            QCoreApplication::translate("MqttConnection", "the connection to the broker was lost"));
        return;
    }
    fail(QString::fromUtf8(mosquitto_strerror(rc)));
}

// Blocks the caller for about `timeout`, plus up to a second for the orderly close. Settings
// refused in the constructor skip the loop and come back as the error text.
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
    // Returning here can destroy the connection while its thread is still in the connector; the
    // destructor detaches the callbacks and the thread keeps its share of the client.
    case MqttConnection::State::Connecting:
        return {false, QCoreApplication::translate("MqttConnection", "No answer from %1:%2.")
                           .arg(broker.host)
                           .arg(broker.port)};
    default:
        return {false, connection.error()};
    }
}
