#include "core/serial/acquisition.h"

#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <utility>

namespace {

// The stop wakes a reader blocked on its port at once, so this rarely runs out.
constexpr std::chrono::milliseconds DISCONNECT_WAIT{200};

} // namespace

Acquisition::Acquisition(QObject *parent) : QObject(parent)
{
    retry_timer_ = new QTimer(this);
    connect(retry_timer_, &QTimer::timeout, this, &Acquisition::try_reopen);
    attempt_timer_ = new QTimer(this);
    attempt_timer_->setInterval(ATTEMPT_CHECK_MS);
    connect(attempt_timer_, &QTimer::timeout, this, &Acquisition::check_attempt);
    if (arrivals_.fd() >= 0) {
        data_queue.set_arrival_signal(&arrivals_);
        arrival_notifier_ = new QSocketNotifier(arrivals_.fd(), QSocketNotifier::Read, this);
        arrival_notifier_->setEnabled(false);
        connect(arrival_notifier_, &QSocketNotifier::activated, this, &Acquisition::resume_ticks);
    }
}

Acquisition::~Acquisition()
{
    abandon_attempt();
    if (attempt_worker_)
        attempt_worker_->wait(std::chrono::milliseconds(500));
}

ConnectionStart Acquisition::open(const std::shared_ptr<PortProvider> &ports,
                                  const PortSettings &settings)
{
    ConnectionStart started = open_connection(ports, settings, data_queue, ++connection_counter_);
    for (const PortIdentity &adapter : scanned_adapters_) {
        if (adapter.device == settings.device)
            started.adapter = adapter;
    }
    return started;
}

void Acquisition::adopt(const ConnectionStart &started)
{
    if (serial_connection_)
        serial_connection_->close();
    serial_connection_ = started.connection;
    set_running(true);
    worker_thread_ = started.worker;
    settings_ = started.settings;
    adapter_ = started.adapter;
    adapter_.device = settings_.device;
}

void Acquisition::start_reading()
{
    reader_guard_.watch(serial_connection_, worker_thread_);
    worker_thread_->start();
}

void Acquisition::stop()
{
    set_running(false);
    waiting_ = false;
    retry_timer_->stop();
    abandon_attempt();
    // The reader closes the port itself as it ends: only its thread ever touches the port.
    if (serial_connection_)
        serial_connection_->close();
    if (worker_thread_ && worker_thread_->is_alive())
        worker_thread_->wait(DISCONNECT_WAIT);
}

void Acquisition::wait_for_return(std::shared_ptr<PortProvider> ports)
{
    retry_ports_ = std::move(ports);
    waiting_ = true;
    retry_timer_->start(retry_period_ms_);
}

void Acquisition::try_reopen()
{
    if (attempt_.connection) {
        if (attempt_age_.elapsed() < std::chrono::milliseconds(OPEN_TIMEOUT).count())
            return;
        abandon_attempt();
    }
    attempt_ = start_reopen(retry_ports_, settings_, adapter_, data_queue, ++connection_counter_);
    attempt_worker_ = attempt_.worker;
    attempt_age_.start();
    attempt_timer_->start();
}

void Acquisition::check_attempt()
{
    if (!attempt_.connection) {
        attempt_timer_->stop();
        return;
    }
    const SerialConnection::OpenPhase phase = attempt_.connection->open_phase();
    if (phase == SerialConnection::OpenPhase::Opening)
        return; // the retry tick abandons it when it takes too long
    attempt_timer_->stop();
    ConnectionStart opened = std::exchange(attempt_, {});
    if (phase == SerialConnection::OpenPhase::OpenFailed)
        return; // the next retry tick tries again
    waiting_ = false;
    retry_timer_->stop();
    opened.settings.device = opened.connection->device();
    const std::uint64_t lost = current_connection_id();
    adopt(opened);
    start_reading();
    emit reconnected(lost, opened.connection->id());
}

void Acquisition::abandon_attempt()
{
    // The reader closes the port itself should the open still succeed.
    if (attempt_.connection)
        attempt_.connection->close();
    attempt_ = {};
    attempt_timer_->stop();
}

bool Acquisition::worker_alive() const
{
    return (worker_thread_ && worker_thread_->is_alive()) ||
           (attempt_worker_ && attempt_worker_->is_alive());
}

std::uint64_t Acquisition::current_connection_id() const
{
    return serial_connection_ ? serial_connection_->id() : 0;
}

void Acquisition::set_running(bool running)
{
    is_running_ = running;
    // The held-back tick still comes, once, as the last of the chain.
    if (!running && ticks_parked_)
        resume_ticks();
}

void Acquisition::arm_tick(int delay_ms)
{
    if (tick_armed_)
        return;
    tick_armed_ = true;
    const bool busy = std::exchange(took_since_arming_, false);
    if (delay_ms == PUMP_PERIOD_MS && !busy && park_ticks())
        return;
    start_tick_timer(delay_ms);
}

void Acquisition::start_tick_timer(int delay_ms)
{
    QTimer::singleShot(delay_ms, this, [this] {
        tick_armed_ = false;
        emit tick_due();
    });
}

bool Acquisition::park_ticks()
{
    if (!arrival_notifier_ || !is_running_)
        return false;
    // Lowered before the look at the queue: an item put after the look raises it again.
    arrivals_.clear();
    if (!data_queue.empty())
        return false;
    ticks_parked_ = true;
    parked_since_.start();
    arrival_notifier_->setEnabled(true);
    return true;
}

void Acquisition::resume_ticks()
{
    arrival_notifier_->setEnabled(false);
    arrivals_.clear();
    if (!ticks_parked_)
        return;
    ticks_parked_ = false;
    // The next tick of the chain as if it had run every PUMP_PERIOD_MS meanwhile.
    const qint64 idle_ms = parked_since_.elapsed();
    start_tick_timer(int(PUMP_PERIOD_MS - idle_ms % PUMP_PERIOD_MS));
}
