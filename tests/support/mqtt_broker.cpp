/*
 * Runs a real broker process for a test. The first start() calls prepare(), which picks a port,
 * makes the password file and certificates the options ask for, and writes the configuration;
 * later starts reuse all of it. start() then launches the process and polls the port until a
 * connection succeeds. Functions that can fail return a text with the reason, and an empty one
 * means success. stop() ends the process but leaves the folder, so a following start() finds the
 * saved state.
 */
#include "support/mqtt_broker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port the system is not using now: bound to port 0, read back, released.
int free_port()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port field stays 0, which makes the system choose one, and getsockname() tells which. If
    // either call fails the result is 0, which prepare() reports as no free port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

// Only the TCP connection is tried and nothing is sent, so the check is the same with and without
// TLS.
bool accepts_connections(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

// Runs a tool to the end; its error output when it fails.
QString run_tool(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, arguments);
    // The exit code means something only after a normal exit, so the exit status is tested first.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("%1 failed: %2")
            .arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return {};
}

} // namespace

MqttTestBroker::MqttTestBroker(Options options) : options_(options) {}

MqttTestBroker::~MqttTestBroker()
{
    // Runs before dir_ is destroyed, so the broker still has its folder while it saves its state.
    stop();
}

QString MqttTestBroker::ca_file() const
{
    return dir_.filePath(QStringLiteral("ca.crt"));
}

QString MqttTestBroker::prepare()
{
    const QString folder = dir_.path();
    // Written into the configuration below; a restart keeps it because start() skips prepare()
    // after a success.
    port_ = free_port();
    if (port_ == 0)
        return QStringLiteral("no free port");
    QStringList conf{
        QStringLiteral("listener %1 127.0.0.1").arg(port_),
        QStringLiteral("allow_anonymous %1").arg(options_.password ? "false" : "true"),
        // Subscriptions and queued messages outlive a restart, as on a real site.
        QStringLiteral("persistence true"),
        // A subscriber that is away gets everything on its return, however much.
        QStringLiteral("max_queued_messages 0"),
        QStringLiteral("persistence_location %1/").arg(folder),
        QStringLiteral("log_dest stderr"),
        QStringLiteral("log_type error"),
        QStringLiteral("log_type warning"),
    };
    // Run as root, the broker would otherwise switch to its own user and lose its files.
    if (::geteuid() == 0)
        conf << QStringLiteral("user root");
    if (options_.password) {
        // The file name is relative, as run_tool() works in the folder; the broker is started
        // without a working folder set, so its configuration gets the full path.
        if (QString e =
                run_tool(QStringLiteral("mosquitto_passwd"),
                         {QStringLiteral("-c"), QStringLiteral("-b"), QStringLiteral("passwords"),
                          QString::fromLatin1(USER), QString::fromLatin1(PASSWORD)},
                         folder);
            !e.isEmpty())
            return e;
        conf << QStringLiteral("password_file %1/passwords").arg(folder);
    }
    if (options_.tls) {
        const QString openssl = QStringLiteral("openssl");
        QFile ext(dir_.filePath(QStringLiteral("server.ext")));
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        ext.close();
        // The order matters: the first step makes the authority's key and certificate, the second
        // the server's key and signing request, and the third signs that request with the files of
        // the first. With -nodes the keys have no passphrase, so nothing stops to ask for one.
        const QList<QStringList> steps{
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
             QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
             QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Test CA"),
             QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
             QStringLiteral("ca.crt")},
            {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
             QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
             QStringLiteral("server.csr")},
            {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
             QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
             QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
             QStringLiteral("server.ext"), QStringLiteral("-out"), QStringLiteral("server.crt")},
        };
        for (const QStringList &step : steps)
            if (QString e = run_tool(openssl, step, folder); !e.isEmpty())
                return e;
        conf << QStringLiteral("cafile %1/ca.crt").arg(folder)
             << QStringLiteral("certfile %1/server.crt").arg(folder)
             << QStringLiteral("keyfile %1/server.key").arg(folder);
    }
    QFile file(dir_.filePath(QStringLiteral("mosquitto.conf")));
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write the broker's configuration");
    file.write(conf.join(u'\n').toUtf8() + '\n');
    // Set only at the end, so after a failure the next start() prepares everything again, with a
    // newly chosen port.
    prepared_ = true;
    return {};
}

QString MqttTestBroker::start()
{
    if (!dir_.isValid())
        return QStringLiteral("no temporary folder");
    if (!prepared_)
        if (QString e = prepare(); !e.isEmpty())
            return e;
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that crashes takes its broker with it.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_->start(QStringLiteral("mosquitto"),
                    {QStringLiteral("-c"), dir_.filePath(QStringLiteral("mosquitto.conf"))});
    if (!process_->waitForStarted(5000))
        return QStringLiteral("mosquitto did not start: %1").arg(process_->errorString());
    QElapsedTimer waited;
    waited.start();
    // A started process may not be listening yet, so the port is tried again after pauses of 20
    // ms, for about 10 seconds at most.
    while (!accepts_connections(port_)) {
        if (process_->state() != QProcess::Running || waited.elapsed() > 10000)
            return QStringLiteral("mosquitto does not take connections on port %1").arg(port_);
        QThread::msleep(20);
    }
    return {};
}

void MqttTestBroker::stop()
{
    if (!process_ || process_->state() == QProcess::NotRunning)
        return;
    // SIGTERM lets the broker write its state before it exits. kill() gives it no such chance and
    // is used only when 10 seconds pass without an exit.
    process_->terminate();
    if (!process_->waitForFinished(10000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}
