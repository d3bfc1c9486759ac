#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

// A hover hint without delay or time-out: shown on pointer enter, destroyed on leave.
class Tooltip : public QObject
{
    Q_OBJECT
public:
    Tooltip(QWidget *widget, QString text);

    void show_tooltip();
    void hide_tooltip();

    QWidget *widget;
    QString text;
    QPointer<QLabel> tooltip_window;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
