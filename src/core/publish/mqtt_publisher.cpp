#include "core/publish/mqtt_publisher.h"

#include "core/journal/journal_store.h"
#include "core/publish/feed_payload.h"
#include "core/publish/mqtt_connection.h"
#include "core/publish/publish_feed.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <poll.h>
#include <pthread.h>

#include <chrono>
#include <deque>
#include <set>
#include <unordered_map>
#include <unordered_set>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Messages sent but not yet acknowledged, at most; beyond this the journal waits.
constexpr int WINDOW = 400;
constexpr int CHUNK = 200;
constexpr auto FIRST_RETRY = 250ms;
constexpr auto LONGEST_RETRY = 5s;
// How often the acknowledged position is written to the journal while messages flow. A
// position not yet written only means those readings go out again after a restart.
constexpr auto PROGRESS_EVERY = 200ms;
constexpr auto RETRY_PROGRESS = 20ms;
// The journal is looked at this often even without a notice (a session begun or ended).
constexpr auto RECHECK_EVERY = 1s;
constexpr auto STATUS_EVERY = 250ms;

} // namespace

// The publishing thread's state; lives on that thread only.
class MqttPublisher::Loop
{
public:
    Loop(MqttPublisher &owner, MqttOptions options, const MqttTopics &topics)
        : owner_(owner),
          options_(std::move(options)), topics_{topics.measurements.toUtf8(), topics.last.toUtf8(),
                                                topics.console.toUtf8(), topics.status.toUtf8()}
    {}
    void run(const QString &folder);

private:
    struct Pending
    {
        int mid;
        bool acked;
        FeedPosition after;
    };

    bool open(const QString &folder);
    void connect();
    void publish_more();
    void acknowledged(int mid);
    // A retained message outside the readings' order; true when it went out.
    bool publish_untracked(const QByteArray &topic, const QByteArray &payload, int qos);
    void drop_connection();
    void save_progress(bool now);
    void report(State state, const QString &error = {});
    void update_status(bool force);
    void finish();

    MqttPublisher &owner_;
    const MqttOptions options_;
    // In UTF-8, as they go out.
    struct Topics
    {
        QByteArray measurements, last, console, status;
    };
    const Topics topics_;
    std::unique_ptr<JournalStore> store_;
    std::optional<PublishFeed> feed_;
    std::unique_ptr<MqttConnection> connection_;
    bool online_sent_ = false;
    bool ever_connected_ = false;
    bool more_ = true;
    Clock::time_point retry_at_{};
    Clock::duration retry_delay_ = FIRST_RETRY;
    Clock::time_point next_recheck_{};
    Clock::time_point next_status_{};
    Clock::time_point next_progress_{};
    // Sent, in order, until acknowledged; `base_` is the serial number of the front.
    std::deque<Pending> pending_;
    std::uint64_t base_ = 0;
    std::unordered_map<int, std::uint64_t> serial_of_mid_;
    // Acknowledgements that came before publish() returned the id (QoS 0 goes out at once).
    std::unordered_set<int> early_acks_;
    // Messages whose acknowledgement moves nothing on ("last", "status").
    std::unordered_set<int> untracked_;
    // Everything up to here was taken by the broker.
    FeedPosition acked_;
    FeedPosition saved_;
    qint64 sent_ = 0;
    // The reasons told since the last successful connection.
    std::set<QString> told_errors_;
};

bool MqttPublisher::Loop::open(const QString &folder)
{
    JournalOpenResult opened;
    store_ = JournalStore::open(folder, &opened);
    if (!store_) {
        report(State::Failed,
               QCoreApplication::translate("MqttPublisher", "the journal cannot be read: %1")
                   .arg(opened.error));
        return false;
    }
    feed_.emplace(*store_, options_.console);
    const QString consumer = QString::fromLatin1(PROGRESS_CONSUMER);
    const std::optional<JournalStore::Progress> progress = store_->progress(consumer);
    const std::optional<FeedPosition> start =
        progress ? feed_->position_after(*progress) : std::nullopt;
    if (!start) {
        report(State::Failed,
               QCoreApplication::translate("MqttPublisher", "the journal cannot be read: %1")
                   .arg(progress ? feed_->error() : store_->error()));
        return false;
    }
    feed_->seek(*start);
    acked_ = saved_ = *start;
    // The first start marks where publishing begins, so nothing committed while the broker is
    // away from then on is skipped at a later start.
    if (progress->session == 0 && progress->seq < 0 &&
        !store_->set_progress(consumer, {start->session, start->session == 0 ? 0 : start->seq})) {
        report(State::Failed,
               QCoreApplication::translate("MqttPublisher", "the journal cannot be written: %1")
                   .arg(store_->error()));
        return false;
    }
    // The journal's writer holds the write lock for up to its commit interval; waiting for it
    // would stall publishing. A position that cannot be written at once is tried again shortly
    // (reads never wait in WAL mode). The last one, at the stop, waits as usual.
    QSqlQuery(store_->database()).exec(QStringLiteral("PRAGMA busy_timeout=0"));
    return true;
}

void MqttPublisher::Loop::connect()
{
    MqttConnection::Will will{QString::fromUtf8(topics_.status), QByteArrayLiteral("offline"), 1};
    connection_ = std::make_unique<MqttConnection>(
        options_.broker, will, [this](int mid) { acknowledged(mid); }, owner_.connector_);
    online_sent_ = false;
    connection_->start();
    if (!ever_connected_ && connection_->state() == MqttConnection::State::Connecting)
        report(State::Connecting);
}

void MqttPublisher::Loop::publish_more()
{
    // The messages of one look go out together; released on every way out.
    struct Held
    {
        MqttConnection &connection;
        bool on;
        ~Held()
        {
            if (on)
                connection.hold_sends(false);
        }
    } held{*connection_, more_ && pending_.size() < std::size_t(WINDOW)};
    if (held.on)
        connection_->hold_sends(true);
    while (more_ && pending_.size() < std::size_t(WINDOW)) {
        const int room = std::min<int>(CHUNK, WINDOW - int(pending_.size()));
        const std::optional<std::vector<FeedRow>> rows = feed_->next(room);
        if (!rows) {
            // A read that failed is tried again at the next look.
            more_ = false;
            break;
        }
        // Where the feed stopped, not how many rows it gave: rows of a kind not published
        // take none of the room.
        more_ = !feed_->caught_up();
        const FeedRow *last_measurement = nullptr;
        for (const FeedRow &row : *rows) {
            const bool measurement = row.kind == FeedRow::Kind::Measurement;
            const std::optional<int> mid =
                connection_->publish(measurement ? topics_.measurements : topics_.console,
                                     feed_payload(row), options_.qos, false);
            if (!mid)
                return;
            pending_.push_back({*mid, early_acks_.erase(*mid) > 0, row.after});
            serial_of_mid_[*mid] = base_ + pending_.size() - 1;
            if (measurement)
                last_measurement = &row;
        }
        if (last_measurement &&
            !publish_untracked(topics_.last, feed_payload(*last_measurement), options_.qos))
            return;
        // Acknowledgements that came early are settled now that their ids are known.
        acknowledged(-1);
    }
}

bool MqttPublisher::Loop::publish_untracked(const QByteArray &topic, const QByteArray &payload,
                                            int qos)
{
    const std::optional<int> mid = connection_->publish(topic, payload, qos, true);
    if (mid && early_acks_.erase(*mid) == 0)
        untracked_.insert(*mid);
    return mid.has_value();
}

void MqttPublisher::Loop::acknowledged(int mid)
{
    if (mid >= 0 && untracked_.erase(mid) > 0)
        return;
    if (mid >= 0) {
        const auto found = serial_of_mid_.find(mid);
        if (found == serial_of_mid_.end()) {
            early_acks_.insert(mid);
            return;
        }
        const std::uint64_t serial = found->second;
        serial_of_mid_.erase(found);
        if (serial >= base_ && serial - base_ < pending_.size())
            pending_[serial - base_].acked = true;
    }
    while (!pending_.empty() && pending_.front().acked) {
        serial_of_mid_.erase(pending_.front().mid);
        acked_ = pending_.front().after;
        pending_.pop_front();
        ++base_;
        ++sent_;
    }
}

void MqttPublisher::Loop::drop_connection()
{
    const QString error = connection_->error();
    connection_.reset();
    // What was not acknowledged goes out again from the journal on the next connection.
    pending_.clear();
    serial_of_mid_.clear();
    early_acks_.clear();
    untracked_.clear();
    feed_->seek(acked_);
    more_ = true;
    save_progress(true);
    retry_at_ = Clock::now() + retry_delay_;
    retry_delay_ = std::min<Clock::duration>(retry_delay_ * 2, LONGEST_RETRY);
    report(State::Waiting, error);
}

void MqttPublisher::Loop::save_progress(bool now)
{
    if (acked_ == saved_ || (!now && Clock::now() < next_progress_))
        return;
    // A position before any session (an empty journal) is kept as "from the first session".
    const bool saved = store_->set_progress(QString::fromLatin1(PROGRESS_CONSUMER),
                                            {acked_.session, acked_.session == 0 ? 0 : acked_.seq});
    if (saved)
        saved_ = acked_;
    next_progress_ = Clock::now() + (saved ? PROGRESS_EVERY : RETRY_PROGRESS);
}

void MqttPublisher::Loop::report(State state, const QString &error)
{
    std::lock_guard lock(owner_.status_mutex_);
    owner_.status_.state = state;
    // A broker that stays away may give two reasons in turn (the handshake, then the lost
    // connection): each is told once until a connection succeeds.
    if (state == State::Connected)
        told_errors_.clear();
    if (!error.isEmpty()) {
        owner_.status_.error = error;
        if (told_errors_.insert(error).second)
            ++owner_.status_.error_count;
    }
}

void MqttPublisher::Loop::update_status(bool force)
{
    const Clock::time_point now = Clock::now();
    if (!force && now < next_status_)
        return;
    next_status_ = now + STATUS_EVERY;
    const std::optional<qint64> ahead = feed_->rows_ahead();
    std::lock_guard lock(owner_.status_mutex_);
    owner_.status_.sent = sent_;
    if (ahead)
        owner_.status_.queued = *ahead + qint64(pending_.size());
}

void MqttPublisher::Loop::run(const QString &folder)
{
    if (!open(folder))
        return;
    while (!owner_.stopping_.load()) {
        const Clock::time_point now = Clock::now();
        if (!connection_ && now >= retry_at_)
            connect();
        if (connection_ && connection_->state() == MqttConnection::State::Connected) {
            if (!online_sent_) {
                online_sent_ = true;
                ever_connected_ = true;
                retry_delay_ = FIRST_RETRY;
                publish_untracked(topics_.status, QByteArrayLiteral("online"), 1);
                report(State::Connected);
            }
            if (now >= next_recheck_) {
                more_ = true;
                next_recheck_ = now + RECHECK_EVERY;
            }
            publish_more();
        }
        if (connection_ && (connection_->state() == MqttConnection::State::Failed ||
                            connection_->state() == MqttConnection::State::Closed))
            drop_connection();
        save_progress(false);
        update_status(false);

        const bool busy = connection_ && connection_->state() == MqttConnection::State::Connected &&
                          more_ && pending_.size() < std::size_t(WINDOW);
        std::chrono::milliseconds timeout = busy ? 0ms : pending_.empty() ? 1000ms : 50ms;
        if (!(acked_ == saved_))
            timeout = std::min(timeout, std::chrono::milliseconds(RETRY_PROGRESS));
        if (!connection_)
            timeout = std::clamp(
                std::chrono::duration_cast<std::chrono::milliseconds>(retry_at_ - Clock::now()),
                0ms, 1000ms);
        if (connection_) {
            connection_->wait(timeout, owner_.wake_->fd());
        } else {
            pollfd fd{owner_.wake_->fd(), POLLIN, 0};
            ::poll(&fd, 1, int(timeout.count()));
        }
        // Lowered before the flag is looked at, so a notice in between still counts.
        owner_.wake_->clear();
        if (owner_.notified_.exchange(false))
            more_ = true;
    }
    finish();
}

void MqttPublisher::Loop::finish()
{
    if (connection_ && connection_->state() == MqttConnection::State::Connected) {
        publish_untracked(topics_.status, QByteArrayLiteral("offline"), 1);
        // Waits for what is in flight, so that its acknowledgements count.
        const auto until = Clock::now() + 1s;
        while (!pending_.empty() && connection_->state() == MqttConnection::State::Connected &&
               Clock::now() < until)
            connection_->wait(20ms);
        connection_->close(500ms);
    }
    QSqlQuery(store_->database()).exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    save_progress(true);
    connection_.reset();
    update_status(true);
    std::lock_guard lock(owner_.status_mutex_);
    owner_.status_.state = State::Off;
}

MqttPublisher::MqttPublisher(MqttConnection::Connector connector) : connector_(std::move(connector))
{}

MqttPublisher::~MqttPublisher()
{
    stop();
}

std::optional<QString> MqttPublisher::start(const QString &journal_folder,
                                            const MqttOptions &options)
{
    if (running())
        return QCoreApplication::translate("MqttPublisher", "publishing is running already");
    if (QString error = check_mqtt_options(options); !error.isEmpty())
        return error;
    const MqttTopics topics = *make_mqtt_topics(options.topic_prefix, options.station).topics;
    wake_ = std::make_unique<WakeSignal>();
    stopping_ = false;
    {
        std::lock_guard lock(status_mutex_);
        status_ = Status{};
        status_.state = State::Connecting;
    }
    thread_ = std::thread([this, journal_folder, options, topics] {
    // Named, so that it shows in a debugger, top, and the benchmark's CPU figure.
#ifdef Q_OS_LINUX
        pthread_setname_np(pthread_self(), "mqtt publisher");
#endif
        Loop loop(*this, options, topics);
        loop.run(journal_folder);
    });
    return std::nullopt;
}

void MqttPublisher::stop()
{
    if (!thread_.joinable())
        return;
    stopping_ = true;
    notify_committed();
    thread_.join();
    wake_.reset();
}

void MqttPublisher::notify_committed()
{
    notified_ = true;
    if (wake_)
        wake_->raise();
}

MqttPublisher::Status MqttPublisher::status() const
{
    std::lock_guard lock(status_mutex_);
    return status_;
}
