#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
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

// A batch's rows as views into the batch's own buffers: valid while the batch is unchanged.
struct JournalConsoleRow
{
    QStringView text;
    QByteArrayView raw;
    // Whether the packet could not be decoded: then `raw` holds its bytes, however few.
    bool undecodable = false;

    JournalConsoleEntry owned() const
    {
        QByteArray bytes;
        if (undecodable) {
            bytes = raw.toByteArray();
            // Not null even when empty: an empty packet that could not be decoded is still one.
            if (bytes.isNull())
                bytes = QByteArray("");
        }
        return {text.toString(), std::move(bytes)};
    }
    operator JournalConsoleEntry() const { return owned(); }
    friend bool operator==(const JournalConsoleRow &a, const JournalConsoleRow &b)
    {
        return a.text == b.text && a.undecodable == b.undecodable && a.raw == b.raw;
    }
};

struct JournalMeasurementRow
{
    QStringView timestamp;
    QStringView value;
    QStringView unit;
    qint64 epoch_ms = 0;

    JournalMeasurement owned() const
    {
        return {timestamp.toString(), value.toString(), unit.toString(), epoch_ms};
    }
    operator JournalMeasurement() const { return owned(); }
    friend bool operator==(const JournalMeasurementRow &a, const JournalMeasurementRow &b)
    {
        return a.timestamp == b.timestamp && a.value == b.value && a.unit == b.unit &&
               a.epoch_ms == b.epoch_ms;
    }
};

// Lines in arrival order. The GUI fills one per pump tick and hands it over whole; reading a
// stored session gives its rows back in the same shape, a chunk at a time.
//
// The texts are copied into two buffers the batch owns rather than kept as strings: a tick's
// batch is then a handful of allocations, not several per line, and once written it can be
// cleared and filled again without touching the allocator.
class JournalBatch
{
public:
    enum class Kind : std::uint8_t { Console, Measurement };

    // A null `raw` means the text was decoded; otherwise the packet's bytes go with it.
    void add_console(QStringView text, const QByteArray &raw = {})
    {
        add_console(text, QByteArrayView(raw), !raw.isNull());
    }
    void add_console(QStringView text, QByteArrayView raw, bool undecodable)
    {
        order_.push_back(Kind::Console);
        const std::size_t raw_at = raw_.size();
        if (undecodable)
            raw_.insert(raw_.end(), raw.begin(), raw.end());
        console_.push_back(
            {put(text), raw_at, undecodable ? std::size_t(raw.size()) : 0, undecodable});
    }
    void add(const JournalConsoleRow &row) { add_console(row.text, row.raw, row.undecodable); }
    void add_measurement(QStringView timestamp, QStringView value, QStringView unit,
                         qint64 epoch_ms = 0)
    {
        order_.push_back(Kind::Measurement);
        measurements_.push_back({put(timestamp), put(value), put(unit), epoch_ms});
    }
    void add(const JournalMeasurementRow &row)
    {
        add_measurement(row.timestamp, row.value, row.unit, row.epoch_ms);
    }
    bool empty() const { return order_.empty(); }
    std::size_t size() const { return order_.size(); }
    // Keeps the buffers for the next batch.
    void clear()
    {
        order_.clear();
        console_.clear();
        measurements_.clear();
        text_.clear();
        raw_.clear();
    }
    // Room in each buffer for what `other` holds.
    void reserve_like(const JournalBatch &other)
    {
        order_.reserve(other.order_.size());
        console_.reserve(other.console_.size());
        measurements_.reserve(other.measurements_.size());
        text_.reserve(other.text_.size());
        raw_.reserve(other.raw_.size());
    }
    // Bytes the buffers hold on to, filled or not.
    std::size_t capacity_bytes() const
    {
        return order_.capacity() + console_.capacity() * sizeof(ConsoleSlot) +
               measurements_.capacity() * sizeof(MeasurementSlot) +
               text_.capacity() * sizeof(char16_t) + raw_.capacity();
    }

    // Which kind the n-th row is; the rows of each kind keep their own order.
    const std::vector<Kind> &order() const { return order_; }

    template <typename Row, Row (JournalBatch::*Get)(std::size_t) const> class Rows
    {
    public:
        class iterator
        {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Row;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = Row;

            iterator() = default;
            iterator(const JournalBatch *batch, std::size_t at) : batch_(batch), at_(at) {}
            Row operator*() const { return (batch_->*Get)(at_); }
            iterator &operator++()
            {
                ++at_;
                return *this;
            }
            iterator operator++(int)
            {
                iterator before = *this;
                ++at_;
                return before;
            }
            friend bool operator==(const iterator &, const iterator &) = default;

        private:
            const JournalBatch *batch_ = nullptr;
            std::size_t at_ = 0;
        };

        Rows(const JournalBatch *batch, std::size_t size) : batch_(batch), size_(size) {}
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        Row operator[](std::size_t i) const { return (batch_->*Get)(i); }
        Row at(std::size_t i) const
        {
            if (i >= size_)
                throw std::out_of_range("JournalBatch row");
            return (*this)[i];
        }
        Row front() const { return (*this)[0]; }
        Row back() const { return (*this)[size_ - 1]; }
        iterator begin() const { return {batch_, 0}; }
        iterator end() const { return {batch_, size_}; }
        friend bool operator==(const Rows &a, const Rows &b)
        {
            return std::equal(a.begin(), a.end(), b.begin(), b.end());
        }

    private:
        const JournalBatch *batch_;
        std::size_t size_;
    };

    JournalConsoleRow console_row(std::size_t i) const
    {
        const ConsoleSlot &s = console_[i];
        return {view(s.text), QByteArrayView(raw_.data() + s.raw_at, qsizetype(s.raw_size)),
                s.undecodable};
    }
    JournalMeasurementRow measurement_row(std::size_t i) const
    {
        const MeasurementSlot &s = measurements_[i];
        return {view(s.timestamp), view(s.value), view(s.unit), s.epoch_ms};
    }
    using ConsoleRows = Rows<JournalConsoleRow, &JournalBatch::console_row>;
    using MeasurementRows = Rows<JournalMeasurementRow, &JournalBatch::measurement_row>;
    ConsoleRows console() const { return {this, console_.size()}; }
    MeasurementRows measurements() const { return {this, measurements_.size()}; }

    friend bool operator==(const JournalBatch &a, const JournalBatch &b)
    {
        return a.order_ == b.order_ && a.console() == b.console() &&
               a.measurements() == b.measurements();
    }

private:
    struct Span
    {
        std::size_t at = 0;
        std::size_t size = 0;
    };
    struct ConsoleSlot
    {
        Span text;
        std::size_t raw_at = 0;
        std::size_t raw_size = 0;
        bool undecodable = false;
    };
    struct MeasurementSlot
    {
        Span timestamp;
        Span value;
        Span unit;
        qint64 epoch_ms = 0;
    };

    Span put(QStringView text)
    {
        const Span span{text_.size(), std::size_t(text.size())};
        text_.insert(text_.end(), text.utf16(), text.utf16() + text.size());
        return span;
    }
    QStringView view(Span span) const
    {
        return QStringView(text_.data() + span.at, qsizetype(span.size));
    }

    std::vector<Kind> order_;
    std::vector<ConsoleSlot> console_;
    std::vector<MeasurementSlot> measurements_;
    std::vector<char16_t> text_;
    std::vector<char> raw_;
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
