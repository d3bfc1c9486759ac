#include "core/serial/reader_worker.h"

#include "core/serial/line_framer.h"
#include "core/serial/read_gathering.h"
#include "core/serial/returned_port.h"
#include "core/util/wake_signal.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <vector>

// What the GUI thread and one reader thread share. The queue is reached only through put(),
// under the mutex, and never after stop: that is the gate that keeps a late reader out.
struct ConnectionLink
{
    using Phase = SerialConnection::OpenPhase;

    ConnectionLink(std::uint64_t id_, QString device_, HandoffQueue &queue_)
        : id(id_), device(std::move(device_)), queue(&queue_)
    {}

    const std::uint64_t id;

    mutable std::mutex mutex;
    std::condition_variable changed;
    QString device;
    HandoffQueue *queue;
    Phase phase = Phase::Opening;
    QString open_error;
    bool released = false;
    bool stopped = false;
    bool port_open = false;
    bool ended = false;
    // Wakes the reader blocked on its port; set only while it reads, so that a connection
    // kept after its reader has ended holds no descriptor.
    const WakeSignal *stop_signal = nullptr;

    void stop()
    {
        {
            std::lock_guard lock(mutex);
            stopped = true;
            queue = nullptr;
            if (stop_signal)
                stop_signal->raise();
        }
        changed.notify_all();
    }

    void watch_stop(const WakeSignal *signal)
    {
        std::lock_guard lock(mutex);
        stop_signal = signal;
        if (stop_signal && stopped)
            stop_signal->raise();
    }

    bool stop_requested() const
    {
        std::lock_guard lock(mutex);
        return stopped;
    }

    // Leaves `items` empty, with its room kept for the next read's items.
    void put(std::vector<QueueItem> &items)
    {
        {
            std::lock_guard lock(mutex);
            if (!stopped && queue)
                queue->put_all(std::move(items));
        }
        items.clear();
    }

    void release()
    {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
};

std::uint64_t SerialConnection::id() const
{
    return link_->id;
}

QString SerialConnection::device() const
{
    std::lock_guard lock(link_->mutex);
    return link_->device;
}

SerialConnection::OpenPhase SerialConnection::open_phase() const
{
    std::lock_guard lock(link_->mutex);
    return link_->phase;
}

QString SerialConnection::open_error() const
{
    std::lock_guard lock(link_->mutex);
    return link_->open_error;
}

bool SerialConnection::is_open() const
{
    std::lock_guard lock(link_->mutex);
    return link_->port_open;
}

void SerialConnection::close()
{
    link_->stop();
}

void ReaderWorker::start()
{
    link_->release();
}

bool ReaderWorker::is_alive() const
{
    std::lock_guard lock(link_->mutex);
    return !link_->ended;
}

bool ReaderWorker::wait(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(link_->mutex);
    return link_->changed.wait_for(lock, timeout, [this] { return link_->ended; });
}

namespace {

// Opens a port on the reader thread; sets the device name it opened under.
using PortOpener = std::function<OpenResult(QString &device)>;

void reader_thread_body(const std::shared_ptr<ConnectionLink> &link, const PortOpener &open)
{
    OpenResult opened;
    QString device;
    try {
        opened = open(device);
    } catch (...) {
        opened = {nullptr,
                  QCoreApplication::translate("SerialPort", "the port could not be opened")};
    }
    bool go = false;
    {
        std::unique_lock lock(link->mutex);
        link->port_open = opened.port != nullptr;
        link->phase =
            opened.port ? ConnectionLink::Phase::Opened : ConnectionLink::Phase::OpenFailed;
        link->open_error = opened.error;
        if (opened.port && !device.isEmpty())
            link->device = device;
        link->changed.notify_all();
        if (opened.port) {
            link->changed.wait(lock, [&] { return link->released || link->stopped; });
            go = !link->stopped;
        }
    }
    if (go)
        serial_worker(link, std::move(opened.port));
    else if (opened.port)
        opened.port->close();
    opened.port.reset();
    {
        std::lock_guard lock(link->mutex);
        link->port_open = false;
        link->ended = true;
    }
    link->changed.notify_all();
}

// Room kept for the items of one read: a few hundred lines is a busy read on a fast line.
constexpr std::size_t ITEMS_KEPT_MAX = 4096;

// Lends the reader's stop signal to the link for as long as the reader reads.
struct StopSignalLoan
{
    StopSignalLoan(ConnectionLink &link, const WakeSignal &signal) : link_(link)
    {
        link_.watch_stop(&signal);
    }
    ~StopSignalLoan() { link_.watch_stop(nullptr); }
    StopSignalLoan(const StopSignalLoan &) = delete;
    StopSignalLoan &operator=(const StopSignalLoan &) = delete;

private:
    ConnectionLink &link_;
};

} // namespace

void serial_worker(const std::shared_ptr<ConnectionLink> &link, std::unique_ptr<SerialPort> port)
{
    LineFramer framer;
    ReadGathering gathering;
    const WakeSignal stop_signal;
    const StopSignalLoan loan(*link, stop_signal);
    // One read's items, tagged as they are framed; the vector is reused from read to read.
    std::vector<QueueItem> items;
    const LineFramer::Take take = [&items, id = link->id](QByteArray &&packet) {
        items.push_back({id, std::move(packet)});
    };
    try {
        while (!link->stop_requested()) {
            ReadResult read = port->read(stop_signal);
            framer.feed(read.data, take);
            if (read.port_error)
                items.push_back({link->id, std::nullopt});
            if (!items.empty())
                link->put(items);
            // A flood of empty lines in one read would otherwise keep its room for good.
            if (items.capacity() > ITEMS_KEPT_MAX)
                items = {};
            if (read.port_error)
                break;
            const std::chrono::milliseconds wait =
                gathering.after_read(read.data.size(), ReadGathering::Clock::now());
            if (wait.count() > 0)
                stop_signal.wait(wait); // the stop ends the wait at once
        }
    } catch (...) {
        // Whatever broke the reader, the user must learn that nothing more will arrive.
        try {
            std::vector<QueueItem> marker{QueueItem{link->id, std::nullopt}};
            link->put(marker);
        } catch (...) {
        }
    }
    port->close();
}

namespace {

void launch_reader(const std::shared_ptr<ConnectionLink> &link, PortOpener open)
{
    QThread *thread =
        QThread::create([link, open = std::move(open)] { reader_thread_body(link, open); });
    // Named so that it can be told apart in the system's thread lists.
    thread->setObjectName(QStringLiteral("serial reader"));
    // The thread object is freed once the thread has ended; nothing ever waits on it.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace

ConnectionStart open_connection(std::shared_ptr<PortProvider> provider,
                                const PortSettings &settings, HandoffQueue &queue, std::uint64_t id)
{
    auto link = std::make_shared<ConnectionLink>(id, settings.device, queue);
    launch_reader(link, [provider, settings](QString &device) {
        device = settings.device;
        return provider->open(settings);
    });

    std::unique_lock lock(link->mutex);
    const bool answered = link->changed.wait_for(
        lock, OPEN_TIMEOUT, [&] { return link->phase != ConnectionLink::Phase::Opening; });
    if (!answered) {
        lock.unlock();
        link->stop(); // the reader closes the port if the open ever completes
        return {nullptr,
                nullptr,
                QCoreApplication::translate("SerialPort", "the port did not open within %1 s")
                    .arg(OPEN_TIMEOUT.count() / 1000),
                settings,
                {}};
    }
    if (link->phase == ConnectionLink::Phase::OpenFailed)
        return {nullptr, nullptr, link->open_error, settings, {}};
    lock.unlock();
    return {std::make_shared<SerialConnection>(link),
            std::make_shared<ReaderWorker>(link),
            QString(),
            settings,
            {}};
}

ConnectionStart start_reopen(std::shared_ptr<PortProvider> provider, const PortSettings &settings,
                             const PortIdentity &adapter, HandoffQueue &queue, std::uint64_t id)
{
    auto link = std::make_shared<ConnectionLink>(id, settings.device, queue);
    launch_reader(link, [provider, settings, adapter](QString &device) {
        return reopen_lost_port(*provider, settings, adapter, device);
    });
    return {std::make_shared<SerialConnection>(link), std::make_shared<ReaderWorker>(link),
            QString(), settings, adapter};
}

ReaderGuard::~ReaderGuard()
{
    if (connection_)
        connection_->close();
    if (worker_)
        worker_->wait(std::chrono::milliseconds(500));
}

void ReaderGuard::watch(std::shared_ptr<SerialConnection> connection,
                        std::shared_ptr<ReaderWorker> worker)
{
    connection_ = std::move(connection);
    worker_ = std::move(worker);
}
