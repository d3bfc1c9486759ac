#include "gui/app/serial_data_logger_app.h"

#include "core/text/line_texts.h"
#include "gui/app/app_journal.h"
#include "gui/panes/pane_batcher.h"

#include <QDateTime>
#include <QLocale>
#include <QMainWindow>

#include <utility>

namespace {

QString with_separators(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

QDateTime local_clock_time(const LocalDateTime &t)
{
    return QDateTime(QDate(t.year, t.month, t.day),
                     QTime(t.hour, t.minute, t.second, t.microsecond / 1000));
}

} // namespace

void SerialDataLoggerApp::_open_journal(const QString &folder)
{
    journal_ = std::make_unique<AppJournal>();
    journal_->folder = folder;
    if (services_.cache_window != 0)
        instrument_.journal().set_window(services_.cache_window);
    JournalOpenResult opened;
    journal_->store = JournalStore::open(folder, &opened);
    std::optional<QString> moved_aside;
    if (opened.moved_aside) {
        moved_aside = QStringLiteral("The journal file could not be read; it was moved aside to "
                                     "%1 and a new one was started.")
                          .arg(*opened.moved_aside);
        services_.print(*moved_aside);
    }
    // The console line goes out once the writer is there, so the journal holds it too and every
    // console entry has its row.
    const auto tell_moved_aside = [&] {
        if (moved_aside)
            _log_to_console(*moved_aside);
    };
    if (!journal_->store) {
        tell_moved_aside();
        _journal_off(opened.error);
        return;
    }
    auto writer = std::make_unique<JournalWriter>();
    // The store has just checked the file (and moved a damaged one aside).
    if (const std::optional<QString> error = writer->open(folder, JournalCheck::Skip)) {
        tell_moved_aside();
        _journal_off(*error);
        return;
    }
    connect(writer.get(), &JournalWriter::failed, this,
            [this](const QString &reason) { _journal_off(reason); });
    journal_->writer = std::move(writer);
    instrument_.journal().attach(*journal_->store, *journal_->writer);
    tell_moved_aside();
}

void SerialDataLoggerApp::_journal_off(const QString &reason)
{
    if (journal_->off)
        return;
    journal_->off = true;
    journal_->off_reason = reason;
    instrument_.journal().turn_off();
    // The console line is part of the log the user saves, so it stays in English; the status
    // line is only shown.
    static const char *const message =
        QT_TR_NOOP("Session journal off: %1. Logging goes on in memory only.");
    _log_to_console(QString::fromUtf8(message).arg(reason));
    update_status(tr(message).arg(reason), QStringLiteral("danger"));
}

void SerialDataLoggerApp::_offer_recovery()
{
    if (!journal_->store)
        return;
    JournalStore &store = *journal_->store;
    const std::optional<JournalSessionInfo> last = store.last_unclean_session();
    if (!last)
        return;
    const std::optional<JournalStore::Progress> offered =
        store.progress(QString::fromLatin1(AppJournal::RECOVERY_CONSUMER));
    if (offered && offered->session >= last->id)
        return;

    // Reconnects without Clear Data continue one another: the caches held the whole chain.
    const std::vector<JournalSessionInfo> chain =
        store.chain_ending_at(last->id).value_or(std::vector<JournalSessionInfo>{*last});
    qint64 measurements = 0;
    qint64 console = 0;
    for (const JournalSessionInfo &s : chain) {
        measurements += s.measurement_count;
        console += s.console_count;
    }
    const QDateTime ended = QDateTime::fromMSecsSinceEpoch(last->last_commit_ms);
    const QString text =
        tr("The last session ended unexpectedly on %1 at %2 with %3 measurements and "
           "%4 console lines that were not saved.\n\nRestore them?")
            .arg(ended.toString(QStringLiteral("yyyy-MM-dd")),
                 ended.toString(QStringLiteral("HH:mm:ss")), with_separators(measurements),
                 with_separators(console));
    const bool restore = services_.prompts->ask_yes_no(root_, tr("Recover Data"), text);
    // Asked once: whatever the answer, the session stays in the history for the Sessions window.
    store.set_progress(QString::fromLatin1(AppJournal::RECOVERY_CONSUMER), {last->id, 0});
    if (restore)
        _restore_session(chain);
}

// Reads the sessions of the chain, oldest first, back into the caches and panes.
void SerialDataLoggerApp::_restore_session(const std::vector<JournalSessionInfo> &chain)
{
    const Instrument::RestoreResult restored = instrument_.restore(*journal_->store, chain);
    _flush_panes();
    _update_save_button_state();
    // The next connection's session continues the restored ones, so that another unclean end
    // offers all of it back.
    if (!chain.empty())
        instrument_.journal().continue_session(chain.back().id);
    if (!restored.error.isEmpty())
        services_.print(
            QStringLiteral("Could not read all of the last session: %1").arg(restored.error));
    update_status(
        tr("Restored %1 measurements and %2 console lines.")
            .arg(with_separators(restored.measurements), with_separators(restored.console)),
        QStringLiteral("success"));
}

void SerialDataLoggerApp::_apply_journal_retention()
{
    if (!journal_->store)
        return;
    // A limit that is not a positive number keeps its default rather than removing everything.
    if (preferences_.journal_keep_days > 0)
        journal_->limits.max_age_days = preferences_.journal_keep_days;
    if (preferences_.journal_max_megabytes > 0)
        journal_->limits.max_total_bytes = qint64(preferences_.journal_max_megabytes) * 1024 * 1024;
    const qint64 now = local_clock_time(services_.clock()).toMSecsSinceEpoch();
    const JournalRetentionReport report = journal_->store->apply_retention(
        journal_->limits, now, instrument_.journal().sessions_read_back());
    if (report.removed_by_age > 0)
        _log_to_console(QStringLiteral("Removed %1 sessions older than %2 days")
                            .arg(report.removed_by_age)
                            .arg(journal_->limits.max_age_days));
    if (report.removed_by_size > 0)
        _log_to_console(QStringLiteral("Removed %1 saved sessions to keep the journal within %2")
                            .arg(report.removed_by_size)
                            .arg(QLocale(QLocale::English)
                                     .formattedDataSize(journal_->limits.max_total_bytes, 0,
                                                        QLocale::DataSizeTraditionalFormat)));
    if (!report.error.isEmpty())
        _log_to_console(QStringLiteral("Could not remove old sessions: %1").arg(report.error));
}

JournalSessionStart SerialDataLoggerApp::_journal_session_start() const
{
    JournalSessionStart start;
    start.started = local_clock_time(services_.clock());
    start.port = port_var();
    start.settings =
        QStringLiteral("%1 baud, %2 data bits, parity %3, %4 stop bits, %5")
            .arg(baud_var(), databits_var(), parity_var(), stopbits_var(), encoding_var());
    return start;
}

void SerialDataLoggerApp::_journal_begin_session()
{
    instrument_.journal().begin_session(_journal_session_start());
}

void SerialDataLoggerApp::_journal_end_session()
{
    instrument_.journal().end_session();
}

void SerialDataLoggerApp::_journal_shut_down()
{
    _journal_end_session();
    if (journal_ && journal_->writer)
        journal_->writer->shut_down();
}
