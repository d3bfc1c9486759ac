/*
 * Translates mouse events into times on the chart's axis and hands them on as signals. Positions
 * go through time_at, which reads the axis range in force at that moment. Press, move and release
 * share dragging_ and drag_from_: during a drag moves pan, otherwise they report hovering.
 */
#include "gui/chart/chart_plot_view.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

ChartPlotView::ChartPlotView(QChart *chart, QWidget *parent) : QChartView(chart, parent)
{
    setMouseTracking(true);
    setRenderHint(QPainter::Antialiasing, false);
    setRubberBand(QChartView::NoRubberBand);
}

double ChartPlotView::time_at(QPointF view_pos) const
{
    return chart()->mapToValue(chart()->mapFromScene(mapToScene(view_pos.toPoint()))).x();
}

void ChartPlotView::wheelEvent(QWheelEvent *event)
{
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    // One wheel notch is 120, so steps is 1 and the factor 0.8; a notch back gives 1.25, which
    // cancels it.
    emit zoom_requested(std::pow(0.8, steps), time_at(event->position()));
    event->accept();
}

void ChartPlotView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        drag_from_ = event->position();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void ChartPlotView::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging_) {
        // Both points are read on the axis as it is now, because the previous pan may have moved
        // it. Dragging right gives a negative value, towards earlier times.
        const double by = time_at(drag_from_) - time_at(event->position());
        drag_from_ = event->position();
        if (by != 0)
            emit pan_requested(by);
    } else if (chart()->plotArea().contains(chart()->mapFromScene(mapToScene(event->pos())))) {
        emit hovered(time_at(event->position()));
    } else {
        emit hover_left();
    }
    QChartView::mouseMoveEvent(event);
}

void ChartPlotView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
    QChartView::mouseReleaseEvent(event);
}

void ChartPlotView::mouseDoubleClickEvent(QMouseEvent *event)
{
    dragging_ = false;
    emit follow_requested();
    event->accept();
}

void ChartPlotView::leaveEvent(QEvent *event)
{
    emit hover_left();
    QChartView::leaveEvent(event);
}
