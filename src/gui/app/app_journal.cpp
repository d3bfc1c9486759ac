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

JournalSessionStart session_start(const SerialDataLoggerApp &app, const LocalDateTime &now)
{
    JournalSessionStart start;
    start.started = local_clock_time(now);
    start.port = app.port_var();
    start.settings = QStringLiteral("%1 baud, %2 data bits, parity %3, %4 stop bits, %5")
                         .arg(app.baud_var(), app.databits_var(), app.parity_var(),
                              app.stopbits_var(), app.encoding_var());
    return start;
}

} // namespace

void SerialDataLoggerApp::_open_journal(const QString &folder)
{
    journal_ = std::make_unique<AppJournal>();
    journal_->folder = folder;
    if (services_.cache_window != 0)
        journal_->window = services_.cache_window;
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
    connect(writer.get(), &JournalWriter::session_begun, this, [this](qint64 id) {
        journal_->session_id = id;
        journal_->map.session_begun(id);
    });
    connect(writer.get(), &JournalWriter::committed, this,
            &SerialDataLoggerApp::_journal_committed);
    journal_->writer = std::move(writer);
    _journal_read_back();
    tell_moved_aside();
}

void SerialDataLoggerApp::_journal_read_back()
{
    using Kind = JournalBatch::Kind;
    const auto missing = [](std::size_t first, std::size_t count) {
        return QStringLiteral("the journal does not hold lines %1 to %2")
            .arg(first + 1)
            .arg(first + count);
    };
    auto console = [this, missing](std::size_t first, std::size_t count,
                                   PackedText &into) -> std::optional<QString> {
        const auto pieces = journal_->map.locate(Kind::Console, first, count);
        if (!pieces)
            return missing(first, count);
        for (const JournalCacheMap::Piece &piece : *pieces) {
            const std::optional<qint64> rows = journal_->store->visit_console(
                piece.session, piece.row, qint64(piece.count),
                [&into](const JournalConsoleRow &row) { into.append(row.text); });
            if (!rows)
                return journal_->store->error();
            if (std::size_t(*rows) != piece.count)
                return missing(first, count);
        }
        return std::nullopt;
    };
    auto measurements = [this, missing](std::size_t first, std::size_t count,
                                        MeasurementCache &into) -> std::optional<QString> {
        const auto pieces = journal_->map.locate(Kind::Measurement, first, count);
        if (!pieces)
            return missing(first, count);
        for (const JournalCacheMap::Piece &piece : *pieces) {
            const std::optional<qint64> rows = journal_->store->visit_measurements(
                piece.session, piece.row, qint64(piece.count),
                [&into](const JournalMeasurementRow &row) {
                    into.append(row.timestamp, row.value, row.unit);
                });
            if (!rows)
                return journal_->store->error();
            if (std::size_t(*rows) != piece.count)
                return missing(first, count);
        }
        return std::nullopt;
    };
    session_.set_readers(std::move(console), std::move(measurements));
}

void SerialDataLoggerApp::_journal_committed(const JournalCommit &commit)
{
    journal_->map.committed(commit);
    _drop_committed();
}

// Only what is on disk leaves memory, and only while the journal is written: once it is off,
// what is in memory stays there (what was dropped before is still read from the file).
void SerialDataLoggerApp::_drop_committed()
{
    if (!journal_->writing())
        return;
    const auto limit = [this](JournalBatch::Kind kind, std::size_t size) {
        const std::size_t committed = journal_->map.committed_end(kind);
        const std::size_t beyond_window = size > journal_->window ? size - journal_->window : 0;
        return std::min(committed, beyond_window);
    };
    session_.drop_before(limit(JournalBatch::Kind::Console, std::size_t(debug_log_cache().size())),
                         limit(JournalBatch::Kind::Measurement, data_cache().size()));
}

// The sessions whose rows the caches would read back: those must stay in the journal.
std::vector<qint64> SerialDataLoggerApp::_sessions_read_back() const
{
    return journal_->map.sessions_holding(std::size_t(debug_log_cache().dropped()),
                                          data_cache().dropped());
}

void SerialDataLoggerApp::_journal_off(const QString &reason)
{
    if (journal_->off)
        return;
    journal_->off = true;
    journal_->off_reason = reason;
    journal_->batch.clear();
    const QString message =
        QStringLiteral("Session journal off: %1. Logging goes on in memory only.").arg(reason);
    _log_to_console(message);
    update_status(message, QStringLiteral("danger"));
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
        QStringLiteral("The last session ended unexpectedly on %1 at %2 with %3 measurements and "
                       "%4 console lines that were not saved.\n\nRestore them?")
            .arg(ended.toString(QStringLiteral("yyyy-MM-dd")),
                 ended.toString(QStringLiteral("HH:mm:ss")), with_separators(measurements),
                 with_separators(console));
    const bool restore = services_.prompts->ask_yes_no(root_, QStringLiteral("Recover Data"), text);
    // Asked once: whatever the answer, the session stays in the history for the Sessions window.
    store.set_progress(QString::fromLatin1(AppJournal::RECOVERY_CONSUMER), {last->id, 0});
    if (restore)
        _restore_session(chain);
}

// Reads the sessions of the chain, oldest first, back into the caches and panes.
void SerialDataLoggerApp::_restore_session(const std::vector<JournalSessionInfo> &chain)
{
    const JournalStore &store = *journal_->store;
    qint64 measurements = 0;
    qint64 console = 0;
    QString error;
    for (const JournalSessionInfo &s : chain) {
        const qint64 console_before = console;
        const qint64 measurements_before = measurements;
        JournalCursor cursor(store, s.id);
        for (;;) {
            const std::optional<JournalBatch> part = cursor.next();
            if (!part) {
                error = cursor.error();
                break;
            }
            if (part->empty())
                break;
            std::size_t c = 0;
            std::size_t m = 0;
            for (const JournalBatch::Kind kind : part->order()) {
                if (kind == JournalBatch::Kind::Console) {
                    const QString line = part->console()[c++].text.toString();
                    session_.restore_console_entry(line);
                    panes_->append_console(line);
                    ++console;
                } else {
                    const JournalMeasurement r = part->measurements()[m++];
                    session_.restore_record(r.timestamp, r.value, r.unit);
                    chart_feed_.note(r.epoch_ms > 0 ? r.epoch_ms : ChartFeed::NO_TIME);
                    update_display(display_line(r.timestamp, r.value, r.unit));
                    ++measurements;
                }
            }
        }
        journal_->map.restored(s.id, console - console_before, measurements - measurements_before);
        if (!error.isEmpty())
            break;
    }
    _drop_committed();
    _flush_panes();
    _update_save_button_state();
    // The next connection's session continues the restored ones, so that another unclean end
    // offers all of it back.
    if (journal_->writing() && !chain.empty())
        journal_->writer->continue_session(chain.back().id);
    if (!error.isEmpty())
        services_.print(QStringLiteral("Could not read all of the last session: %1").arg(error));
    update_status(QStringLiteral("Restored %1 measurements and %2 console lines.")
                      .arg(with_separators(measurements), with_separators(console)),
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
    const JournalRetentionReport report =
        journal_->store->apply_retention(journal_->limits, now, _sessions_read_back());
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

void SerialDataLoggerApp::_journal_begin_session()
{
    if (!journal_->writing())
        return;
    JournalSessionStart start = session_start(*this, services_.clock());
    // The caches go on from the last connection unless Clear Data came between, which the
    // writer knows of.
    start.continues_previous = true;
    journal_->writer->begin_session(std::move(start));
    journal_->map.begin_session();
    journal_->in_session = true;
    _send_journal_batch();
}

void SerialDataLoggerApp::_journal_add_console(const QString &line, const QByteArray &raw)
{
    if (journal_ && journal_->writing()) {
        journal_->batch.add_console(line, raw);
        journal_->map.batched(JournalBatch::Kind::Console,
                              std::size_t(debug_log_cache().size() - 1));
    }
}

void SerialDataLoggerApp::_journal_add_record(const MeasurementRecord &record, qint64 epoch_ms)
{
    if (journal_ && journal_->writing()) {
        journal_->batch.add_measurement(record.timestamp, record.value, record.unit, epoch_ms);
        journal_->map.batched(JournalBatch::Kind::Measurement, data_cache().size() - 1);
    }
}

void SerialDataLoggerApp::_send_journal_batch()
{
    if (!journal_->writing() || !journal_->in_session || journal_->batch.empty())
        return;
    JournalBatch next = journal_->writer->spare_batch(journal_->batch);
    journal_->writer->append(std::exchange(journal_->batch, std::move(next)));
    journal_->map.batch_sent();
}

void SerialDataLoggerApp::_journal_cleared()
{
    journal_->map.clear();
    if (!journal_->writing())
        return;
    // The cleared lines were shown: the session keeps them, marked cleared.
    _send_journal_batch();
    journal_->batch.clear();
    if (acquisition_.is_running()) {
        journal_->writer->mark_cleared(session_start(*this, services_.clock()));
        journal_->map.begin_session();
    } else {
        journal_->writer->mark_cleared(std::nullopt);
        journal_->in_session = false;
    }
}

void SerialDataLoggerApp::_journal_saved(bool measurements)
{
    if (!journal_->writing())
        return;
    _send_journal_batch();
    journal_->writer->mark_saved(measurements ? JournalSaved::Measurements : JournalSaved::Log);
}

void SerialDataLoggerApp::_journal_end_session()
{
    if (!journal_->writing() || !journal_->in_session)
        return;
    _send_journal_batch();
    journal_->writer->end_session(true);
    journal_->in_session = false;
    journal_->session_id = 0;
}

void SerialDataLoggerApp::_journal_shut_down()
{
    _journal_end_session();
    if (journal_->writer)
        journal_->writer->shut_down();
}
