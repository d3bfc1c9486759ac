/*
 * Draws one unit's readings from the chart model, with a large last reading, its age and
 * statistics over the visible span. Nearly every change ends in refresh(), which runs the parts in
 * a fixed order: unit list, visible span, plot, statistics, readout. The span view_begin_ to
 * view_end_ is the shared state: it tracks the newest reading while following_ is set, and zooming
 * or panning clears that flag until follow() sets it again. A separate timer updates only the age,
 * and runs only between the show and hide events.
 */
#include "gui/chart/chart_window.h"

#include "core/chart/series_statistics.h"
#include "gui/chart/chart_plot_view.h"
#include "gui/widgets/prompts.h"

#include <QButtonGroup>
#include <QChart>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// A minute without readings is a silent instrument: the age turns to the warning colour.
constexpr qint64 STALE_AFTER_MS = 60000;
// The age is shown in whole seconds, so five updates a second keep it from lagging visibly.
constexpr int AGE_INTERVAL_MS = 200;
// The narrowest span zoom() allows; it keeps repeated zooming in from shrinking the span to
// nothing.
constexpr qint64 MIN_SPAN_MS = 50;
const QString STALE_STYLE = QStringLiteral("color: #d08a1e; font-weight: bold;");

// Translated where shown, so that the names follow the language the window is built in.
const char *const STATISTIC_NAMES[] = {
    QT_TRANSLATE_NOOP("ChartWindow", "Count"),   QT_TRANSLATE_NOOP("ChartWindow", "Min"),
    QT_TRANSLATE_NOOP("ChartWindow", "Max"),     QT_TRANSLATE_NOOP("ChartWindow", "Mean"),
    QT_TRANSLATE_NOOP("ChartWindow", "Std Dev"), QT_TRANSLATE_NOOP("ChartWindow", "Last"),
    QT_TRANSLATE_NOOP("ChartWindow", "Rate")};

struct RangeChoice
{
    ChartWindow::Range range;
    const char *caption;
    qint64 span_ms; // 0: the whole run
};

// Each Range value needs a row here: build_controls makes one button per row, and compute_view
// uses the row it finds without checking that there is one.
const RangeChoice RANGES[] = {
    {ChartWindow::Range::OneMinute, QT_TRANSLATE_NOOP("ChartWindow", "1 min"), 60000},
    {ChartWindow::Range::TenMinutes, QT_TRANSLATE_NOOP("ChartWindow", "10 min"), 600000},
    {ChartWindow::Range::OneHour, QT_TRANSLATE_NOOP("ChartWindow", "1 h"), 3600000},
    {ChartWindow::Range::All, QT_TRANSLATE_NOOP("ChartWindow", "All"), 0}};

// Only the caption is replaced. The combo box keeps the real, possibly empty, unit as item data,
// and series are looked up by that.
QString unit_caption(const QString &unit)
{
    return unit.isEmpty() ? ChartWindow::tr("(no unit)") : unit;
}

} // namespace

// Works on whole seconds, cutting off the rest: 185000 ms is 185 s, shown as 3 min 05 s, and from
// one hour on the seconds are dropped. A negative age, from a reading stamped ahead of the clock,
// counts as 0.
QString age_text(qint64 age_ms)
{
    const qint64 s = std::max<qint64>(0, age_ms) / 1000;
    if (s < 60)
        return ChartWindow::tr("%1 s ago").arg(s);
    if (s < 3600)
        return ChartWindow::tr("%1 min %2 s ago").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    return ChartWindow::tr("%1 h %2 min ago")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'));
}

// The model and the prompts are held by reference, so both must outlive the window. Taking the
// model's generation here means that the first refresh() resets only if the model was cleared in
// between.
ChartWindow::ChartWindow(ChartModel &model, Prompts &prompts, std::function<qint64()> now_ms,
                         QWidget *parent)
    : QWidget(parent, Qt::Window), model_(model), prompts_(prompts), now_ms_(std::move(now_ms)),
      generation_(model.generation())
{
    setWindowTitle(tr("Live Chart"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(build_readout());
    layout->addWidget(build_controls());
    auto *middle = new QHBoxLayout;
    auto *plot_column = new QVBoxLayout;
    chart_ = new QChart;
    chart_->legend()->hide();
    line_ = new QLineSeries(chart_);
    marker_ = new QScatterSeries(chart_);
    marker_->setMarkerSize(9);
    chart_->addSeries(line_);
    chart_->addSeries(marker_);
    time_axis_ = new QDateTimeAxis(chart_);
    time_axis_->setFormat(QStringLiteral("HH:mm:ss"));
    time_axis_->setTickCount(6);
    value_axis_ = new QValueAxis(chart_);
    chart_->addAxis(time_axis_, Qt::AlignBottom);
    chart_->addAxis(value_axis_, Qt::AlignLeft);
    // A series can be attached only to an axis of the same chart, so this has to come after the
    // addSeries and addAxis calls.
    for (QAbstractSeries *s :
         {static_cast<QAbstractSeries *>(line_), static_cast<QAbstractSeries *>(marker_)}) {
        s->attachAxis(time_axis_);
        s->attachAxis(value_axis_);
    }
    plot_ = new ChartPlotView(chart_, this);
    plot_->setAccessibleName(tr("Chart"));
    plot_->setMinimumSize(480, 280);
    plot_column->addWidget(plot_, 1);
    hover_label_ = new QLabel(this);
    hover_label_->setAccessibleName(tr("Reading under the pointer"));
    plot_column->addWidget(hover_label_);
    middle->addLayout(plot_column, 1);
    middle->addWidget(build_statistics());
    layout->addLayout(middle, 1);

    connect(plot_, &ChartPlotView::zoom_requested, this, &ChartWindow::zoom);
    connect(plot_, &ChartPlotView::pan_requested, this, &ChartWindow::pan);
    connect(plot_, &ChartPlotView::follow_requested, this, &ChartWindow::follow);
    connect(plot_, &ChartPlotView::hovered, this, &ChartWindow::show_hover);
    connect(plot_, &ChartPlotView::hover_left, this, &ChartWindow::hide_hover);
    // Changes that arrive while the window is hidden are skipped; showEvent catches up with one
    // full refresh.
    connect(&model_, &ChartModel::changed, this, [this] {
        if (isVisible())
            refresh();
    });
    age_timer_ = new QTimer(this);
    age_timer_->setInterval(AGE_INTERVAL_MS);
    connect(age_timer_, &QTimer::timeout, this, &ChartWindow::refresh_age);
    resize(960, 620);
}

QWidget *ChartWindow::build_readout()
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    value_label_ = new QLabel(QStringLiteral("—"), box);
    value_label_->setAccessibleName(tr("Last reading"));
    // The theme sets every widget's font size; a style sheet of its own wins over it.
    value_label_->setStyleSheet(QStringLiteral("font-size: 40pt; font-weight: bold;"));
    value_label_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(value_label_);
    auto *below = new QHBoxLayout;
    timestamp_label_ = new QLabel(box);
    timestamp_label_->setAccessibleName(tr("Time stamp"));
    age_label_ = new QLabel(box);
    age_label_->setAccessibleName(tr("Age"));
    below->addWidget(timestamp_label_);
    below->addSpacing(24);
    below->addWidget(age_label_);
    below->addStretch(1);
    layout->addLayout(below);
    return box;
}

QWidget *ChartWindow::build_controls()
{
    auto *box = new QWidget(this);
    // The theme has no checked look for plain buttons; the chosen range must stand out.
    box->setStyleSheet(QStringLiteral(
        "QPushButton:checked { background: #2c7be5; border-color: #2c7be5; color: #ffffff; }"));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    unit_caption_ = new QLabel(tr("Unit:"), box);
    unit_combo_ = new QComboBox(box);
    unit_combo_->setAccessibleName(tr("Unit"));
    unit_caption_->setBuddy(unit_combo_);
    // The picker stays hidden until refresh_unit_picker finds a second unit to choose from.
    unit_caption_->hide();
    unit_combo_->hide();
    // The activated signal comes only from a user's choice, not from setCurrentIndex, so the
    // automatic selection in refresh_unit_picker doesn't count as one.
    connect(unit_combo_, &QComboBox::activated, this, [this] {
        user_chose_unit_ = true;
        refresh();
    });
    layout->addWidget(unit_caption_);
    layout->addWidget(unit_combo_);
    range_buttons_ = new QButtonGroup(box);
    for (const RangeChoice &choice : RANGES) {
        auto *button = new QPushButton(tr(choice.caption), box);
        button->setCheckable(true);
        button->setChecked(choice.range == range_);
        // The button's id is the Range value itself; the idClicked handler casts it back, and
        // set_range finds the button by it.
        range_buttons_->addButton(button, int(choice.range));
        layout->addWidget(button);
    }
    connect(range_buttons_, &QButtonGroup::idClicked, this,
            [this](int id) { set_range(Range(id)); });
    follow_button_ = new QPushButton(tr("Follow"), box);
    // Enabled only while the view is detached from the newest data, that is after a zoom or a pan.
    follow_button_->setEnabled(false);
    connect(follow_button_, &QPushButton::clicked, this, &ChartWindow::follow);
    layout->addWidget(follow_button_);
    layout->addStretch(1);
    save_button_ = new QPushButton(tr("Save Image..."), box);
    connect(save_button_, &QPushButton::clicked, this, &ChartWindow::save_image);
    layout->addWidget(save_button_);
    return box;
}

// The accessible name goes on the value label, without the colon, so that a screen reader can tell
// which number it reads. The labels are created without a parent; addRow gives them to the form's
// widget.
QLabel *ChartWindow::add_statistic(QFormLayout *form, const QString &name)
{
    auto *caption = new QLabel(name + QLatin1Char(':'));
    auto *value = new QLabel;
    value->setAccessibleName(name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    value->setMinimumWidth(110);
    caption->setBuddy(value);
    form->addRow(caption, value);
    return value;
}

QWidget *ChartWindow::build_statistics()
{
    auto *box = new QWidget(this);
    box->setAccessibleName(tr("Statistics"));
    auto *form = new QFormLayout(box);
    // The labels are filled by position, so this order must match the values array in
    // refresh_statistics.
    for (const char *name : STATISTIC_NAMES)
        statistic_labels_.append(add_statistic(form, tr(name)));
    skipped_label_ = add_statistic(form, tr("Skipped"));
    skipped_label_->setText(QStringLiteral("0"));
    return box;
}

void ChartWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    age_timer_->start();
    refresh();
}

void ChartWindow::hideEvent(QHideEvent *event)
{
    age_timer_->stop();
    QWidget::hideEvent(event);
}

// Also ends any zoom or pan, since follow() makes refresh() compute the span anew from the chosen
// range. Checking the button matters when the call doesn't come from a click; the group then
// unchecks the others.
void ChartWindow::set_range(Range range)
{
    range_ = range;
    range_buttons_->button(int(range))->setChecked(true);
    follow();
}

void ChartWindow::follow()
{
    following_ = true;
    follow_button_->setEnabled(false);
    refresh();
}

// Scales the span and keeps the time under the pointer at the same place on screen. With a view of
// 0 to 60000, factor 0.8 and the pointer at 45000, the new span is 48000 and the left share 0.75,
// so the view becomes 9000 to 57000.
void ChartWindow::zoom(double factor, double at_ms)
{
    const double span = std::max<double>(MIN_SPAN_MS, double(view_end_ - view_begin_) * factor);
    // The pointer may be beside the plot area, over the axis labels, where its time lies outside
    // the view.
    const double at = std::clamp(at_ms, double(view_begin_), double(view_end_));
    // An empty view, as before the first data, would divide by zero; the middle is used instead.
    const double left_share = view_end_ > view_begin_
                                  ? (at - double(view_begin_)) / double(view_end_ - view_begin_)
                                  : 0.5;
    view_begin_ = qint64(std::llround(at - span * left_share));
    view_end_ = view_begin_ + qint64(std::llround(span));
    following_ = false;
    follow_button_->setEnabled(true);
    refresh();
}

// Both edges move by the same rounded amount, so the span keeps its exact length however many
// small drags add up.
void ChartWindow::pan(double by_ms)
{
    view_begin_ += qint64(std::llround(by_ms));
    view_end_ += qint64(std::llround(by_ms));
    following_ = false;
    follow_button_->setEnabled(true);
    refresh();
}

void ChartWindow::show_hover(double at_ms)
{
    const ChartSeries *series = shown_series();
    const qsizetype i = series ? series->nearest(qint64(std::llround(at_ms))) : -1;
    // A negative index means there is no reading to show, either for want of a series or of a
    // nearest point; an older text and marker must not stay behind.
    if (i < 0)
        return hide_hover();
    const QString time = QDateTime::fromMSecsSinceEpoch(series->time(i))
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    hover_label_->setText(
        QStringLiteral("%1   %2 %3").arg(time, series->text(i), series->unit()).trimmed());
    marker_->replace({QPointF(double(series->time(i)), series->value(i))});
}

void ChartWindow::hide_hover()
{
    hover_label_->clear();
    marker_->clear();
}

QString ChartWindow::shown_unit() const
{
    const ChartSeries *series = shown_series();
    return series ? series->unit() : QString();
}

// Looks the series up by unit on each call, and returns null when there is none. The currentIndex
// test is needed because an empty combo box also yields an empty string, which is the key of the
// series without a unit.
const ChartSeries *ChartWindow::shown_series() const
{
    const qsizetype i = model_.series_index(unit_combo_->currentData().toString());
    return unit_combo_->currentIndex() >= 0 && i >= 0 ? &model_.series(i) : nullptr;
}

// The order matters: a cleared model must empty the unit list before new units are added, the list
// decides which series is shown, and the plot and the statistics both read the span that
// compute_view sets.
void ChartWindow::refresh()
{
    if (model_.generation() != generation_)
        reset_after_clear();
    refresh_unit_picker();
    const ChartSeries *series = shown_series();
    if (series && !series->empty()) {
        compute_view(*series);
        refresh_plot(*series);
    } else {
        decimator_.reset();
        line_->clear();
    }
    refresh_statistics(series);
    refresh_readout();
}

// Runs when the model's generation has changed, so what was built from the earlier data is
// dropped. The combo box must be emptied because refresh_unit_picker only appends to it, and the
// user's unit choice and zoom end with the old data.
void ChartWindow::reset_after_clear()
{
    generation_ = model_.generation();
    decimator_.reset();
    unit_combo_->clear();
    user_chose_unit_ = false;
    following_ = true;
    follow_button_->setEnabled(false);
    hide_hover();
}

// Rows are added in the model's series order, starting at the current count: with 2 rows and 3
// series only series 2 is appended. Until the user picks a unit, the selection moves to the unit
// of the latest reading.
void ChartWindow::refresh_unit_picker()
{
    for (qsizetype i = unit_combo_->count(); i < model_.series_count(); ++i) {
        const QString &unit = model_.series(i).unit();
        unit_combo_->addItem(unit_caption(unit), unit);
    }
    const bool several = unit_combo_->count() > 1;
    unit_caption_->setVisible(several);
    unit_combo_->setVisible(several);
    if (!user_chose_unit_ && model_.has_last()) {
        const int last = unit_combo_->findData(model_.last().unit);
        if (last >= 0 && last != unit_combo_->currentIndex())
            unit_combo_->setCurrentIndex(last);
    }
}

// Needs a series with at least one reading, which refresh() checks. The right edge is the series'
// last reading, not the clock: with the last at 100000 and the one-minute range the view is 40000
// to 100000. A zoomed or panned view is left alone.
void ChartWindow::compute_view(const ChartSeries &series)
{
    if (!following_)
        return;
    const qint64 first = series.time(0);
    const qint64 last = series.time(series.size() - 1);
    const qint64 span = std::find_if(std::begin(RANGES), std::end(RANGES), [this](auto &c) {
                            return c.range == range_;
                        })->span_ms;
    view_end_ = last;
    view_begin_ = span > 0 ? last - span : first;
    // A single instant still gets a readable axis.
    if (view_end_ - view_begin_ < 1000) {
        view_begin_ -= 500;
        view_end_ = view_begin_ + 1000;
    }
}

void ChartWindow::refresh_plot(const ChartSeries &series)
{
    // The plot area can be tiny or empty before the first layout; the minimum still gives the
    // decimator columns to work with.
    const int pixels = std::max(100, int(chart_->plotArea().width()));
    decimator_.update(series, generation_, view_begin_, view_end_, pixels);
    line_->replace(decimator_.points());
    // Beyond two days a clock time alone would be ambiguous, so the date is added and the seconds
    // go.
    time_axis_->setFormat(view_end_ - view_begin_ > 2 * 86400000LL ? QStringLiteral("MM-dd HH:mm")
                                                                   : QStringLiteral("HH:mm:ss"));
    time_axis_->setRange(QDateTime::fromMSecsSinceEpoch(view_begin_),
                         QDateTime::fromMSecsSinceEpoch(view_end_));
    value_axis_->setTitleText(series.unit());
    if (const auto range = decimator_.value_range()) {
        // Leaves 5 % free above and below: values from 10 to 20 give an axis from 9.5 to 20.5.
        // Equal values would give an axis of no height, so a flat 4 is padded by 0.7, and a flat 0
        // by 0.5.
        const double pad = range->second > range->first
                               ? (range->second - range->first) * 0.05
                               : std::max(1e-9, std::abs(range->first) * 0.05 + 0.5);
        value_axis_->setRange(range->first - pad, range->second + pad);
    }
}

// Takes its bounds from the visible span, so zooming and panning change the numbers too. Without a
// series the count reads 0.
void ChartWindow::refresh_statistics(const ChartSeries *series)
{
    StatisticsTexts t;
    if (series)
        t = compute_statistics(*series, series->lower_bound(view_begin_),
                               series->upper_bound(view_end_));
    const QString values[] = {
        series ? t.count : QStringLiteral("0"), t.min, t.max, t.mean, t.std_dev, t.last, t.rate};
    for (int i = 0; i < statistic_labels_.size(); ++i)
        statistic_labels_[i]->setText(values[i]);
    // Comes from the model as a whole, so it doesn't depend on the chosen unit or range.
    skipped_label_->setText(QString::number(model_.skipped()));
}

void ChartWindow::refresh_readout()
{
    if (!model_.has_last()) {
        value_label_->setText(QStringLiteral("—"));
        timestamp_label_->clear();
        age_label_->clear();
        age_label_->setStyleSheet(QString());
        return;
    }
    // This is the model's latest reading of any unit, which can differ from the unit plotted once
    // the user has chosen one.
    const ChartModel::LastReading &last = model_.last();
    value_label_->setText((last.value + QLatin1Char(' ') + last.unit).trimmed());
    timestamp_label_->setText(last.timestamp_text);
    refresh_age();
}

void ChartWindow::refresh_age()
{
    if (!model_.has_last())
        return;
    const qint64 age = now_ms_() - model_.last().epoch_ms;
    age_label_->setText(age_text(age));
    const bool stale = age > STALE_AFTER_MS;
    // A new style sheet makes Qt restyle the label, so it is set only when the state differs from
    // the one noted in the property, not on each timer tick.
    if (age_label_->property("stale").toBool() != stale) {
        age_label_->setProperty("stale", stale);
        age_label_->setStyleSheet(stale ? STALE_STYLE : QString());
    }
}

void ChartWindow::save_image()
{
    SaveDialogRequest request;
    // The time is written with hyphens because Windows doesn't allow colons in file names.
    request.initial_name =
        QStringLiteral("Live_Chart_") +
        QDateTime::fromMSecsSinceEpoch(now_ms_()).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    request.default_suffix = QStringLiteral("png");
    request.name_filters = {tr("PNG images (*.png)")};
    const QString path = prompts_.ask_save_file(this, request);
    // An empty path means that no file was chosen; nothing is written and no error is shown.
    if (path.isEmpty())
        return;
    // Grabs the plot widget alone, at its size on screen, without the readout and the statistics.
    // The format is given explicitly, so the file is a PNG whatever its extension.
    if (!plot_->grab().save(path, "PNG"))
        prompts_.show_error(this, tr("Save Image"),
                            tr("Could not write the image to %1.").arg(path));
}
