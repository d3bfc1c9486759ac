#include "core/journal/journal_writer.h"

#include "core/journal/journal_worker.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {

// How often the GUI thread looks for what the writer reported, while it has work under way,
// where it cannot be woken for it.
constexpr int DELIVERY_PERIOD_MS = 50;

// A batch is kept for reuse only up to this size: one filled by a burst of line noise would
// otherwise hold its memory for good.
constexpr std::size_t SPARE_BYTES_MAX = 8 << 20;
constexpr std::size_t SPARES_MAX = 2;

} // namespace

JournalWriter::JournalWriter(std::chrono::milliseconds commit_interval, QObject *parent)
    : QObject(parent), commit_interval_(commit_interval)
{
    qRegisterMetaType<JournalCommit>();
}

JournalWriter::~JournalWriter()
{
    shut_down();
    // Before the descriptor it watches is closed.
    delete report_notifier_;
}

std::optional<QString> JournalWriter::open(const QString &folder, JournalCheck check)
{
    if (worker_)
        return QCoreApplication::translate("Journal", "the journal is already open");
    worker_ = std::make_unique<JournalWorker>(this, commit_interval_);
    watch_reports();
    // The connection belongs to the thread that opens it, so the writer thread opens the file
    // first thing and hands back the outcome.
    std::promise<QString> opened;
    std::future<QString> outcome = opened.get_future();
    thread_ = std::thread([this, folder, check, &opened] { run(folder, check, opened); });
    const QString error = outcome.get();
    if (!error.isEmpty())
        return error;
    on_ = true;
    return std::nullopt;
}

void JournalWriter::watch_reports()
{
    if (report_notifier_ || delivery_)
        return;
    if (reports_waiting_.fd() >= 0) {
        report_notifier_ = new QSocketNotifier(reports_waiting_.fd(), QSocketNotifier::Read, this);
        connect(report_notifier_, &QSocketNotifier::activated, this, &JournalWriter::deliver);
    } else {
        delivery_ = new QTimer(this);
        delivery_->setInterval(DELIVERY_PERIOD_MS);
        connect(delivery_, &QTimer::timeout, this, &JournalWriter::deliver);
    }
}

void JournalWriter::run(QString folder, JournalCheck check, std::promise<QString> &opened)
{
    const QString error = worker_->open(folder, check);
    opened.set_value(error); // the promise is gone once the GUI thread has the value
    if (!error.isEmpty())
        return;
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto ready = [this] { return stopping_ || !queue_.empty(); };
        if (const auto deadline = worker_->commit_deadline())
            wake_.wait_until(lock, *deadline, ready);
        else
            wake_.wait(lock, ready);
        if (stopping_ && queue_.empty())
            break;
        std::deque<JournalCommand> commands = std::exchange(queue_, {});
        lock.unlock();
        worker_->apply_all(commands);
        worker_->commit_if_due();
        std::vector<JournalBatch> emptied;
        for (JournalCommand &c : commands) {
            if (auto *append = std::get_if<journal_command::Append>(&c);
                append && append->batch.capacity_bytes() <= SPARE_BYTES_MAX) {
                append->batch.clear();
                emptied.push_back(std::move(append->batch));
            }
        }
        commands.clear();
        lock.lock();
        for (JournalBatch &b : emptied) {
            if (spare_.size() < SPARES_MAX)
                spare_.push_back(std::move(b));
        }
        if (flushes_applied_ > 0) {
            flushes_done_ += std::exchange(flushes_applied_, 0);
            flushed_wake_.notify_all();
        }
        idle_ = queue_.empty() && !worker_->commit_deadline();
    }
    lock.unlock();
    worker_->finish();
    lock.lock();
    idle_ = true;
}

void JournalWriter::push(JournalCommand &&command)
{
    if (!on_.load())
        return;
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(command));
        idle_ = false;
    }
    wake_.notify_one();
    poll_for_reports();
}

void JournalWriter::poll_for_reports()
{
    if (delivery_ && !delivery_->isActive())
        delivery_->start();
}

void JournalWriter::report(Report report)
{
    if (report.kind == Report::Kind::Failed)
        on_ = false;
    {
        const std::lock_guard lock(mutex_);
        // The GUI thread empties the list whenever it is woken, so only the first report of a
        // spell has to wake it.
        if (reports_.empty())
            reports_waiting_.raise();
        reports_.push_back(std::move(report));
    }
    // A flush() under way gives up waiting once the journal is off.
    flushed_wake_.notify_all();
}

bool JournalWriter::flush(std::chrono::milliseconds timeout)
{
    if (!on_.load())
        return false;
    std::unique_lock lock(mutex_);
    queue_.push_back(journal_command::Flush{});
    idle_ = false;
    const quint64 ticket = ++flushes_asked_;
    wake_.notify_one();
    poll_for_reports();
    return flushed_wake_.wait_for(lock, timeout, [&] {
        return flushes_done_ >= ticket || !on_.load();
    }) && flushes_done_ >= ticket;
}

void JournalWriter::flushed()
{
    // Told once the batches written with it are back among the spares (see run()).
    ++flushes_applied_;
}

void JournalWriter::drop_queue()
{
    const std::lock_guard lock(mutex_);
    queue_.clear();
}

void JournalWriter::deliver()
{
    if (delivering_) {
        // Left for the delivery under way, which looks again once it has emitted its own.
        const std::lock_guard lock(mutex_);
        reports_waiting_.clear();
        return;
    }
    delivering_ = true;
    for (;;) {
        std::vector<Report> reports;
        bool idle = false;
        {
            const std::lock_guard lock(mutex_);
            reports_waiting_.clear();
            reports.swap(reports_);
            idle = idle_;
        }
        if (idle && delivery_)
            delivery_->stop();
        if (reports.empty())
            break;
        emit_reports(reports);
    }
    delivering_ = false;
}

void JournalWriter::emit_reports(const std::vector<Report> &reports)
{
    for (const Report &r : reports) {
        switch (r.kind) {
        case Report::Kind::Begun:
            emit session_begun(r.commit.session);
            break;
        case Report::Kind::Committed:
            emit committed(r.commit);
            break;
        case Report::Kind::Failed:
            emit failed(r.reason);
            break;
        }
    }
}

void JournalWriter::begin_session(JournalSessionStart start)
{
    push(journal_command::Begin{std::move(start)});
}

void JournalWriter::append(JournalBatch &&batch)
{
    if (!batch.empty())
        push(journal_command::Append{std::move(batch)});
}

JournalBatch JournalWriter::spare_batch(const JournalBatch &like)
{
    {
        const std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            JournalBatch batch = std::move(spare_.back());
            spare_.pop_back();
            return batch;
        }
    }
    JournalBatch batch;
    // A batch too large to keep as a spare is rare: no room is kept for another like it.
    if (like.capacity_bytes() <= SPARE_BYTES_MAX)
        batch.reserve_like(like);
    return batch;
}

void JournalWriter::mark_cleared(std::optional<JournalSessionStart> next)
{
    push(journal_command::Clear{std::move(next)});
}

void JournalWriter::mark_saved(JournalSaved what)
{
    push(journal_command::Saved{what});
}

void JournalWriter::end_session(bool clean)
{
    push(journal_command::End{clean});
}

void JournalWriter::continue_session(qint64 session)
{
    push(journal_command::Continue{session});
}

void JournalWriter::shut_down()
{
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    worker_.reset();
    on_ = false;
    deliver();
    if (delivery_)
        delivery_->stop();
}
