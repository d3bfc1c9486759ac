/*
 * Lists the journal's sessions and exports or deletes the selected one. refresh() reads the
 * sessions into sessions_ and builds one row for each in the same order, and chosen() relies on
 * that match to turn the current row back into a session. An export runs on a worker thread that
 * shares an ExportJob with the window: a timer shows the row count, and finish_export() reports
 * the outcome. While export_thread_ is set, further exports and deletions are refused and their
 * buttons disabled.
 */
#include "gui/dialogs/sessions_window.h"

#include "core/export/export_encoders.h"
#include "core/journal/journal_export.h"
#include "core/journal/journal_live_lock.h"
#include "core/journal/journal_store.h"
#include "gui/widgets/prompts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Local time; zero or a negative value, standing for a time that is not known, gives an empty
// cell.
QString time_text(qint64 ms)
{
    return ms > 0
               ? QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
               : QString();
}

// Fixed to English grouping whatever the system's locale: 1234567 reads 1,234,567.
QString count_text(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

// A count of zero or more marks that part as saved, so 0 still counts; a negative one means it was
// not. With 120 measurements and -1 console lines the cell reads "Yes (data)".
QString saved_text(const JournalSessionInfo &s)
{
    QStringList saved;
    if (s.saved_measurements >= 0)
        saved << SessionsWindow::tr("data");
    if (s.saved_console >= 0)
        saved << SessionsWindow::tr("log");
    return saved.isEmpty() ? SessionsWindow::tr("No")
                           : SessionsWindow::tr("Yes (%1)").arg(saved.join(u", "));
}

// The order of the tests matters: a running session shows "Running" whatever its other flags say,
// and "Cleared" appears only when there was no clean end.
QString ended_text(const JournalSessionInfo &s, bool live)
{
    if (live)
        return SessionsWindow::tr("Running");
    if (s.clean_end)
        return SessionsWindow::tr("Yes");
    return s.cleared ? SessionsWindow::tr("Cleared") : SessionsWindow::tr("No");
}

// Prepares the save dialog. The suggested name joins the id and the local start time, so session 7
// gives "session_7_" followed by date and time without colons, which some file systems refuse. The
// suffix is passed separately, not as part of the name.
SaveDialogRequest export_request(const JournalSessionInfo &s, SessionsWindow::Export kind)
{
    SaveDialogRequest request;
    request.initial_name = QStringLiteral("session_%1_%2")
                               .arg(s.id)
                               .arg(QDateTime::fromMSecsSinceEpoch(s.started_ms)
                                        .toString(QStringLiteral("yyyyMMdd_HHmmss")));
    switch (kind) {
    case SessionsWindow::Export::Csv:
        request.default_suffix = QStringLiteral("csv");
        request.name_filters << SessionsWindow::tr("CSV files (*.csv)");
        break;
    case SessionsWindow::Export::Txt:
        request.default_suffix = QStringLiteral("txt");
        request.name_filters << SessionsWindow::tr("Text files (*.txt)");
        break;
    case SessionsWindow::Export::Log:
        request.default_suffix = QStringLiteral("log");
        request.name_filters << SessionsWindow::tr("Log files (*.log)");
        break;
    }
    request.name_filters << SessionsWindow::tr("All files (*.*)");
    return request;
}

// Column numbers of the list, in the order of the header labels set in the constructor; a change
// to one needs the same change to the other.
enum Column { Started, Ended, Port, Settings, Console, Measurements, Saved, Clean, COLUMNS };

} // namespace

// Shared by the window and its export thread: the thread may outlive neither, but the window
// reads the progress while the thread writes it.
struct SessionsWindow::ExportJob
{
    // Atomic because the export thread stores it while the window's timer reads it.
    std::atomic<qint64> rows{0};
    // Set by the window, read by the thread at each progress report.
    std::atomic<bool> stop{false};
    // Not atomic: the thread writes it, and the window reads it only once the thread has finished.
    // Empty means success.
    std::optional<QString> error;
    // Set before the thread starts and not changed afterwards, so it needs no lock.
    QString path;
};

SessionsWindow::SessionsWindow(JournalStore &store, std::shared_ptr<Prompts> prompts,
                               qint64 writing, QWidget *parent, std::vector<qint64> read_back)
    : QDialog(parent), store_(store), prompts_(std::move(prompts)), writing_(writing),
      read_back_(std::move(read_back))
{
    setWindowTitle(tr("Sessions"));
    resize(900, 400);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("sessions_list"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels({tr("Started"), tr("Ended"), tr("Port"), tr("Settings"),
                            tr("Console lines"), tr("Measurements"), tr("Saved"),
                            tr("Ended cleanly")});
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    progress_label_ = new QLabel(this);
    progress_label_->setObjectName(QStringLiteral("sessions_progress"));

    const QString labels[] = {tr("Export &CSV..."), tr("Export &TXT..."), tr("Export &Log...")};
    // Runs parallel to the labels above: the same index gives a button its text and its format.
    const Export kinds[] = {Export::Csv, Export::Txt, Export::Log};
    auto *buttons = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        export_buttons_[i] = new QPushButton(labels[i], this);
        connect(export_buttons_[i], &QPushButton::clicked, this,
                [this, kind = kinds[i]] { export_chosen(kind); });
        buttons->addWidget(export_buttons_[i]);
    }
    delete_button_ = new QPushButton(tr("&Delete..."), this);
    connect(delete_button_, &QPushButton::clicked, this, &SessionsWindow::delete_chosen);
    buttons->addWidget(delete_button_);
    buttons->addStretch(1);
    auto *close_button = new QPushButton(tr("Close"), this);
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close_button);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(progress_label_);
    layout->addLayout(buttons);

    connect(list_, &QTreeWidget::itemSelectionChanged, this, &SessionsWindow::update_buttons);
    refresh();
}

SessionsWindow::~SessionsWindow()
{
    // An export under way is stopped at its next chunk; the thread must end before the window.
    if (export_thread_) {
        // The flag comes before the wait; the other way round, closing would last until the whole
        // session was written. The wait is needed because the thread would otherwise still run
        // when the window's members are gone.
        job_->stop = true;
        export_thread_->wait();
    }
}

// Rebuilds the whole list from the store and selects the first row, so an earlier selection is not
// kept.
void SessionsWindow::refresh()
{
    list_->clear();
    // A failed read counts as no sessions; the error text below tells it from a journal that is
    // really empty.
    sessions_ = store_.list_sessions().value_or(std::vector<JournalSessionInfo>{});
    if (!store_.error().isEmpty() && sessions_.empty())
        progress_label_->setText(tr("Could not read the sessions: ") + store_.error());
    QList<QTreeWidgetItem *> items;
    for (const JournalSessionInfo &s : sessions_) {
        // Live means written by this instance, or reported as live for this journal's path, which
        // the id in `writing_` alone would not show.
        const bool live = s.id == writing_ || journal_session_is_live(store_.path(), s.id);
        auto *item = new QTreeWidgetItem;
        item->setText(Started, time_text(s.started_ms));
        // A session without an end time shows its last commit instead, so the cell still tells how
        // far the record goes.
        item->setText(Ended, time_text(s.ended_ms > 0 ? s.ended_ms : s.last_commit_ms));
        item->setText(Port, s.port);
        item->setText(Settings, s.settings);
        item->setText(Console, count_text(s.console_count));
        item->setText(Measurements, count_text(s.measurement_count));
        item->setText(Saved, saved_text(s));
        item->setText(Clean, ended_text(s, live));
        for (int c : {Console, Measurements})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, Qt::UserRole, s.id);
        items << item;
    }
    // Added in the order of sessions_; sorting the widget on its own would make chosen() return
    // the wrong session.
    list_->addTopLevelItems(items);
    if (!items.isEmpty())
        list_->setCurrentItem(items.constFirst());
    update_buttons();
}

// Returns a copy, so the caller's session stays valid if refresh() replaces sessions_ meanwhile.
std::optional<JournalSessionInfo> SessionsWindow::chosen() const
{
    QTreeWidgetItem *item = list_->currentItem();
    if (!item)
        return std::nullopt;
    const int row = list_->indexOfTopLevelItem(item);
    // Covers the moments when list and vector do not match, such as a selection signal during a
    // rebuild.
    if (row < 0 || std::size_t(row) >= sessions_.size())
        return std::nullopt;
    return sessions_[std::size_t(row)];
}

void SessionsWindow::update_buttons()
{
    const bool idle = !exporting();
    const bool any = chosen().has_value();
    for (QPushButton *b : export_buttons_)
        b->setEnabled(idle && any);
    delete_button_->setEnabled(idle && any);
}

// Asks for a file, then starts the export and returns; the result comes through export_finished.
// Without a selection, during another export or with no file chosen, nothing happens and no signal
// is sent.
void SessionsWindow::export_chosen(Export kind)
{
    const std::optional<JournalSessionInfo> session = chosen();
    if (!session || exporting())
        return;
    const QString path = prompts_->ask_save_file(this, export_request(*session, kind));
    if (path.isEmpty())
        return;

    // Window and thread each hold a reference, so the job lives until both have let go of it.
    job_ = std::make_shared<ExportJob>();
    job_->path = path;
    // The thread reads through a store of its own: a Qt SQL connection belongs to one thread.
    const QString folder = QFileInfo(store_.path()).absolutePath();
    export_thread_ = QThread::create([job = job_, folder, id = session->id, kind, path] {
        JournalOpenResult opened;
        // Opened inside the thread's function, so that the connection is created on the thread
        // that uses it. It finds the same journal through the folder of the window's store.
        const std::unique_ptr<JournalStore> store = JournalStore::open(folder, &opened);
        if (!store) {
            job->error = opened.error;
            return;
        }
        // Called by the export with the rows done so far; returning false asks it to stop.
        const JournalExportProgress progress = [&job](qint64 rows) {
            job->rows = rows;
            return !job->stop.load();
        };
        if (kind == Export::Log)
            job->error = export_session_log(*store, id, path, SaveMode::Overwrite,
                                            native_log_line_ends(), progress);
        else
            job->error = export_session_measurements(
                *store, id, path, SaveMode::Overwrite,
                kind == Export::Csv ? MeasurementFormat::Csv : MeasurementFormat::Txt, progress);
    });
    // The window lives on the GUI thread, so the slot is queued there and may touch widgets,
    // although the signal comes from the worker. Connected before start(), so that even an export
    // that fails at once is reported.
    connect(export_thread_, &QThread::finished, this, &SessionsWindow::finish_export);
    // A child of the thread object: the deleteLater() in finish_export() removes the timer too.
    auto *ticker = new QTimer(export_thread_);
    ticker->moveToThread(thread());
    connect(ticker, &QTimer::timeout, this, &SessionsWindow::show_progress);
    ticker->start(100);
    // export_thread_ is already set, so this disables the buttons even before the thread runs.
    update_buttons();
    progress_label_->setText(tr("Exporting to %1...").arg(path));
    export_thread_->start();
}

// A tick can still arrive after finish_export() has taken the job; the test keeps it from reading
// a null job and from writing over the final message.
void SessionsWindow::show_progress()
{
    if (job_)
        progress_label_->setText(
            tr("Exporting to %1... %2 rows").arg(job_->path, count_text(job_->rows.load())));
}

// Clears the state before it reports: with export_thread_ null, exporting() is false, so the
// buttons come back and a receiver of export_finished may start the next export.
void SessionsWindow::finish_export()
{
    export_thread_->deleteLater();
    export_thread_ = nullptr;
    // Moved into a local, which leaves job_ null for late ticks while the error and the row count
    // stay readable here.
    const std::shared_ptr<ExportJob> job = std::move(job_);
    update_buttons();
    if (job->error) {
        progress_label_->setText(tr("Export failed."));
        prompts_->show_error(this, tr("File Error"),
                             tr("Could not export the session:\n") + *job->error);
    } else {
        progress_label_->setText(
            tr("Exported %1 rows to %2").arg(count_text(job->rows.load()), job->path));
    }
    emit export_finished(job->error);
}

// Refuses a session that is being written or still read from, then asks before it deletes. Each
// refusal explains itself in a warning, while a missing selection or a running export returns
// silently.
void SessionsWindow::delete_chosen()
{
    const std::optional<JournalSessionInfo> session = chosen();
    if (!session || exporting())
        return;
    // Asked again at the moment of deletion, since the list shows only what held at the last
    // refresh().
    if (session->id == writing_ || journal_session_is_live(store_.path(), session->id)) {
        prompts_->show_warning(this, tr("Delete Session"),
                               tr("This session is still being written; disconnect "
                                  "first to delete it."));
        return;
    }
    // The oldest lines of a long run are no longer in memory: the journal is where the panes and
    // Save Data find them.
    if (std::find(read_back_.begin(), read_back_.end(), session->id) != read_back_.end()) {
        prompts_->show_warning(this, tr("Delete Session"),
                               tr("The lines of this session are still in use (they "
                                  "are read from the journal); use Clear Data "
                                  "first to delete it."));
        return;
    }
    const QString text =
        tr("Delete the session of %1 with %2 measurements and %3 console lines?\n\n"
           "This cannot be undone.")
            .arg(time_text(session->started_ms), count_text(session->measurement_count),
                 count_text(session->console_count));
    if (!prompts_->ask_yes_no(this, tr("Delete Session"), text))
        return;
    if (!store_.delete_session(session->id))
        prompts_->show_error(this, tr("Error"),
                             tr("Could not delete the session:\n") + store_.error());
    // Runs after a failed deletion too, so the list shows what the store really holds.
    refresh();
}
