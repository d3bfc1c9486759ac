/*
 * Runs the journal's worker in a thread of its own and hands it commands through a queue. The
 * session calls wrap their arguments in a command and push() it under the mutex, and take_queue()
 * empties the queue in one go. Opening and finishing are instead blocking calls into the worker's
 * thread, so neither may be made from that thread.
 */
#include "journal/journal_writer.h"

#include "journal/journal_worker.h"

#include <QThread>

JournalWriter::JournalWriter(std::chrono::milliseconds commit_interval, QObject *parent)
    : QObject(parent), commit_interval_(commit_interval)
{
    qRegisterMetaType<JournalCommit>();
}

JournalWriter::~JournalWriter()
{
    shut_down();
}

std::optional<QString> JournalWriter::open(const QString &folder)
{
    if (thread_)
        return QStringLiteral("the journal is already open");
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("journal writer"));
    worker_ = new JournalWorker(this, commit_interval_);
    worker_->moveToThread(thread_);
    connect(worker_, &JournalWorker::session_begun, this, &JournalWriter::session_begun);
    connect(worker_, &JournalWorker::committed, this, &JournalWriter::committed);
    // With this object as context, the lambda runs in its thread. From then on push() drops
    // commands.
    connect(worker_, &JournalWorker::failed, this, [this](const QString &reason) {
        on_ = false;
        emit failed(reason);
    });
    thread_->start();
    QString error;
    // Blocks until the worker has opened the folder, which is why the lambda may capture locals by
    // reference.
    QMetaObject::invokeMethod(
        worker_, [&] { error = worker_->open(folder); }, Qt::BlockingQueuedConnection);
    // The thread and worker stay in place after a failure, until shut_down() removes them.
    if (!error.isEmpty())
        return error;
    on_ = true;
    return std::nullopt;
}

void JournalWriter::push(JournalCommand &&command)
{
    if (!on_.load())
        return;
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(command));
        // Three pushes before a drain post one wake-up: the first finds the flag false, the others
        // find it true.
        wake = !wake_posted_;
        wake_posted_ = true;
    }
    // One wake-up per run of commands, not per command.
    if (wake)
        QMetaObject::invokeMethod(worker_, &JournalWorker::drain, Qt::QueuedConnection);
}

std::deque<JournalCommand> JournalWriter::take_queue()
{
    const std::lock_guard lock(mutex_);
    // Reset under the lock that empties the queue. Otherwise a command pushed in between could see
    // the flag still set and wait without a wake-up.
    wake_posted_ = false;
    return std::exchange(queue_, {});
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

void JournalWriter::shut_down()
{
    if (!thread_)
        return;
    // Posted calls run in order, so a drain already posted runs before finish().
    QMetaObject::invokeMethod(
        worker_, [this] { worker_->finish(); }, Qt::BlockingQueuedConnection);
    on_ = false;
    thread_->quit();
    // The worker may be deleted only after its thread has stopped, as nothing can be running in it
    // then.
    thread_->wait();
    delete worker_;
    worker_ = nullptr;
    delete thread_;
    thread_ = nullptr;
}
