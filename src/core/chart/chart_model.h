#pragma once

#include "core/chart/chart_series.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QTimer>

#include <memory>
#include <vector>

struct LocalDateTime;

// The measurements of the run as the chart window needs them, kept for the whole run so the
// window can be closed and reopened without losing anything. One series per unit, in order of
// first appearance; readings without a unit form their own series (unit "").
class ChartModel : public QObject
{
    Q_OBJECT

public:
    // Changes are announced at most this often, however fast readings arrive.
    static constexpr int NOTIFY_INTERVAL_MS = 100;

    struct LastReading
    {
        qint64 epoch_ms = 0;
        QString timestamp_text;
        QString value;
        QString unit;
    };

    explicit ChartModel(QObject *parent = nullptr);

    // One recognised measurement. A value that is not a number is counted as skipped.
    void add_reading(qint64 epoch_ms, const QString &timestamp_text, const QString &value,
                     const QString &unit);
    // Forgets everything and announces it at once.
    void clear();

    qsizetype series_count() const { return qsizetype(series_.size()); }
    const ChartSeries &series(qsizetype i) const { return *series_[std::size_t(i)]; }
    // Index of the series of `unit`, or -1.
    qsizetype series_index(const QString &unit) const;
    qint64 readings() const { return readings_; }
    qint64 skipped() const { return skipped_; }
    bool has_last() const { return readings_ > 0; }
    const LastReading &last() const { return last_; }
    // Changes on clear(): whoever holds on to a series must let go.
    quint64 generation() const { return generation_; }
    std::size_t memory_used() const;

signals:
    // Coalesced: at most one per NOTIFY_INTERVAL_MS while readings arrive.
    void changed();

private:
    friend class ChartFeed;

    // Adds a reading to its series, or counts it as skipped; returns whether it was added.
    // Neither the last reading nor the change signal is touched, so a batch pays for them once.
    bool ingest(qint64 epoch_ms, QStringView value, QStringView unit);
    void announce();

    std::vector<std::unique_ptr<ChartSeries>> series_;
    QHash<QString, qsizetype> index_of_unit_;
    qsizetype last_series_ = -1;
    LastReading last_;
    qint64 readings_ = 0;
    qint64 skipped_ = 0;
    quint64 generation_ = 0;
    QTimer notify_timer_;
};
