#include "serial/acquisition.h"

#include <QTimer>

#include <chrono>

namespace {

// The reader looks at its flag every few tens of milliseconds, so this rarely runs out.
constexpr std::chrono::milliseconds DISCONNECT_WAIT{200};

} // namespace

Acquisition::Acquisition(QObject *parent) : QObject(parent) {}

Acquisition::~Acquisition() = default;

ConnectionStart Acquisition::open(const std::shared_ptr<PortProvider> &ports,
                                  const PortSettings &settings)
{
    return open_connection(ports, settings, data_queue, ++connection_counter_);
}

void Acquisition::adopt(const ConnectionStart &started)
{
    if (serial_connection_)
        serial_connection_->close();
    serial_connection_ = started.connection;
    is_running_ = true;
    worker_thread_ = started.worker;
}

void Acquisition::start_reading()
{
    reader_guard_.watch(serial_connection_, worker_thread_);
    worker_thread_->start();
}

void Acquisition::stop()
{
    is_running_ = false;
    // The reader closes the port itself as it ends: only its thread ever touches the port.
    if (serial_connection_)
        serial_connection_->close();
    if (worker_thread_ && worker_thread_->is_alive())
        worker_thread_->wait(DISCONNECT_WAIT);
}

bool Acquisition::worker_alive() const
{
    return worker_thread_ && worker_thread_->is_alive();
}

std::uint64_t Acquisition::current_connection_id() const
{
    return serial_connection_ ? serial_connection_->id() : 0;
}

void Acquisition::arm_tick(int delay_ms)
{
    if (tick_armed_)
        return;
    tick_armed_ = true;
    QTimer::singleShot(delay_ms, this, [this] {
        tick_armed_ = false;
        emit tick_due();
    });
}
