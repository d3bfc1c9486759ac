#pragma once

#include "core/serial/handoff_queue.h"
#include "core/serial/port_settings.h"
#include "core/serial/reader_worker.h"
#include "core/util/wake_signal.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class PortProvider;
class QSocketNotifier;
class QTimer;

// The port of the running connection, its reader thread, the queue between them and the timing
// of the pump that empties it. Failures come back as values; what the user sees is decided by
// the caller.
class Acquisition : public QObject
{
    Q_OBJECT
public:
    static constexpr int PUMP_PERIOD_MS = 100;
    // A tick that has worked this long lets the window paint and answer before it goes on.
    // Under a flood the GUI thread shares two cores with the reader and the journal's writer:
    // losing its core during the tick's last line or its flush costs a few milliseconds more,
    // and 45 keeps the whole tick within 50 ms.
    static constexpr qint64 TICK_BUDGET_MS = 45;
    // How often a lost connection's port is tried again.
    static constexpr int RETRY_PERIOD_MS = 1000;
    // How often an attempt under way is looked at.
    static constexpr int ATTEMPT_CHECK_MS = 20;

    explicit Acquisition(QObject *parent = nullptr);
    ~Acquisition() override;

    // Opens the port in a new reader thread, which then waits for start_reading(). The error
    // text when the port (or the thread) did not open.
    ConnectionStart open(const std::shared_ptr<PortProvider> &ports, const PortSettings &settings);
    // Replaces the previous connection (closing it) by the one just opened, and marks
    // acquisition as running.
    void adopt(const ConnectionStart &started);
    // Lets the reader of the adopted connection read.
    void start_reading();
    // Stops acquisition: the reader is told to stop and close the port, and given a short time
    // to do so. Lines it frames from here on are dropped. Waiting for a lost port ends too.
    void stop();

    // What the latest port scan learnt of the adapters; Connect keeps the one of its port, so
    // that a reconnection can find the adapter under another name.
    void note_adapters(QList<PortIdentity> adapters) { scanned_adapters_ = std::move(adapters); }
    // After the adopted connection was lost: every RETRY_PERIOD_MS, a reader thread tries to
    // open its port again with the same settings (or the port its adapter came back under).
    // Nothing here waits for an attempt; the first that opens is adopted and read (signal
    // reconnected). Acquisition stays running meanwhile; stop() ends the waiting.
    void wait_for_return(std::shared_ptr<PortProvider> ports);
    bool is_waiting() const { return waiting_; }

    bool is_running() const { return is_running_; }
    bool worker_alive() const;
    // Id of the adopted connection; 0 before the first.
    std::uint64_t current_connection_id() const;

    // The next item the readers queued, if any; never waits.
    std::optional<QueueItem> take()
    {
        std::optional<QueueItem> item = data_queue.take();
        took_since_arming_ = took_since_arming_ || item.has_value();
        return item;
    }
    bool queue_empty() const { return data_queue.empty(); }

    // Arms the next pump tick unless one is armed already: one chain of ticks at a time, so a
    // tick armed before a Disconnect carries on for a Connect that follows it. While acquisition
    // runs and nothing is queued, a tick PUMP_PERIOD_MS ahead is held back until an item
    // arrives, and then comes when it would have come had the pump ticked all along: an idle
    // connection costs no wake-ups. Only a tick that found nothing holds the next one back: while
    // lines keep coming, the timer alone wakes the pump, not also the first line of each tick.
    void arm_tick(int delay_ms);

    const std::shared_ptr<SerialConnection> &serial_connection() const
    {
        return serial_connection_;
    }
    const std::shared_ptr<ReaderWorker> &worker_thread() const { return worker_thread_; }

signals:
    void tick_due();
    // The lost connection's port is open again and being read: where a journal session that
    // follows the lost one begins.
    void reconnected(std::uint64_t lost_connection, std::uint64_t new_connection);

private:
    friend struct AppTestAccess;

    void set_running(bool running);
    void start_tick_timer(int delay_ms);
    bool park_ticks();
    void resume_ticks();
    void try_reopen();
    void check_attempt();
    void abandon_attempt();

    std::shared_ptr<SerialConnection> serial_connection_;
    // Written and read on the GUI thread only: a reader stops at its own connection's flag,
    // never at this one, so no other thread may rely on it.
    bool is_running_ = false;
    std::shared_ptr<ReaderWorker> worker_thread_;
    std::uint64_t connection_counter_ = 0;
    bool tick_armed_ = false;
    bool took_since_arming_ = false; // an item was taken since the tick was last armed
    // The armed tick is held back until the queue has an item; since when.
    bool ticks_parked_ = false;
    QElapsedTimer parked_since_;
    QSocketNotifier *arrival_notifier_ = nullptr;
    PortSettings settings_; // of the adopted connection
    PortIdentity adapter_;
    QList<PortIdentity> scanned_adapters_;

    // Waiting for a lost port: the attempt under way, if any, and its age. An attempt that
    // neither opens nor fails within OPEN_TIMEOUT is abandoned for the next one. The attempt's
    // outcome is looked at on a timer rather than posted from its thread: the link's mutex is
    // then all the two threads share.
    bool waiting_ = false;
    int retry_period_ms_ = RETRY_PERIOD_MS;
    QTimer *retry_timer_ = nullptr;
    QTimer *attempt_timer_ = nullptr;
    std::shared_ptr<PortProvider> retry_ports_;
    ConnectionStart attempt_;
    QElapsedTimer attempt_age_;
    // The latest attempt's reader, kept after it was abandoned so the shutdown waits for it.
    std::shared_ptr<ReaderWorker> attempt_worker_;
    // Raised by the queue when an item arrives in it empty. Declared before the queue, which
    // raises it.
    WakeSignal arrivals_;
    // The only channel from the readers to the GUI thread.
    HandoffQueue data_queue;
    // Declared after the queue, so the latest reader is stopped before the queue goes away.
    ReaderGuard reader_guard_;
};
