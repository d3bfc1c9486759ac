#include "bench_mqtt.h"

#include "core/instrument/instrument.h"
#include "core/journal/journal_store.h"
#include "core/journal/journal_writer.h"
#include "core/publish/mqtt_publisher.h"
#include "core/util/local_time.h"
#include "support/mqtt_broker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <mosquitto.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

qint64 now_us()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

// Counts what arrives; a measurement's value carries the time it was handed over.
struct Counter
{
    std::atomic<qint64> received{0};
    std::mutex mutex;
    std::vector<double> latencies_ms;
    bool subscribed = false;

    static void on_message(mosquitto *, void *self, const mosquitto_message *m)
    {
        auto *c = static_cast<Counter *>(self);
        const QJsonObject o = QJsonDocument::fromJson(
                                  QByteArray(static_cast<const char *>(m->payload), m->payloadlen))
                                  .object();
        const qint64 sent = o.value(QStringLiteral("value")).toString().toLongLong();
        if (sent > 1000000) {
            std::lock_guard lock(c->mutex);
            c->latencies_ms.push_back(double(now_us() - sent) / 1000.0);
        }
        c->received.fetch_add(1);
    }
    static void on_subscribe(mosquitto *, void *self, int, int, const int *)
    {
        auto *c = static_cast<Counter *>(self);
        std::lock_guard lock(c->mutex);
        c->subscribed = true;
    }
};

struct Subscriber
{
    Counter counter;
    mosquitto *client = nullptr;

    bool start(int port, const char *topic)
    {
        mosquitto_lib_init();
        client = mosquitto_new(nullptr, true, &counter);
        mosquitto_message_callback_set(client, &Counter::on_message);
        mosquitto_subscribe_callback_set(client, &Counter::on_subscribe);
        if (mosquitto_connect(client, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS ||
            mosquitto_subscribe(client, nullptr, topic, 1) != MOSQ_ERR_SUCCESS ||
            mosquitto_loop_start(client) != MOSQ_ERR_SUCCESS)
            return false;
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(counter.mutex);
                if (counter.subscribed)
                    return true;
            }
            QThread::msleep(10);
        }
        return false;
    }
    ~Subscriber()
    {
        if (!client)
            return;
        mosquitto_disconnect(client);
        mosquitto_loop_stop(client, true);
        mosquitto_destroy(client);
    }
};

// CPU seconds (user and system) in a /proc stat file.
double cpu_seconds(const QString &stat_path)
{
    QFile stat(stat_path);
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command name's closing parenthesis; utime and stime are the 12th and
    // 13th of them.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) /
           double(::sysconf(_SC_CLK_TCK));
}

// CPU seconds of this process's thread with the given name (the publisher names its own,
// libmosquitto the subscriber's).
double thread_cpu_seconds(const QByteArray &name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            return cpu_seconds(tasks.filePath(tid + QStringLiteral("/stat")));
    }
    return 0;
}

MqttOptions options_for(int port)
{
    MqttOptions o;
    o.broker.host = QStringLiteral("127.0.0.1");
    o.broker.port = port;
    o.station = QStringLiteral("bench");
    o.qos = 1;
    return o;
}

const char TOPIC[] = "serial-data-logger/bench/measurements";

bool wait_until(const std::function<bool()> &done, int timeout_ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// A journal filled the way the program fills it: received lines go through the line handler
// (console entry, measurement) and each tick's lines to the writer, so the journal holds a
// console row for every line beside the measurement rows.
struct LineHandler
{
    explicit LineHandler(std::chrono::milliseconds commit_interval) : writer(commit_interval) {}

    bool open(const QString &folder)
    {
        JournalOpenResult opened;
        store = JournalStore::open(folder, &opened);
        if (!store || writer.open(folder, JournalCheck::Skip))
            return false;
        instrument.journal().attach(*store, writer);
        instrument.journal().begin_session(
            {QDateTime::currentDateTime(), QStringLiteral("/dev/ttyUSB0"), {}});
        time_format = instrument.session().time_format_labels().value(0);
        return true;
    }
    // One pump tick of lines "+  <value> g".
    void tick(const std::vector<QByteArray> &values)
    {
        for (const QByteArray &value : values)
            instrument.take_packet(QByteArrayLiteral("+  ") + value + QByteArrayLiteral(" g"),
                                   u"ascii", time_format);
        instrument.deliver();
        instrument.journal().send_batch();
    }
    void finish()
    {
        instrument.journal().end_session();
        writer.shut_down();
    }

    std::unique_ptr<JournalStore> store;
    JournalWriter writer;
    Instrument instrument{local_now, [](const QString &) {}};
    QString time_format;
};

// Values first+0.50 ... in ticks of up to 3,000 lines.
std::vector<QByteArray> values(qint64 first, qint64 count)
{
    std::vector<QByteArray> v;
    v.reserve(std::size_t(count));
    for (qint64 n = first; n < first + count; ++n)
        v.push_back(QByteArray::number(n % 100000) + QByteArrayLiteral(".50"));
    return v;
}

// A backlog of `readings` in a journal in `folder`; false when it could not be written.
bool write_backlog(const QString &folder, qint64 readings)
{
    LineHandler handler(std::chrono::milliseconds(100));
    if (!handler.open(folder))
        return false;
    for (qint64 done = 0; done < readings; done += 3000)
        handler.tick(values(done, std::min<qint64>(3000, readings - done)));
    handler.finish();
    return true;
}

// Publishing starts again from the first session.
bool rewind(const QString &folder)
{
    JournalOpenResult opened;
    std::unique_ptr<JournalStore> store = JournalStore::open(folder, &opened);
    return store &&
           store->set_progress(QString::fromLatin1(MqttPublisher::PROGRESS_CONSUMER), {0, 0});
}

// The backlog published from the first session on: once with a subscriber that must hold the
// last reading, once with none, until the broker acknowledged the last one.
void throughput(MqttFigures &f, const MqttTestBroker &broker, qint64 readings)
{
    QTemporaryDir dir;
    if (!write_backlog(dir.path(), readings) || !rewind(dir.path())) {
        f.ok = false;
        return;
    }
    {
        Subscriber subscriber;
        if (!subscriber.start(broker.port(), TOPIC)) {
            f.ok = false;
            return;
        }
        const QString broker_stat = QStringLiteral("/proc/%1/stat").arg(broker.pid());
        const double broker_before = cpu_seconds(broker_stat);
        const double subscriber_before = thread_cpu_seconds("mosquitto loop");
        MqttPublisher publisher;
        QElapsedTimer timer;
        timer.start();
        if (publisher.start(dir.path(), options_for(broker.port()))) {
            f.ok = false;
            return;
        }
        const bool all =
            wait_until([&] { return subscriber.counter.received.load() >= readings; }, 600000);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const double cpu = thread_cpu_seconds("mqtt publisher");
        const double broker_cpu = cpu_seconds(broker_stat) - broker_before;
        const double subscriber_cpu = thread_cpu_seconds("mosquitto loop") - subscriber_before;
        publisher.stop();
        f.readings = readings;
        f.readings_per_second = double(readings) / seconds;
        f.cpu_us_per_reading = cpu * 1e6 / double(readings);
        f.broker_cpu_us_per_reading = broker_cpu * 1e6 / double(readings);
        f.subscriber_cpu_us_per_reading = subscriber_cpu * 1e6 / double(readings);
        f.ok = f.ok && all;
    }
    if (!rewind(dir.path())) {
        f.ok = false;
        return;
    }
    MqttPublisher publisher;
    QElapsedTimer timer;
    timer.start();
    if (publisher.start(dir.path(), options_for(broker.port()))) {
        f.ok = false;
        return;
    }
    // The publisher's status is refreshed every 250 ms, which is within the figure's noise.
    const bool all = wait_until([&] { return publisher.status().sent >= readings; }, 600000);
    f.readings_per_second_alone = double(readings) / (double(timer.nsecsElapsed()) / 1e9);
    publisher.stop();
    f.ok = f.ok && all;
}

// The program's path for a live run: the line handler's journal, told of each commit, published
// to a subscriber on the broker.
struct LiveRig
{
    QTemporaryDir dir;
    LineHandler handler{JournalWriter::DEFAULT_COMMIT_INTERVAL};
    Subscriber subscriber;
    MqttPublisher publisher;

    // False when any part could not start or the publisher did not connect.
    bool start(int port)
    {
        if (!handler.open(dir.path()))
            return false;
        QObject::connect(&handler.writer, &JournalWriter::committed, &handler.writer,
                         [this] { publisher.notify_committed(); });
        return subscriber.start(port, TOPIC) && !publisher.start(dir.path(), options_for(port)) &&
               wait_until(
                   [&] { return publisher.status().state == MqttPublisher::State::Connected; },
                   10000);
    }
};

// A pump tick's lines every 100 ms through the journal writer at its usual commit interval.
void latency(MqttFigures &f, int port, int seconds)
{
    LiveRig rig;
    if (!rig.start(port)) {
        f.ok = false;
        return;
    }
    LineHandler &handler = rig.handler;
    Subscriber &subscriber = rig.subscriber;
    MqttPublisher &publisher = rig.publisher;
    constexpr int PER_TICK = 300;
    const int ticks = seconds * 10;
    for (int t = 0; t < ticks; ++t) {
        // Each value is the time of its hand-over.
        handler.tick(std::vector<QByteArray>(PER_TICK, QByteArray::number(now_us())));
        wait_until([] { return false; }, 100);
    }
    const bool all = wait_until(
        [&] { return subscriber.counter.received.load() >= qint64(ticks) * PER_TICK; }, 30000);
    publisher.stop();
    handler.finish();
    std::vector<double> l;
    {
        std::lock_guard lock(subscriber.counter.mutex);
        l = subscriber.counter.latencies_ms;
    }
    if (l.empty() || !all) {
        f.ok = false;
        return;
    }
    std::sort(l.begin(), l.end());
    f.latency_median_ms = l[l.size() / 2];
    f.latency_p99_ms = l[std::min(l.size() - 1, l.size() * 99 / 100)];
}

// `readings` lines received in one pump tick while publishing runs and waits for the journal's
// commits, as in the program: from the hand-over until the subscriber holds the last of them.
void burst(MqttFigures &f, int port, qint64 readings)
{
    LiveRig rig;
    if (!rig.start(port)) {
        f.ok = false;
        return;
    }
    LineHandler &handler = rig.handler;
    Subscriber &subscriber = rig.subscriber;
    MqttPublisher &publisher = rig.publisher;
    const std::vector<QByteArray> lines = values(0, readings);
    QElapsedTimer timer;
    timer.start();
    handler.tick(lines);
    const bool all =
        wait_until([&] { return subscriber.counter.received.load() >= readings; }, 600000);
    f.burst_readings = readings;
    f.burst_readings_per_second = double(readings) / (double(timer.nsecsElapsed()) / 1e9);
    publisher.stop();
    handler.finish();
    f.ok = f.ok && all;
}

} // namespace

MqttFigures run_mqtt(qint64 readings, qint64 burst_readings, int latency_seconds)
{
    MqttFigures f;
    MqttTestBroker broker;
    if (const QString error = broker.start(); !error.isEmpty()) {
        f.skipped = error;
        return f;
    }
    throughput(f, broker, readings);
    burst(f, broker.port(), burst_readings);
    latency(f, broker.port(), latency_seconds);
    return f;
}
