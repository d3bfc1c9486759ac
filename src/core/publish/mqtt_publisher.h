#pragma once

#include "core/publish/mqtt_connection.h"
#include "core/publish/mqtt_options.h"
#include "core/util/wake_signal.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Publishes what the journal holds to an MQTT broker, from a thread of its own: the journal is
// the queue, so readings wait there while the broker is away (also across restarts) and go out
// in order when it returns. How far publishing got is kept in the journal once the broker has
// acknowledged it (QoS 1) or once it was sent (QoS 0); after a lost connection everything not
// acknowledged goes out again, so a reading may arrive twice but never not at all.
//
// Each measurement goes to "<prefix>/<station>/measurements" as compact JSON with "seq" (its
// place among the measurements of its session, from 1), "session", "time", "value", "unit" and
// "port"; the last one of each batch also, retained, to ".../last"; console lines, when chosen,
// to ".../console" with "text" instead of "value" and "unit". ".../status" is "online" while
// connected and "offline" after (retained; the broker sends "offline" itself if the program
// vanishes).
class MqttPublisher
{
public:
    // The journal's name for how far publishing got.
    static constexpr char PROGRESS_CONSUMER[] = "mqtt";

    enum class State { Off, Connecting, Connected, Waiting, Failed };
    struct Status
    {
        State state = State::Off;
        // Messages the broker took this run.
        qint64 sent = 0;
        // Rows in the journal not yet taken by the broker.
        qint64 queued = 0;
        // The latest reason the broker could not be reached (kept while waiting), or why
        // publishing stopped (Failed).
        QString error;
        // Grows with each reason not told since the last successful connection, so a watcher
        // tells each one once.
        quint64 error_count = 0;
    };

    // `connector`: how each connection makes its first step (the real lookup and connect unless
    // a test gives another).
    explicit MqttPublisher(MqttConnection::Connector connector = {});
    // Stops like stop().
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher &) = delete;
    MqttPublisher &operator=(const MqttPublisher &) = delete;

    // Checks the options and starts publishing the journal in `journal_folder`; the reason when
    // the options cannot be used (nothing is started then).
    std::optional<QString> start(const QString &journal_folder, const MqttOptions &options);
    // Keeps what the broker acknowledged, says "offline" and disconnects; waits for the thread,
    // which never waits for a host name's lookup (a connection still looking up is left behind).
    void stop();
    bool running() const { return thread_.joinable(); }

    // New rows were committed to the journal. Cheap, from any thread, though not while start()
    // or stop() runs.
    void notify_committed();
    Status status() const;

private:
    class Loop;

    const MqttConnection::Connector connector_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> notified_{false};
    // Wakes the thread from its wait on the broker's socket; there only while it runs, so an
    // idle publisher holds no descriptor.
    std::unique_ptr<WakeSignal> wake_;
    mutable std::mutex status_mutex_;
    Status status_;
    friend class Loop;
};
