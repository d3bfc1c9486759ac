/*
 * Watches one widget through an event filter and keeps a frameless label on screen between its
 * enter and leave events. The Tooltip is a child of that widget, so it ends with it. The label is
 * reached only through the QPointer, where null means that nothing is shown.
 */
#include "gui/widgets/tooltip.h"

#include <QEvent>
#include <QFont>
#include <QLabel>

Tooltip::Tooltip(QWidget *widget_, QString text_)
    : QObject(widget_), widget(widget_), text(std::move(text_))
{
    widget->installEventFilter(this);
}

void Tooltip::show_tooltip()
{
    if (tooltip_window || text.isEmpty())
        return;
    auto *label = new QLabel(text, widget, Qt::ToolTip | Qt::FramelessWindowHint);
    // A label closed by other means deletes itself; the QPointer then turns null, so the next
    // enter can show a new one.
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setObjectName(QStringLiteral("tooltip_window"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    label->setMaximumWidth(550);
    QFont font(QStringLiteral("tahoma"), 9);
    font.setWeight(QFont::Normal);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("QLabel { background: #ffffe0; color: #000000; border: 1px "
                                        "solid #000000; padding: 5px; }"));
    label->adjustSize();
    label->move(widget->mapToGlobal(QPoint(0, 0)) + QPoint(25, 25));
    label->show();
    tooltip_window = label;
}

void Tooltip::hide_tooltip()
{
    if (tooltip_window)
        delete tooltip_window.data();
    tooltip_window = nullptr;
}

bool Tooltip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget) {
        if (event->type() == QEvent::Enter)
            show_tooltip();
        else if (event->type() == QEvent::Leave)
            hide_tooltip();
    }
    // The base class returns false, so the widget still gets the event.
    return QObject::eventFilter(watched, event);
}
