/*
 * Paints a checkable button by hand from palette colours, while clicks, keyboard and the checked
 * state stay with QAbstractButton. sizeHint() and paintEvent() share the track constants, and the
 * size policy is fixed, so the caption gets the room that was measured for it.
 */
#include "gui/widgets/toggle_switch.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {
constexpr int track_width = 34;
constexpr int track_height = 18;
constexpr int gap = 8;
} // namespace

ToggleSwitch::ToggleSwitch(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    // The caption's rectangle in paintEvent() starts at 42, so this width leaves it the text's
    // advance plus 4 pixels.
    const QFontMetrics fm(font());
    return {track_width + gap + fm.horizontalAdvance(text()) + 4,
            qMax(track_height, fm.height()) + 6};
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Starting at x = 1 leaves room for the outer half of the 1.5-pixel outline.
    const QRectF track(1, (height() - track_height) / 2.0, track_width, track_height);
    const QColor on = palette().color(QPalette::Highlight);
    const QColor off = palette().color(QPalette::Mid);
    QColor fill = isChecked() ? on : palette().color(QPalette::Base);
    if (!isEnabled())
        fill = fill.lighter(130);
    p.setPen(QPen(isChecked() ? on : off, 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(track, track_height / 2.0, track_height / 2.0);

    // The knob is 12 across: at x = 4 when off and, with the track's right edge at 35, at x = 20
    // when on.
    const qreal knob = track_height - 6;
    const qreal knob_x = isChecked() ? track.right() - knob - 3 : track.left() + 3;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? palette().color(QPalette::HighlightedText) : off);
    p.drawEllipse(QRectF(knob_x, track.top() + 3, knob, knob));

    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QRect text_rect(track_width + gap, 0, width() - track_width - gap, height());
    p.drawText(text_rect, Qt::AlignVCenter | Qt::AlignLeft, text());

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = text_rect.adjusted(-2, 2, 0, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}
