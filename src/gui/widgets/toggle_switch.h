#pragma once

#include <QAbstractButton>

// A check button drawn as a sliding switch: a rounded track with a knob, then its caption.
// It stays a checkable button, so the keyboard (Space) and screen readers treat it as one.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};
