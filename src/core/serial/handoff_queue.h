#pragma once

#include "core/util/wake_signal.h"

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

// One item handed from a reader worker to the GUI thread: a framed line, or (no packet) the
// lost-connection marker. Each item names the connection that produced it.
struct QueueItem
{
    std::uint64_t connection = 0;
    std::optional<QByteArray> packet;

    bool is_lost_marker() const { return !packet.has_value(); }
};

// Unbounded FIFO: one thread puts, another takes without ever waiting.
class HandoffQueue
{
public:
    // Raised by every put that finds the queue empty, so the taker can sleep while nothing is
    // queued. Set before any other thread uses the queue.
    void set_arrival_signal(const WakeSignal *signal) { arrivals_ = signal; }

    void put(QueueItem item)
    {
        std::lock_guard lock(mutex_);
        announce_first();
        items_.push_back(std::move(item));
    }

    // Puts a batch under one lock, so the batch stays in order and together. The items are
    // moved out; the vector keeps its room, for a caller that fills it again.
    void put_all(std::vector<QueueItem> &&items)
    {
        if (items.empty())
            return;
        std::lock_guard lock(mutex_);
        announce_first();
        for (QueueItem &item : items)
            items_.push_back(std::move(item));
    }

    bool empty() const
    {
        std::lock_guard lock(mutex_);
        return items_.empty();
    }

    // Takes the front item; an empty queue is reported as nullopt.
    std::optional<QueueItem> take()
    {
        std::lock_guard lock(mutex_);
        if (items_.empty())
            return std::nullopt;
        QueueItem item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    // A copy of what is queued, front first, leaving the queue as it is.
    std::vector<QueueItem> snapshot() const
    {
        std::lock_guard lock(mutex_);
        return {items_.begin(), items_.end()};
    }

    std::size_t size() const
    {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    void announce_first() const
    {
        if (arrivals_ && items_.empty())
            arrivals_->raise();
    }

    const WakeSignal *arrivals_ = nullptr;
    mutable std::mutex mutex_;
    std::deque<QueueItem> items_;
};
