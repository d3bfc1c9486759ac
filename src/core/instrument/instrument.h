#pragma once

#include "core/chart/chart_feed.h"
#include "core/chart/chart_model.h"
#include "core/instrument/instrument_journal.h"
#include "core/instrument/received_line.h"
#include "core/lines/session.h"
#include "core/serial/acquisition.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

class JournalStore;
struct JournalSessionInfo;

// One connected instrument: its port and reader (acquisition), the lines and measurements it
// sent (session), their journal session and the live chart's data. Each line takes one road:
// the session turns the packet into its console entry and record, and the tick's lines then go
// once to every sink (the journal, the chart, and whatever shows them). Nothing here is global:
// a program may run several instruments side by side.
class Instrument : public QObject
{
    Q_OBJECT
public:
    using Print = std::function<void(const QString &line)>;

    // `print` takes the one-line housekeeping messages (a line the handler could not take).
    Instrument(Session::Clock clock, Print print, QObject *parent = nullptr);
    ~Instrument() override;

    // Called with each tick's lines after the journal's and the chart's, in the order added.
    void add_sink(LineSink sink);

    // One packet through the session; its line reaches the sinks at deliver().
    void take_packet(const QByteArray &packet, QStringView encoding, const QString &time_format);
    // A message of the program's own in the console, under the current time.
    void add_console_message(const QString &message);
    // Hands the lines taken since the last delivery to every sink, once.
    void deliver();

    struct PumpResult
    {
        bool lost = false;        // the adopted connection's lost-connection marker came
        bool out_of_time = false; // the tick's budget ran out with items still queued
    };
    // One pump tick: takes what the readers queued (for at most the tick's budget), hands it
    // to the sinks and the tick's batch to the journal.
    PumpResult pump(QStringView encoding, const QString &time_format);
    // Lines an earlier connection queued before it ended are its own: handled now, before a
    // new connection's count restarts.
    void finish_earlier_connections(QStringView encoding, const QString &time_format);

    struct RestoreResult
    {
        qint64 console = 0;
        qint64 measurements = 0;
        QString error; // empty when every line came back
    };
    // Reads the stored sessions of `chain`, oldest first, back into the caches and the sinks.
    RestoreResult restore(const JournalStore &store, const std::vector<JournalSessionInfo> &chain);
    // Clear Data: the caches, the count and the chart's data go; the journal marks the session.
    void clear(std::optional<JournalSessionStart> next_session);

    Acquisition &acquisition() { return acquisition_; }
    const Acquisition &acquisition() const { return acquisition_; }
    Session &session() { return session_; }
    const Session &session() const { return session_; }
    InstrumentJournal &journal() { return journal_; }
    const InstrumentJournal &journal() const { return journal_; }
    ChartModel &chart_model() { return chart_model_; }
    const ChartModel &chart_model() const { return chart_model_; }
    ChartFeed &chart_feed() { return chart_feed_; }

private:
    friend struct AppTestAccess;

    void take_guarded(const QByteArray &packet, QStringView encoding, const QString &time_format);
    void deliver(bool restored);

    Print print_;
    Session session_;
    InstrumentJournal journal_{session_};
    // The chart's data lives for the whole run; its window only while it is open.
    ChartModel chart_model_;
    ChartFeed chart_feed_{session_.data_cache(), chart_model_};
    std::vector<LineSink> sinks_;
    // The lines taken since the last delivery; their buffers are reused from tick to tick.
    std::vector<ReceivedLine> taken_;
    // Declared last: the reader is stopped before anything it feeds goes away.
    Acquisition acquisition_;
};
