#pragma once

#include <QChartView>

// The chart's view with the mouse gestures of a live plot: the wheel zooms the time axis
// around the pointer, a drag pans it, a double-click asks to follow the data again, and the
// pointer's time is reported for the hover readout. The owner moves the axes.
class ChartPlotView : public QChartView
{
    Q_OBJECT

public:
    explicit ChartPlotView(QChart *chart, QWidget *parent = nullptr);

signals:
    // factor < 1 zooms in; at_ms is the time under the pointer.
    void zoom_requested(double factor, double at_ms);
    void pan_requested(double by_ms);
    void follow_requested();
    void hovered(double at_ms);
    void hover_left();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    double time_at(QPointF view_pos) const;

    bool dragging_ = false;
    QPointF drag_from_;
};
