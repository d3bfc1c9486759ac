/*
 * Runs the publisher against a local test broker and looks at the result from the far side,
 * through a subscriber. Readings take one path: the logger writes them to a journal in a temporary
 * folder, the publisher started on that folder sends them, and the subscriber collects the
 * messages. The journal also keeps how far publishing got, which is what the restart tests rely
 * on. Tests subscribe before readings are sent, so arrivals can be counted exactly. Two tests
 * replace the connecting function instead and need no broker.
 */
#include "core/publish/mqtt_connection.h"
#include "core/publish/mqtt_publisher.h"
#include "support/journal_fixture.h"
#include "support/mqtt_broker.h"
#include "support/mqtt_subscriber.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QString PORT_NAME = QStringLiteral("/dev/ttyUSB0");
const QString MEASUREMENTS = QStringLiteral("lab/scales/bench-1/measurements");
const QString LAST = QStringLiteral("lab/scales/bench-1/last");
const QString CONSOLE = QStringLiteral("lab/scales/bench-1/console");
const QString STATUS = QStringLiteral("lab/scales/bench-1/status");

// The defaults are QoS 1 without console lines. Prefix and station here must match the topic
// constants above, since the tests compare against those full names.
MqttOptions options_for(int port, int qos = 1, bool console = false)
{
    MqttOptions o;
    o.broker.host = QStringLiteral("127.0.0.1");
    o.broker.port = port;
    o.topic_prefix = QStringLiteral("lab/scales");
    o.station = QStringLiteral("bench-1");
    o.qos = qos;
    o.console = console;
    return o;
}

// Reading n: a console line, then its measurement "n.50 g".
JournalBatch readings(int first, int count)
{
    JournalBatch b;
    for (int n = first; n < first + count; ++n) {
        // The marker ends at the dot, so n = 7 gives "+7.50 g". Clock time, "RAW" and arrow are
        // there because the publisher has to take such a line apart into a time and a text.
        b.add_console(QStringLiteral("[05:21:38.912] RAW \u2192 +%1.50 g\n").arg(n));
        b.add_measurement(QStringLiteral("2026-12-17 05:21:38.912"), QStringLiteral("%1.50").arg(n),
                          QStringLiteral("g"));
    }
    return b;
}

// The journal of one logger: a writer that tells the publisher after each commit.
struct Logger
{
    explicit Logger(const QString &folder) : w(folder, 20ms) {}
    // Told until the returned link goes, which must be before the publisher goes.
    struct Link
    {
        QMetaObject::Connection connection;
        ~Link() { QObject::disconnect(connection); }
    };
    [[nodiscard]] std::unique_ptr<Link> attach(MqttPublisher &publisher)
    {
        return std::make_unique<Link>(
            Link{QObject::connect(&w.writer, &JournalWriter::committed, &w.writer,
                                  [&publisher] { publisher.notify_committed(); })});
    }
    qint64 begin()
    {
        w.writer.begin_session({QDateTime::currentDateTime(), PORT_NAME, {}});
        // The counter moves on after its old value is used, so the first call asks for session 0
        // of this logger and the next for session 1. The result is the number that appears as
        // "session" in the messages.
        return w.session(sessions++);
    }
    // Returning from here does not mean the readings are committed. Tests that depend on that wait
    // for the writer's committed signal or for the publisher's queue count.
    void write(int first, int count) { w.writer.append(readings(first, count)); }

    WriterUnderTest w;
    int sessions = 0;
};

QJsonObject measurement(qint64 session, int seq, int n)
{
    // The value is a JSON string, which keeps the digits as they were: "7.50" stays "7.50" where a
    // number would become 7.5. seq and n are separate because seq starts at 1 in each session
    // while n runs on through the test.
    return {{QStringLiteral("seq"), seq},
            {QStringLiteral("session"), session},
            {QStringLiteral("time"), QStringLiteral("2026-12-17 05:21:38.912")},
            {QStringLiteral("value"), QStringLiteral("%1.50").arg(n)},
            {QStringLiteral("unit"), QStringLiteral("g")},
            {QStringLiteral("port"), PORT_NAME}};
}

// The seq numbers of each session in the order they first arrived.
std::map<qint64, std::vector<int>> first_arrivals(const std::vector<MqttTestSubscriber::Message> &m)
{
    // QoS 1 allows a message to arrive twice, so repeats are dropped but the order is kept.
    // Arrivals 1, 2, 3, 2, 3, 4 become 1, 2, 3, 4, while 1, 3, 2 stays as it is and fails against
    // one_to(3). A session without messages gives an empty list when looked up with [].
    std::map<qint64, std::vector<int>> seen;
    for (const MqttTestSubscriber::Message &message : m) {
        const QJsonObject o = message.json();
        std::vector<int> &seqs = seen[o.value(QStringLiteral("session")).toInteger()];
        const int seq = o.value(QStringLiteral("seq")).toInt();
        if (std::find(seqs.begin(), seqs.end(), seq) == seqs.end())
            seqs.push_back(seq);
    }
    return seen;
}

std::vector<int> one_to(int n)
{
    std::vector<int> v(n);
    std::iota(v.begin(), v.end(), 1);
    return v;
}

// A host name's lookup that gets no answer until the test lets it go.
struct HangingLookup
{
    std::mutex mutex;
    std::condition_variable released_changed;
    bool released = false;
    std::atomic<int> entered{0};
    std::atomic<int> left{0};

    static MqttConnection::Connector connector(const std::shared_ptr<HangingLookup> &lookup)
    {
        // The function holds its own share of the lookup state. An attempt given up by the
        // publisher can still be running later, and must find the mutex and counters alive.
        return [lookup](mosquitto *, const char *, int, int) {
            // Counted before the wait, so a test can tell that the attempt is inside the lookup.
            // The second counter rises after the wait, so the two differ exactly while an attempt
            // hangs.
            ++lookup->entered;
            std::unique_lock lock(lookup->mutex);
            // The condition is checked before sleeping and after each wake-up, so a release that
            // came first is not missed and a spurious wake-up does not end the wait.
            lookup->released_changed.wait(lock, [&] { return lookup->released; });
            ++lookup->left;
            return int(MOSQ_ERR_EAI);
        };
    }
    void release()
    {
        {
            // The flag changes under the same mutex the waiting side uses. Otherwise the change
            // could fall between its check and its sleep, and the notification would be lost.
            std::lock_guard lock(mutex);
            released = true;
        }
        released_changed.notify_all();
    }
};

bool connected(const MqttPublisher &p)
{
    // Events are processed while waiting, for up to ten seconds. A timeout gives false, so the
    // caller's QVERIFY reports it.
    return QTest::qWaitFor([&] { return p.status().state == MqttPublisher::State::Connected; },
                           10000);
}

} // namespace

class TestMqttPublisher : public QObject
{
    Q_OBJECT
private slots:
    void topic_parts_are_checked_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("error");
        QTest::newRow("fine") << "lab/scales"
                              << "bench-1"
                              << "";
        QTest::newRow("plus in prefix") << "lab/+"
                                        << "bench-1"
                                        << "wildcards";
        QTest::newRow("hash in station") << "lab"
                                         << "bench#1"
                                         << "wildcards";
        QTest::newRow("empty level") << "lab//scales"
                                     << "bench-1"
                                     << "empty level";
        QTest::newRow("leading slash") << "/lab"
                                       << "bench-1"
                                       << "begin or end";
        QTest::newRow("trailing slash") << "lab/"
                                        << "bench-1"
                                        << "begin or end";
        QTest::newRow("slash in station") << "lab"
                                          << "bench/1"
                                          << "must not contain \"/\"";
        // The station is a single blank, not an empty string: a name of blanks must count as empty
        // too.
        QTest::newRow("empty station") << "lab"
                                       << " "
                                       << "station name must not be empty";
        QTest::newRow("empty prefix") << ""
                                      << "bench-1"
                                      << "prefix must not be empty";
        QTest::newRow("system topic") << "$SYS"
                                      << "bench-1"
                                      << "\"$\"";
    }
    void topic_parts_are_checked()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, station);
        QFETCH(QString, error);
        const MqttTopicsResult result = make_mqtt_topics(prefix, station);
        if (error.isEmpty()) {
            QVERIFY(result.topics);
            // Only one row expects no error, so the full topic names can be written out here. A
            // second valid row would need its own expected names.
            QCOMPARE(result.topics->measurements,
                     QStringLiteral("lab/scales/bench-1/measurements"));
            QCOMPARE(result.topics->status, QStringLiteral("lab/scales/bench-1/status"));
        } else {
            QVERIFY(!result.topics);
            QVERIFY2(result.error.contains(error), qPrintable(result.error));
            MqttOptions options = options_for(1883);
            options.topic_prefix = prefix;
            options.station = station;
            MqttPublisher publisher;
            // Starting must refuse with the very text the topic check gave and leave the publisher
            // not running. No broker is needed, as the options are rejected first.
            QCOMPARE(publisher.start(QDir::tempPath(), options), result.error);
            QVERIFY(!publisher.running());
        }
    }

    void every_measurement_arrives_in_order_data()
    {
        QTest::addColumn<int>("qos");
        QTest::addColumn<bool>("console");
        QTest::newRow("QoS 1") << 1 << false;
        QTest::newRow("QoS 0") << 0 << false;
        QTest::newRow("QoS 1 with console lines") << 1 << true;
    }
    void every_measurement_arrives_in_order()
    {
        QFETCH(int, qos);
        QFETCH(bool, console);
        MqttTestBroker broker;
        QCOMPARE(broker.start(), QString());
        MqttTestSubscriber subscriber;
        // The "#" covers all topics of the station, so measurements, last, console and status
        // arrive at one subscriber.
        QVERIFY(subscriber.subscribe(broker.port(), QStringLiteral("lab/scales/bench-1/#")));
        QTemporaryDir dir;
        Logger logger(dir.path());
        MqttPublisher publisher;
        const auto link = logger.attach(publisher);
        QCOMPARE(publisher.start(dir.path(), options_for(broker.port(), qos, console)),
                 std::nullopt);
        // Being connected means the publisher has already marked its starting place in the
        // journal. Readings written from here on lie after that mark and are all due to be sent.
        QVERIFY(connected(publisher));

        // Two sessions: the second one's numbers start again at 1.
        const qint64 s1 = logger.begin();
        // Five batches of 40 cover n = 0 to 199. The second session goes on with n = 200, but its
        // seq is 1 again.
        for (int b = 0; b < 5; ++b)
            logger.write(b * 40, 40);
        logger.w.writer.end_session(true);
        const qint64 s2 = logger.begin();
        logger.write(200, 30);
        QVERIFY(subscriber.wait_for(MEASUREMENTS, 230));

        std::vector<QJsonObject> expected;
        for (int i = 0; i < 200; ++i)
            expected.push_back(measurement(s1, i + 1, i));
        for (int i = 0; i < 30; ++i)
            expected.push_back(measurement(s2, i + 1, 200 + i));
        std::vector<QJsonObject> got;
        for (const auto &m : subscriber.on(MEASUREMENTS))
            got.push_back(m.json());
        // Comparing the complete lists catches a missing, repeated or swapped message in one step,
        // at either QoS.
        QCOMPARE(got, expected);
        // Compact JSON: no blanks or line breaks between the members.
        QCOMPARE(subscriber.on(MEASUREMENTS).front().payload,
                 QJsonDocument(expected.front()).toJson(QJsonDocument::Compact));

        // The "last" topic is a separate message and can come after the measurement it repeats, so
        // it gets its own wait. The check for empty protects the call to back().
        QVERIFY(QTest::qWaitFor([&] {
            const auto last = subscriber.on(LAST);
            return !last.empty() && last.back().json() == expected.back();
        }));
        QCOMPARE(subscriber.on(STATUS).front().payload, QByteArray("online"));
        if (console) {
            QVERIFY(subscriber.wait_for(CONSOLE, 230));
            // Index 7 is the eighth line: n = 7 with seq 8. The text is what remains once the
            // bracketed time, "RAW", the arrow and the line feed are gone.
            const QJsonObject line = subscriber.on(CONSOLE).at(7).json();
            QCOMPARE(line, (QJsonObject{{QStringLiteral("seq"), 8},
                                        {QStringLiteral("session"), s1},
                                        {QStringLiteral("time"), QStringLiteral("05:21:38.912")},
                                        {QStringLiteral("text"), QStringLiteral("+7.50 g")},
                                        {QStringLiteral("port"), PORT_NAME}}));
        } else {
            QVERIFY(subscriber.on(CONSOLE).empty());
        }
        // 230 measurements, and with console lines another 230, make 460. Copies on "last" and the
        // status messages are not counted. The retry is there because the count may still trail
        // the subscriber's view.
        QTRY_COMPARE(publisher.status().sent, console ? 460 : 230);
        QCOMPARE(publisher.status().queued, 0);

        // Stopping in order says "offline"; a retained "last" awaits a late subscriber.
        publisher.stop();
        // The subscriber has held "online" since the start, so back() is valid here and the wait
        // is for a newer status.
        QVERIFY(QTest::qWaitFor([&] {
            const auto status = subscriber.on(STATUS);
            return status.back().payload == "offline";
        }));
        MqttTestSubscriber late;
        QVERIFY(late.subscribe(broker.port(), LAST));
        QVERIFY(late.wait_for(LAST, 1));
        // A broker sets this flag on a message it had kept from before the subscription, which
        // tells it apart from one published just now.
        QVERIFY(late.on(LAST).front().retained);
        QCOMPARE(late.on(LAST).front().json(), expected.back());
    }

    // The journal holds a console row for every received line. With console lines not
    // published, a backlog still goes out to its end on its own: no commit notice comes while
    // it drains (the rows were committed before the publisher started).
    void a_backlog_behind_console_rows_goes_out_without_a_notice()
    {
        MqttTestBroker broker;
        QCOMPARE(broker.start(), QString());
        MqttTestSubscriber subscriber;
        QVERIFY(subscriber.subscribe(broker.port(), MEASUREMENTS));
        QTemporaryDir dir;
        Logger logger(dir.path());
        const qint64 session = logger.begin();
        constexpr int COUNT = 5000;
        logger.write(0, COUNT);
        // The whole backlog has to be committed before the publisher exists. The check for empty
        // comes first because last() needs at least one signal.
        QTRY_VERIFY(!logger.w.committed.isEmpty() &&
                    logger.w.committed.last().at(0).value<JournalCommit>().measurement_count ==
                        COUNT);
        {
            // Publishing goes on from the first session, as after a broker that was away.
            const std::unique_ptr<JournalStore> store = open_store(dir.path());
            QVERIFY(store);
            // Without a stored place the publisher would start from the present and leave these
            // rows alone. The inner block closes the store again before the publisher opens the
            // journal.
            QVERIFY(
                store->set_progress(QString::fromLatin1(MqttPublisher::PROGRESS_CONSUMER), {0, 0}));
        }
        MqttPublisher publisher;
        QCOMPARE(publisher.start(dir.path(), options_for(broker.port())), std::nullopt);
        QVERIFY(subscriber.wait_for(MEASUREMENTS, COUNT));
        // Behind the 5000 measurements lie as many console rows that are skipped, so a publisher
        // that stopped after a stretch of rows with nothing to send would fall short here.
        QCOMPARE(first_arrivals(subscriber.on(MEASUREMENTS))[session], one_to(COUNT));
        QTRY_COMPARE(publisher.status().queued, 0);
    }

    // The broker goes away mid-stream and comes back: readings wait in the journal, and every
    // seq arrives (some perhaps twice), in order of first arrival.
    void no_seq_is_missing_when_the_broker_restarts()
    {
        MqttTestBroker broker;
        QCOMPARE(broker.start(), QString());
        // A named subscriber keeps its subscription on the broker across the restart.
        MqttTestSubscriber subscriber(QStringLiteral("dashboard"));
        QVERIFY(subscriber.subscribe(broker.port(), MEASUREMENTS));
        QTemporaryDir dir;
        Logger logger(dir.path());
        MqttPublisher publisher;
        const auto link = logger.attach(publisher);
        QCOMPARE(publisher.start(dir.path(), options_for(broker.port())), std::nullopt);
        QVERIFY(connected(publisher));
        const qint64 session = logger.begin();
        constexpr int BATCH = 100;
        for (int b = 0; b < 20; ++b) {
            logger.write(b * BATCH, BATCH);
            // The broker goes away once the sixth batch has been handed to the writer, so up to
            // 600 readings may be sent, on their way or still uncommitted at that moment.
            if (b == 5)
                broker.stop();
            if (b == 12) {
                // Both waits come before the broker returns. They prove that the loss was noticed
                // and that readings piled up, without which the test could pass with no real
                // outage.
                QTRY_VERIFY(publisher.status().state == MqttPublisher::State::Waiting);
                QTRY_VERIFY(publisher.status().queued > 0);
                // The publisher still holds the port from its options, so the broker has to come
                // back on the same one.
                QCOMPARE(broker.start(), QString());
            }
            QTest::qWait(30);
        }
        // Distinct numbers are counted, since repeats would reach 2000 messages too early. Thirty
        // seconds leave room for the pauses between attempts to connect.
        const bool all = QTest::qWaitFor(
            [&] { return first_arrivals(subscriber.on(MEASUREMENTS))[session].size() >= 2000; },
            30000);
        QVERIFY(all);
        QCOMPARE(first_arrivals(subscriber.on(MEASUREMENTS))[session], one_to(2000));
        QTRY_COMPARE(publisher.status().state, MqttPublisher::State::Connected);
    }

    // Readings committed while the program could not publish (broker away, then the program
    // stopped) go out at the next start; what the broker took before is not sent again.
    void unsent_readings_go_out_after_a_restart()
    {
        MqttTestBroker broker;
        QTemporaryDir dir;
        Logger logger(dir.path());
        const qint64 session = logger.begin();
        {
            // The broker is not running yet.
            MqttPublisher first;
            // A broker that has no port yet gives 0, and 1 is used instead. Starting still
            // succeeds: a broker that cannot be reached shows in the status, not in the result of
            // start.
            QCOMPARE(first.start(dir.path(), options_for(broker.port() ? broker.port() : 1)),
                     std::nullopt);
            const auto link = logger.attach(first);
            logger.write(0, 100);
            QTRY_COMPARE(first.status().queued, 100);
            QTRY_COMPARE(first.status().state, MqttPublisher::State::Waiting);
            QVERIFY2(first.status().error.contains(QStringLiteral("refused")),
                     qPrintable(first.status().error));
            first.stop();
        }
        QCOMPARE(broker.start(), QString());
        MqttTestSubscriber subscriber;
        QVERIFY(subscriber.subscribe(broker.port(), MEASUREMENTS));
        {
            MqttPublisher second;
            QCOMPARE(second.start(dir.path(), options_for(broker.port())), std::nullopt);
            QVERIFY(subscriber.wait_for(MEASUREMENTS, 100));
            // The queue must be empty before this publisher goes. Arrival at the subscriber is not
            // enough, because a reading not yet acknowledged would be sent again by the next one.
            QTRY_COMPARE(second.status().queued, 0);
        }
        logger.write(100, 50);
        // The count covers the session so far, 100 and 50. Waiting for it makes sure the new
        // readings are committed before the third publisher starts.
        QTRY_VERIFY(logger.w.committed.last().at(0).value<JournalCommit>().measurement_count ==
                    150);
        MqttPublisher third;
        QCOMPARE(third.start(dir.path(), options_for(broker.port())), std::nullopt);
        QVERIFY(subscriber.wait_for(MEASUREMENTS, 150));
        // The wait above ends at message 150. This pause gives a repeated message time to arrive,
        // so the exact count below can catch it.
        QTest::qWait(300);
        // Each exactly once: the stops kept how far the broker had acknowledged.
        QCOMPARE(subscriber.on(MEASUREMENTS).size(), std::size_t(150));
        QCOMPARE(first_arrivals(subscriber.on(MEASUREMENTS))[session], one_to(150));
    }

    void a_wrong_password_is_refused_and_nothing_is_sent()
    {
        MqttTestBroker broker({.password = true, .tls = false});
        QCOMPARE(broker.start(), QString());
        MqttTestSubscriber subscriber;
        // The subscriber logs in with the right password, so silence on the topics is due to the
        // publisher and not to a subscriber that was refused.
        QVERIFY(subscriber.subscribe(broker.port(), QStringLiteral("lab/#"), 1,
                                     {QString::fromLatin1(MqttTestBroker::USER),
                                      QString::fromLatin1(MqttTestBroker::PASSWORD),
                                      {}}));
        MqttOptions options = options_for(broker.port());
        options.broker.username = QString::fromLatin1(MqttTestBroker::USER);
        options.broker.password = QStringLiteral("wrong");

        // The connection check used on its own must give the same reason as the running publisher
        // does further down.
        const MqttTestResult tested = test_mqtt_connection(options.broker);
        QVERIFY(!tested.ok);
        QVERIFY2(tested.message.contains(QStringLiteral("not authorised")),
                 qPrintable(tested.message));

        QTemporaryDir dir;
        Logger logger(dir.path());
        logger.begin();
        MqttPublisher publisher;
        const auto link = logger.attach(publisher);
        QCOMPARE(publisher.start(dir.path(), options), std::nullopt);
        // Its thread marks where publishing begins before it first connects; readings committed
        // before that mark are not its to send, so they are written once the refusal is known.
        QTRY_VERIFY(publisher.status().error_count > 0);
        QVERIFY2(publisher.status().error.contains(QStringLiteral("not authorised")),
                 qPrintable(publisher.status().error));
        logger.write(0, 20);
        // Queued readings are counted even though no connection has succeeded, so a user can see
        // what is waiting.
        QTRY_COMPARE(publisher.status().queued, 20);
        QTest::qWait(500);
        // It keeps trying (waiting or connecting again), never gets through.
        QVERIFY(publisher.status().state != MqttPublisher::State::Connected);
        QVERIFY(subscriber.messages().empty());
        publisher.stop();

        // With the right password the waiting readings go out.
        options.broker.password = QString::fromLatin1(MqttTestBroker::PASSWORD);
        QVERIFY(test_mqtt_connection(options.broker).ok);
        // The same publisher object is started again after its stop. The readings refused before
        // are still in the journal, and no new ones are written.
        QCOMPARE(publisher.start(dir.path(), options), std::nullopt);
        QVERIFY(subscriber.wait_for(MEASUREMENTS, 20));
    }

    // Stopping (OK in the Publishing dialog, quitting) runs on the GUI thread and must not wait
    // for the network, not even for a host name's lookup that gets no answer.
    void a_stop_does_not_wait_for_a_hanging_lookup()
    {
        const auto lookup = std::make_shared<HangingLookup>();
        QTemporaryDir dir;
        Logger logger(dir.path());
        logger.begin();
        MqttOptions options = options_for(1883);
        options.broker.host = QStringLiteral("broker.example");
        // The replaced function ignores the host name, so no real lookup takes place and the hang
        // is under the test's control.
        MqttPublisher publisher(HangingLookup::connector(lookup));
        std::atomic<bool> stopped{false};
        std::thread stopping;
        // Whatever happens below, the lookup ends and a stop begun is waited for.
        const auto cleanup = qScopeGuard([&] {
            // The release comes before the join, as a stop that did wait for the lookup would
            // otherwise block here for good. The guard is declared after the thread, so it runs
            // before the thread's destructor, which would end the program if the thread were still
            // joinable.
            lookup->release();
            if (stopping.joinable())
                stopping.join();
        });
        QCOMPARE(publisher.start(dir.path(), options), std::nullopt);
        QTRY_COMPARE(lookup->entered.load(), 1);
        QCOMPARE(publisher.status().state, MqttPublisher::State::Connecting);
        // The readings waiting meanwhile are counted.
        const auto link = logger.attach(publisher);
        logger.write(0, 20);
        QTRY_COMPARE(publisher.status().queued, 20);

        // The stop runs on its own thread so that a blocking one fails the wait below instead of
        // hanging the whole test.
        stopping = std::thread([&] {
            publisher.stop();
            stopped = true;
        });
        QTRY_VERIFY(stopped.load());
        // The order is what counts: the stop has returned while the lookup is still inside its
        // wait.
        QCOMPARE(lookup->left.load(), 0);
        QVERIFY(!publisher.running());
        QCOMPARE(publisher.status().state, MqttPublisher::State::Off);
        // The abandoned lookup ends by itself once it gets its answer.
        lookup->release();
        // Waiting for the abandoned attempt shows that it does end, after the publisher has
        // already been switched off.
        QTRY_COMPARE(lookup->left.load(), 1);
    }

    // A broker that stays away with two reasons in turn: each is told once, not at every retry.
    void each_reason_is_told_once_while_the_broker_stays_away()
    {
        // Shared: an attempt given up at the stop may still be running.
        const auto attempts = std::make_shared<std::atomic<int>>(0);
        MqttPublisher publisher([attempts](mosquitto *, const char *, int, int) {
            // The old count decides, so the first and third attempts fail in the lookup and the
            // second and fourth are refused.
            if ((*attempts)++ % 2 == 0)
                return int(MOSQ_ERR_EAI);
            // MOSQ_ERR_ERRNO tells the caller to look for the reason in errno, so errno has to be
            // set just before returning.
            errno = ECONNREFUSED;
            return int(MOSQ_ERR_ERRNO);
        });
        QTemporaryDir dir;
        Logger logger(dir.path());
        logger.begin();
        QCOMPARE(publisher.start(dir.path(), options_for(1883)), std::nullopt);
        // The fourth attempt begins only after the third one's reason was reported.
        QTRY_VERIFY_WITH_TIMEOUT(attempts->load() >= 4, 30000);
        const MqttPublisher::Status status = publisher.status();
        // By now lookup, refusal and lookup have been reported, which is two different reasons.
        // The fourth attempt repeats the refusal, so the count stays at 2 whether or not it has
        // finished.
        QCOMPARE(status.error_count, quint64(2));
        // Either text is right, depending on whether the fourth attempt has already reported its
        // reason.
        QVERIFY2(status.error.contains(QStringLiteral("could not be looked up")) ||
                     status.error.contains(QStringLiteral("refused")),
                 qPrintable(status.error));
        publisher.stop();
    }

    void tls_verifies_the_broker_data()
    {
        QTest::addColumn<bool>("give_ca");
        QTest::addColumn<bool>("allow_untrusted");
        QTest::addColumn<QString>("error");
        QTest::newRow("the test CA trusted") << true << false << "";
        // Neither the CA file nor the permission is given, so the default must refuse. The last
        // row differs from this one in the permission alone.
        QTest::newRow("untrusted certificate refused by default")
            << false << false << "certificate verify failed";
        QTest::newRow("untrusted certificate allowed") << false << true << "";
    }
    void tls_verifies_the_broker()
    {
        QFETCH(bool, give_ca);
        QFETCH(bool, allow_untrusted);
        QFETCH(QString, error);
        MqttTestBroker broker({.password = false, .tls = true});
        QCOMPARE(broker.start(), QString());
        MqttTestSubscriber subscriber;
        // The subscriber gets the CA file in every row, so its own connection works even where the
        // publisher's must fail.
        QVERIFY(subscriber.subscribe(broker.port(), QStringLiteral("lab/#"), 1,
                                     {{}, {}, broker.ca_file()}));
        MqttOptions options = options_for(broker.port());
        options.broker.tls = true;
        options.broker.ca_file = give_ca ? broker.ca_file() : QString();
        options.broker.allow_untrusted = allow_untrusted;

        const MqttTestResult tested = test_mqtt_connection(options.broker);
        // An empty error text stands for success, so one column decides both the result and the
        // message to look for.
        QCOMPARE(tested.ok, error.isEmpty());
        if (!error.isEmpty())
            QVERIFY2(tested.message.contains(error), qPrintable(tested.message));

        QTemporaryDir dir;
        Logger logger(dir.path());
        logger.begin();
        MqttPublisher publisher;
        const auto link = logger.attach(publisher);
        QCOMPARE(publisher.start(dir.path(), options), std::nullopt);
        logger.write(0, 10);
        if (error.isEmpty()) {
            QVERIFY(subscriber.wait_for(MEASUREMENTS, 10));
        } else {
            QTRY_VERIFY(publisher.status().error_count > 0);
            QVERIFY2(publisher.status().error.contains(error),
                     qPrintable(publisher.status().error));
            // Nothing can be waited for when nothing should come, so a fixed half second gives a
            // wrongly sent message time to show up.
            QTest::qWait(500);
            QVERIFY(subscriber.messages().empty());
        }
    }
};

// No window is needed, but an application object is: the waits in these tests run the event loop.
QTEST_GUILESS_MAIN(TestMqttPublisher)
#include "test_mqtt_publisher.moc"
