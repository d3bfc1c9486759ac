#pragma once

#include "core/lines/measurement_cache.h"
#include "core/lines/measurement_record.h"
#include "core/lines/packed_text.h"
#include "core/text/time_formats.h"
#include "core/util/local_time.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

// What one received packet became.
struct PacketOutcome
{
    std::optional<QString> console_line; // none for a blank line
    std::optional<MeasurementRecord> record;
    LocalDateTime record_time; // the clock reading the record was stamped with
    bool undecodable = false;  // the console line shows the packet's bytes in hexadecimal
};

// The lines and measurements of a run, without a window: each packet becomes its console entry
// and, when it holds a measurement, a record. The panes, the writers and anything that reads
// the run read it from here.
class Session
{
public:
    using Clock = std::function<LocalDateTime()>;
    explicit Session(Clock clock);

    // Decodes, strips and looks for a measurement; every effect on the caches happens here.
    PacketOutcome take_packet(const QByteArray &packet, QStringView encoding,
                              const QString &time_format_label);
    // Adds a message to the console cache under the current time; returns the entry.
    QString add_console_entry(const QString &message);

    // A stored console entry or measurement put back as it was (recovery after an unclean end):
    // the texts are not stamped again, and what comes back counts as unsaved.
    void restore_console_entry(const QString &line);
    void restore_record(const QString &timestamp, const QString &value, const QString &unit);

    // A new connection counts its measurements from zero.
    void restart_count() { records_received_ = 0; }
    // The measurements are on disk.
    void mark_saved() { is_dirty_ = false; }
    // Empties both caches (giving their memory back), the count and the unsaved mark.
    void clear();
    // Where the caches read back the entries they dropped.
    void set_readers(PackedText::Reader console, MeasurementCache::Reader measurements);
    // Lets each cache give up the memory of its entries below the limit (kept elsewhere).
    void drop_before(std::size_t console, std::size_t measurements);

    const MeasurementCache &data_cache() const { return data_cache_; }
    const PackedText &debug_log_cache() const { return debug_log_cache_; }
    bool is_dirty() const { return is_dirty_; }
    qint64 records_received() const { return records_received_; }
    const std::vector<TimeFormatOption> &time_format_options() const
    {
        return time_format_options_;
    }
    QStringList time_format_labels() const;

    const QRegularExpression WEIGHT_PATTERN;
    const QRegularExpression DATE_PATTERN;
    const QRegularExpression SEPARATOR_PATTERN;

private:
    friend struct AppTestAccess;

    Clock clock_;
    std::vector<TimeFormatOption> time_format_options_;
    MeasurementCache data_cache_;
    PackedText debug_log_cache_;
    bool is_dirty_ = false;
    qint64 records_received_ = 0;
};
