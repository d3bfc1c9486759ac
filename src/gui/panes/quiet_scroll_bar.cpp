/*
 * Compares the bar's present look with the one last painted and asks for a repaint only when they
 * differ.
 */
#include "gui/panes/quiet_scroll_bar.h"

#include <QStyle>
#include <QStyleOptionSlider>

QuietScrollBar::QuietScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{}

QuietScrollBar::Look QuietScrollBar::look() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    // The ends count separately: over a long range the value can reach one without the handle
    // moving a pixel.
    return {handle, value() == minimum(), value() == maximum()};
}

void QuietScrollBar::repaint_if_changed()
{
    // A hidden bar is painted whole when it shows; working out its look meanwhile is wasted.
    if (isVisible() && painted_ != look())
        update();
}

void QuietScrollBar::sliderChange(SliderChange change)
{
    if (change == SliderOrientationChange) {
        QScrollBar::sliderChange(change);
        return;
    }
    if (batches_ == 0)
        repaint_if_changed();
}

void QuietScrollBar::paintEvent(QPaintEvent *event)
{
    // Later changes are compared with this; before the first paint it is empty and equals no look.
    painted_ = look();
    QScrollBar::paintEvent(event);
}
