#pragma once

#include "core/serial/handoff_queue.h"
#include "core/serial/serial_port.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

struct ConnectionLink;

// The GUI thread's view of one connection. The port itself lives in the reader thread, which
// opens it, reads it and closes it; nothing else touches it, so no read can race a close.
class SerialConnection
{
public:
    explicit SerialConnection(std::shared_ptr<ConnectionLink> link) : link_(std::move(link)) {}

    enum class OpenPhase { Opening, Opened, OpenFailed };

    std::uint64_t id() const;
    // The port's name; for a reconnection, the name it opened under.
    QString device() const;
    // True from the open until the reader thread has closed the port.
    bool is_open() const;
    OpenPhase open_phase() const;
    QString open_error() const;
    // Tells the reader to stop and close the port, without waiting for it. From here on nothing
    // of this connection reaches the queue, so a reader that outlives the call cannot mix its
    // lines into a later connection.
    void close();

private:
    std::shared_ptr<ConnectionLink> link_;
};

// The handle of one connection's reader thread.
class ReaderWorker
{
public:
    explicit ReaderWorker(std::shared_ptr<ConnectionLink> link) : link_(std::move(link)) {}

    // Lets the reader, which waits after a successful open, start reading.
    void start();
    bool is_alive() const;
    // True when the reader has ended within the time-out.
    bool wait(std::chrono::milliseconds timeout) const;

private:
    std::shared_ptr<ConnectionLink> link_;
};

struct ConnectionStart
{
    std::shared_ptr<SerialConnection> connection; // both empty when the open failed
    std::shared_ptr<ReaderWorker> worker;
    QString error;
    PortSettings settings; // what the port was opened with
    PortIdentity adapter;  // what is known of the adapter behind it
};

// Starts a reader thread that opens the port, and waits for the outcome. On success the reader
// waits for ReaderWorker::start; every item it queues carries the id. The thread never keeps the
// program from exiting: nothing joins it, and it holds everything it uses itself.
ConnectionStart open_connection(std::shared_ptr<PortProvider> provider,
                                const PortSettings &settings, HandoffQueue &queue,
                                std::uint64_t id);

// Starts a reader thread that makes one reconnection attempt (reopen_lost_port) and returns at
// once with the connection still opening; SerialConnection::open_phase tells the outcome. On
// success the reader waits for ReaderWorker::start like a connection from open_connection.
ConnectionStart start_reopen(std::shared_ptr<PortProvider> provider, const PortSettings &settings,
                             const PortIdentity &adapter, HandoffQueue &queue, std::uint64_t id);

// The reader's loop: frames what it reads into packets and queues them; on a port error (or
// any other failure) it queues the lost-connection marker after the packets and ends.
void serial_worker(const std::shared_ptr<ConnectionLink> &link, std::unique_ptr<SerialPort> port);

// How long Connect waits for the reader thread to open the port.
inline constexpr std::chrono::milliseconds OPEN_TIMEOUT{5000};

// Belongs to the owner of the queue and is destroyed before it: stops the latest connection,
// so its reader never puts into a queue that no longer exists, and gives the reader a moment
// to end before the program goes on tearing down.
class ReaderGuard
{
public:
    ReaderGuard() = default;
    ReaderGuard(const ReaderGuard &) = delete;
    ReaderGuard &operator=(const ReaderGuard &) = delete;
    ~ReaderGuard();

    void watch(std::shared_ptr<SerialConnection> connection, std::shared_ptr<ReaderWorker> worker);

private:
    std::shared_ptr<SerialConnection> connection_;
    std::shared_ptr<ReaderWorker> worker_;
};
