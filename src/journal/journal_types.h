#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

// Whether opening reads the whole file to check it. A second connection opened right after a
// checked one (the writer's, after the store's) need not read it again.
enum class JournalCheck { Full, Skip };

// One console entry: the exact text the console cache holds (ending in LF), and for a packet
// that could not be decoded the packet's own bytes as well.
struct JournalConsoleEntry
{
    QString text;
    QByteArray raw;

    friend bool operator==(const JournalConsoleEntry &, const JournalConsoleEntry &) = default;
};

// One measurement's three texts as shown, and when it arrived (ms since the epoch; 0 when not
// known), which the texts need not tell: the chart's time axis.
struct JournalMeasurement
{
    QString timestamp;
    QString value;
    QString unit;
    qint64 epoch_ms = 0;

    friend bool operator==(const JournalMeasurement &, const JournalMeasurement &) = default;
};

// Lines in arrival order. The GUI fills one per pump tick and hands it over whole; reading a
// stored session gives its rows back in the same shape, a chunk at a time.
class JournalBatch
{
public:
    enum class Kind : std::uint8_t { Console, Measurement };

    void add_console(QString text, QByteArray raw = {})
    {
        order_.push_back(Kind::Console);
        console_.push_back({std::move(text), std::move(raw)});
    }
    void add_measurement(QString timestamp, QString value, QString unit, qint64 epoch_ms = 0)
    {
        order_.push_back(Kind::Measurement);
        measurements_.push_back(
            {std::move(timestamp), std::move(value), std::move(unit), epoch_ms});
    }
    bool empty() const { return order_.empty(); }
    std::size_t size() const { return order_.size(); }
    void clear()
    {
        order_.clear();
        console_.clear();
        measurements_.clear();
    }

    // Which kind the n-th row is; the rows of each kind keep their own order.
    const std::vector<Kind> &order() const { return order_; }
    const std::vector<JournalConsoleEntry> &console() const { return console_; }
    const std::vector<JournalMeasurement> &measurements() const { return measurements_; }

    friend bool operator==(const JournalBatch &, const JournalBatch &) = default;

private:
    std::vector<Kind> order_;
    std::vector<JournalConsoleEntry> console_;
    std::vector<JournalMeasurement> measurements_;
};

// What the app knows about a session when it begins.
struct JournalSessionStart
{
    QDateTime started;
    QString port;
    // The connection's settings as one readable text (baud rate, bits, parity, encoding...).
    QString settings;
    // A reconnect: the new session is linked to the one this writer wrote before.
    bool continues_previous = false;
};

// Which cache a successful save wrote.
enum class JournalSaved { Measurements, Log };

// A stored session as listed. Times are milliseconds since the epoch (UTC); 0 means unset.
struct JournalSessionInfo
{
    qint64 id = 0;
    qint64 started_ms = 0;
    // The last commit: for a session that ended uncleanly, when its last line reached the disk.
    qint64 last_commit_ms = 0;
    qint64 ended_ms = 0;
    bool clean_end = false;
    bool cleared = false;
    // How many measurements / console lines the last successful save of each kind covered; -1
    // when never saved.
    qint64 saved_measurements = -1;
    qint64 saved_console = -1;
    qint64 previous_session = 0;
    QString port;
    QString settings;
    qint64 console_count = 0;
    qint64 measurement_count = 0;
    // Text bytes the session's rows hold, with a small allowance per row: what retention sums.
    qint64 bytes = 0;

    bool saved() const { return saved_measurements >= 0 || saved_console >= 0; }
    bool holds_lines() const { return console_count > 0 || measurement_count > 0; }
    // Measurements that no save has covered yet.
    qint64 unsaved_measurements() const
    {
        return measurement_count - std::max<qint64>(saved_measurements, 0);
    }
};

// Reported after each commit, on the GUI thread.
struct JournalCommit
{
    qint64 session = 0;
    qint64 console_count = 0;
    qint64 measurement_count = 0;
    // How long the commit itself took, in microseconds.
    qint64 commit_us = 0;
};
