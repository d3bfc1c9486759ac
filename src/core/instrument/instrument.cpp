/*
 * Turns queued packets into lines that hold a console entry and, when the session yields one, a
 * measurement record. Lines gather in taken_ until deliver() passes the whole batch to each sink
 * in turn and empties it. pump() works under a time budget, finish_earlier_connections() without
 * one, and restore() fills the same taken_ from stored sessions, flagging its batches as restored.
 */
#include "core/instrument/instrument.h"

#include "core/journal/journal_store.h"
#include "core/util/local_time.h"

#include <QElapsedTimer>

#include <exception>

Instrument::Instrument(Session::Clock clock, Print print, QObject *parent)
    : QObject(parent), print_(std::move(print)), session_(std::move(clock))
{
    // Registered here, ahead of anything add_sink() can append, so the journal and then the chart
    // come first.
    sinks_.push_back([this](const LineSpan &span) { journal_.take_lines(span); });
    sinks_.push_back([this](const LineSpan &span) {
        for (const ReceivedLine &line : span.lines) {
            // Lines without a record leave the chart alone; a record without a time is still
            // noted, under the chart's own NO_TIME.
            if (line.record)
                chart_feed_.note(line.epoch_ms == ReceivedLine::NO_TIME ? ChartFeed::NO_TIME
                                                                        : line.epoch_ms);
        }
    });
}

Instrument::~Instrument() = default;

void Instrument::add_sink(LineSink sink)
{
    sinks_.push_back(std::move(sink));
}

void Instrument::take_packet(const QByteArray &packet, QStringView encoding,
                             const QString &time_format)
{
    PacketOutcome outcome = session_.take_packet(packet, encoding, time_format);
    // Without a console line nothing is queued, and the outcome's record is not looked at.
    if (!outcome.console_line)
        return;
    ReceivedLine &line = taken_.emplace_back();
    line.console = std::move(*outcome.console_line);
    if (outcome.undecodable)
        line.undecodable = packet;
    if (outcome.record) {
        line.record = std::move(outcome.record);
        line.epoch_ms = epoch_ms_of(outcome.record_time);
    }
}

void Instrument::add_console_message(const QString &message)
{
    taken_.push_back(ReceivedLine{session_.add_console_entry(message), {}, std::nullopt,
                                  ReceivedLine::NO_TIME});
    // Lines already waiting in taken_ go out in the same batch, ahead of this message.
    deliver();
}

void Instrument::deliver()
{
    deliver(false);
}

void Instrument::deliver(bool restored)
{
    if (taken_.empty())
        return;
    const LineSpan span{taken_, restored};
    // A sink must not call add_sink(): growing sinks_ would invalidate this loop.
    for (const LineSink &sink : sinks_)
        sink(span);
    taken_.clear();
}

// A failing line handler costs its one line, never the lines behind it.
void Instrument::take_guarded(const QByteArray &packet, QStringView encoding,
                              const QString &time_format)
{
    try {
        take_packet(packet, encoding, time_format);
    } catch (const std::exception &e) {
        print_(QStringLiteral("Could not handle a received line: ") +
               QString::fromLocal8Bit(e.what()));
    } catch (...) {
        print_(QStringLiteral("Could not handle a received line."));
    }
}

Instrument::PumpResult Instrument::pump(QStringView encoding, const QString &time_format)
{
    QElapsedTimer worked;
    worked.start();
    PumpResult result;
    // The clock is read every few short lines (a line takes microseconds, and under a flood
    // reading the clock for each cost as much as storing it) and after every long one.
    qsizetype unclocked = 0;
    while (std::optional<QueueItem> item = acquisition_.take()) {
        if (item->is_lost_marker()) {
            // A marker of an earlier connection reports a port that is closed already.
            if (item->connection != acquisition_.current_connection_id())
                continue;
            result.lost = true;
            break;
        }
        take_guarded(*item->packet, encoding, time_format);
        // Weighs a packet by size: sixteen packets under 1 KB reach the limit of 16 together,
        // while one of 15 KB (1 + 15) reaches it alone.
        unclocked += 1 + item->packet->size() / 1024;
        if (unclocked < 16)
            continue;
        unclocked = 0;
        if (worked.elapsed() >= Acquisition::TICK_BUDGET_MS) {
            result.out_of_time = true;
            break;
        }
    }
    // Both early exits end up here too, so lines taken before a lost marker or a spent budget
    // still go out. Delivery comes first because it is what gives the journal this tick's lines.
    deliver();
    journal_.send_batch();
    return result;
}

void Instrument::finish_earlier_connections(QStringView encoding, const QString &time_format)
{
    // Runs until the queue is empty, however long that takes; lost markers are dropped, since
    // nothing is reported back.
    while (std::optional<QueueItem> item = acquisition_.take()) {
        if (!item->is_lost_marker())
            take_guarded(*item->packet, encoding, time_format);
    }
    deliver();
    journal_.send_batch();
}

Instrument::RestoreResult Instrument::restore(const JournalStore &store,
                                              const std::vector<JournalSessionInfo> &chain)
{
    RestoreResult result;
    for (const JournalSessionInfo &s : chain) {
        const qint64 console_before = result.console;
        const qint64 measurements_before = result.measurements;
        JournalCursor cursor(store, s.id);
        for (;;) {
            const std::optional<JournalBatch> part = cursor.next();
            // No value ends the session with the cursor's error; an empty batch is its normal end.
            // Batches delivered earlier stay delivered and counted.
            if (!part) {
                result.error = cursor.error();
                break;
            }
            if (part->empty())
                break;
            // Separate positions in the two lists, which order() interleaves. Console,
            // measurement, measurement gives two lines: the first record joins the console line,
            // the second gets a line of its own.
            std::size_t c = 0;
            std::size_t m = 0;
            for (const JournalBatch::Kind kind : part->order()) {
                if (kind == JournalBatch::Kind::Console) {
                    ReceivedLine &line = taken_.emplace_back();
                    line.console = part->console()[c++].text.toString();
                    session_.restore_console_entry(line.console);
                    ++result.console;
                } else {
                    const JournalMeasurement r = part->measurements()[m++];
                    session_.restore_record(r.timestamp, r.value, r.unit);
                    // A record rides with the console line before it: each kind keeps its order.
                    ReceivedLine &line = taken_.empty() || taken_.back().record
                                             ? taken_.emplace_back()
                                             : taken_.back();
                    line.record = MeasurementRecord{r.timestamp, r.value, r.unit};
                    // A stored time of zero or less counts as no time.
                    line.epoch_ms = r.epoch_ms > 0 ? r.epoch_ms : ReceivedLine::NO_TIME;
                    ++result.measurements;
                }
            }
            // Delivering per batch empties taken_, so a measurement that opens the next batch
            // starts its own line.
            deliver(true);
        }
        // Passes this session's share of the running totals (100 before and 130 after gives 30),
        // also when reading stopped early.
        journal_.restored(s.id, result.console - console_before,
                          result.measurements - measurements_before);
        if (!result.error.isEmpty())
            break;
    }
    journal_.drop_committed();
    return result;
}

void Instrument::clear(std::optional<JournalSessionStart> next_session)
{
    // Undelivered lines go as well, or the next deliver() would bring them back after the clear.
    taken_.clear();
    session_.clear();
    chart_feed_.clear();
    journal_.cleared(std::move(next_session));
}
