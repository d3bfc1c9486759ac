#include "app/widget_elided_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

QString on_one_line(QString text)
{
    for (QChar &c : text) {
        switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case u'\v':
        case u'\f':
        case 0x85:
        case 0x2028:
        case 0x2029:
            c = u' ';
            break;
        default:
            break;
        }
    }
    return text;
}

bool printable_ascii(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

} // namespace

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    set_text(text);
}

void ElidedLabel::set_text(const QString &text)
{
    setText(text);
    setAccessibleDescription(text);
    update_tooltip();
}

QString ElidedLabel::shown_text() const
{
    // Asked for at every text change and every paint; cutting lays the text out.
    const int width = qMax(contentsRect().width() - 2 * margin(), 0);
    if (width != shown_width_ || text() != shown_of_) {
        shown_of_ = text();
        shown_width_ = width;
        QString one_line = on_one_line(shown_of_);
        // The status line changes with every batch of readings and nearly always fits: laying
        // it out just to learn that cost more than the rest of the batch's status work.
        if (printable_ascii(one_line) &&
            qint64(one_line.size()) * ascii_advance_bound() <= qint64(width))
            shown_ = std::move(one_line);
        else
            shown_ = fontMetrics().elidedText(one_line, Qt::ElideRight, width);
    }
    return shown_;
}

int ElidedLabel::ascii_advance_bound() const
{
    if (ascii_advance_bound_ < 0) {
        const QFontMetricsF metrics(font());
        qreal widest = 0;
        for (char16_t c = 0x20; c < 0x7F; ++c)
            widest = std::max(widest, metrics.horizontalAdvance(QChar(c)));
        ascii_advance_bound_ = int(std::ceil(widest)) + 1;
    }
    return ascii_advance_bound_;
}

QSize ElidedLabel::minimumSizeHint() const
{
    ensurePolished();
    // What the frame, the style's padding and the margin take around the text.
    const QSize around = size() - contentsRect().size() + QSize(2 * margin(), 2 * margin());
    const QFontMetrics metrics = fontMetrics();
    return QSize(8 * metrics.averageCharWidth(), metrics.height()) + around;
}

QSize ElidedLabel::sizeHint() const
{
    // The layout's stretch gives the label its width; its text never asks for more.
    return minimumSizeHint();
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    QRect area = contentsRect();
    area.adjust(margin(), margin(), -margin(), -margin());
    const int flags =
        int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine;
    style()->drawItemText(&painter, area, flags, palette(), isEnabled(), shown_text(),
                          foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    update_tooltip();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        shown_width_ = -1;
        ascii_advance_bound_ = -1;
        update_tooltip();
    }
}

void ElidedLabel::update_tooltip()
{
    const bool cut = shown_text() != on_one_line(text());
    setToolTip(cut ? text() : QString());
}

ElidedLabelHolder::ElidedLabelHolder(ElidedLabel *label, QWidget *parent)
    : QWidget(parent), label_(label)
{
    label_->setParent(this);
    setSizePolicy(label_->sizePolicy());
    label_->installEventFilter(this);
}

QSize ElidedLabelHolder::sizeHint() const
{
    return label_->sizeHint();
}

QSize ElidedLabelHolder::minimumSizeHint() const
{
    return label_->minimumSizeHint();
}

void ElidedLabelHolder::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    label_->setGeometry(rect());
}

bool ElidedLabelHolder::eventFilter(QObject *watched, QEvent *event)
{
    // What can change the label's size hints: the layout is asked again only then.
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::Polish:
        updateGeometry();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
