#include "gui/widgets/status_line.h"

#include <QPainter>
#include <QStyle>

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

} // namespace

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    set_text(text);
}

void ElidedLabel::set_text(const QString &text)
{
    const bool changed = text != this->text();
    setText(text);
    // QLabel repaints only its contents; a slanted letter's ink reaches into the padding.
    if (changed)
        update();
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
        shown_ = fontMetrics().elidedText(on_one_line(shown_of_), Qt::ElideRight, width);
    }
    return shown_;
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
