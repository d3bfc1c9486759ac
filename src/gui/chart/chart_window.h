#pragma once

#include "core/chart/chart_model.h"
#include "core/chart/column_decimator.h"

#include <QWidget>

#include <functional>

class ChartPlotView;
class Prompts;
class QButtonGroup;
class QChart;
class QComboBox;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QTimer;
class QValueAxis;

// "Live Chart": the last reading in large digits with its age, the readings of one unit against
// time, and the statistics of the shown range. It only reads the model, so it can be closed and
// opened again at any time; while hidden it does no work.
class ChartWindow : public QWidget
{
    Q_OBJECT

public:
    enum class Range { OneMinute, TenMinutes, OneHour, All };

    // now_ms: the current time in milliseconds since the epoch, for the age of the last reading
    // and the default image name.
    ChartWindow(ChartModel &model, Prompts &prompts, std::function<qint64()> now_ms,
                QWidget *parent = nullptr);

    // Brings every part up to date now; the model's coalesced change signal calls it.
    void refresh();
    // Asks for a file name through the prompts and writes the chart as a PNG.
    void save_image();

    void set_range(Range range);
    Range range() const { return range_; }
    bool following() const { return following_; }
    // Shown time span in milliseconds since the epoch.
    std::pair<qint64, qint64> shown_span() const { return {view_begin_, view_end_}; }
    // The unit whose series is shown; empty text also for the series without a unit.
    QString shown_unit() const;
    QChart *chart() const { return chart_; }
    ChartPlotView *plot_view() const { return plot_; }
    const ColumnDecimator &decimator() const { return decimator_; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *build_readout();
    QWidget *build_controls();
    QWidget *build_statistics();
    QLabel *add_statistic(class QFormLayout *form, const QString &name);

    void follow();
    void zoom(double factor, double at_ms);
    void pan(double by_ms);
    void show_hover(double at_ms);
    void hide_hover();

    void reset_after_clear();
    void refresh_unit_picker();
    const ChartSeries *shown_series() const;
    void compute_view(const ChartSeries &series);
    void refresh_plot(const ChartSeries &series);
    void refresh_statistics(const ChartSeries *series);
    void refresh_readout();
    void refresh_age();

    ChartModel &model_;
    Prompts &prompts_;
    std::function<qint64()> now_ms_;

    QLabel *value_label_ = nullptr;
    QLabel *timestamp_label_ = nullptr;
    QLabel *age_label_ = nullptr;
    QLabel *unit_caption_ = nullptr;
    QComboBox *unit_combo_ = nullptr;
    QButtonGroup *range_buttons_ = nullptr;
    QPushButton *follow_button_ = nullptr;
    QPushButton *save_button_ = nullptr;
    ChartPlotView *plot_ = nullptr;
    QChart *chart_ = nullptr;
    QLineSeries *line_ = nullptr;
    QScatterSeries *marker_ = nullptr;
    QDateTimeAxis *time_axis_ = nullptr;
    QValueAxis *value_axis_ = nullptr;
    QLabel *hover_label_ = nullptr;
    QList<QLabel *> statistic_labels_; // Count, Min, Max, Mean, Std Dev, Last, Rate
    QLabel *skipped_label_ = nullptr;
    QTimer *age_timer_ = nullptr;

    ColumnDecimator decimator_;
    quint64 generation_ = 0;
    bool user_chose_unit_ = false;
    Range range_ = Range::All;
    bool following_ = true;
    qint64 view_begin_ = 0;
    qint64 view_end_ = 0;
};

// "12 s ago", "3 min 05 s ago", "2 h 10 min ago".
QString age_text(qint64 age_ms);
