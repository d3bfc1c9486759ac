#include "gui/widgets/status_line.h"

#include "gui/widgets/plain_glyphs.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The printable ASCII characters.
constexpr char16_t FIRST = 0x20;
constexpr int COUNT = 0x7f - 0x20;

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
    if (text != this->text() && isVisible() && updatesEnabled()) {
        // QLabel::setText asks to repaint all of the label, and so all beneath it too, as the
        // label is not opaque: a status line that changes only its last digits at every tick
        // cost that much each time. Updates are held back for the call alone, as
        // setUpdatesEnabled(true) would ask for the whole label again; what changed is asked for
        // instead.
        const QString before = shown_text();
        setAttribute(Qt::WA_UpdatesDisabled, true);
        setText(text);
        setAttribute(Qt::WA_UpdatesDisabled, false);
        update(changed_region(before, shown_text()));
    } else {
        setText(text);
    }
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
        if (is_printable_ascii(one_line) &&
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

QRect ElidedLabel::text_area() const
{
    QRect area = contentsRect();
    area.adjust(margin(), margin(), -margin(), -margin());
    return area;
}

int ElidedLabel::text_flags() const
{
    return int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine;
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = text_area();
    const int flags = text_flags();
    const QString text = shown_text();
    painted_plain_ = draw_plain(painter, area, flags, text);
    if (!painted_plain_)
        style()->drawItemText(&painter, area, flags, palette(), isEnabled(), text,
                              foregroundRole());
}

bool ElidedLabel::draw_plain(QPainter &painter, const QRect &area, int flags, const QString &text)
{
    if (!plan_plain(painter.font(), painter.device()->logicalDpiY(), painter.layoutDirection(),
                    area, flags, text, run_))
        return false;
    QGlyphRun run;
    run.setRawFont(plain_glyphs_->rawFont());
    run.setGlyphIndexes(run_.glyphs);
    run.setPositions(run_.positions);
    painter.save();
    if (foregroundRole() != QPalette::NoRole)
        painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    if (run_.clipped)
        painter.setClipRect(QRectF(area), Qt::IntersectClip);
    painter.drawGlyphRun(QPointF(0, 0), run);
    painter.restore();
    return true;
}

bool ElidedLabel::plan_plain(const QFont &font, int dpi, Qt::LayoutDirection direction,
                             const QRect &area, int flags, const QString &text, PlainRun &run)
{
    // The status line's new text at every tick was most of its cost to paint: shaping it. Its
    // glyphs go where the style's text drawing puts them, pixel for pixel; for a text running
    // left to right, with no alignment but to an edge or the middle, that is known without it.
    const int horizontal = flags & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
    if (text.isEmpty() || !is_printable_ascii(text) || direction != Qt::LeftToRight ||
        (horizontal != Qt::AlignLeft && horizontal != Qt::AlignRight &&
         horizontal != Qt::AlignHCenter))
        return false;
    // A disabled text may be etched or dithered: more than the glyphs. The status line never is.
    if (!isEnabled())
        return false;
    // A text of blanks alone shows nothing, and has no box for the clipping below.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; }))
        return false;
    if (!learn_font(font, dpi))
        return false;

    // The single line's box as the style places it: its top on a 64th of a pixel, cut toward
    // zero, and its baseline the font's ascent below that.
    const QFontMetricsF metrics(plain_font_);
    const qreal height = metrics.ascent() + metrics.descent();
    qreal y_offset = 0;
    if (flags & Qt::AlignBottom)
        y_offset = area.height() - height;
    else if (flags & Qt::AlignVCenter)
        y_offset = (area.height() - height) / 2;
    const qreal top = qreal(int((area.y() + y_offset) * 64)) / 64;
    if (!place_plain(text, QPointF(area.x(), top + metrics.ascent()), horizontal, area.width(),
                     run))
        return false;

    // The style clips the text to the area unless its box, as wide as the laid out text and
    // as high as the font, lies inside it; in every alignment it does when both fit.
    const bool inside = QRectF(area).contains(QRectF(area.x(), area.y() + y_offset, 1, height));
    if (inside && !fits_surely(text, run, area.width()))
        return false;
    run.clipped = !inside;
    return true;
}

bool ElidedLabel::learn_font(const QFont &font, int dpi)
{
    // Equal fonts differ in size on devices of different resolutions.
    if (plain_known_ && font == plain_font_ && dpi == plain_dpi_)
        return plain_glyphs_ != nullptr;
    plain_font_ = font;
    plain_dpi_ = dpi;
    plain_known_ = true;
    plain_glyphs_ = PlainGlyphs::of(font);
    if (!plain_glyphs_)
        return false;
    const QFontMetricsF metrics(font);
    for (char16_t c = FIRST; c < FIRST + COUNT; ++c) {
        advance_[c - FIRST] = metrics.horizontalAdvance(QString(QChar(c)));
        reach_[c - FIRST] =
            advance_[c - FIRST] + std::max(-metrics.rightBearing(QChar(c)), qreal(0));
    }
    return true;
}

bool ElidedLabel::place_plain(const QString &text, QPointF origin, int horizontal, int width,
                              PlainRun &run) const
{
    run.glyphs.clear();
    run.positions.clear();
    if (!plain_glyphs_->place(text, origin, run.glyphs, run.positions))
        return false;
    if (horizontal == Qt::AlignLeft)
        return true;
    // Placed by its whole advance, the blanks at its end included, and again on a 64th of a
    // pixel cut toward zero.
    const qreal advance =
        run.positions.back().x() - origin.x() + advance_[text.back().unicode() - FIRST];
    const qreal x_offset = horizontal == Qt::AlignRight ? width - advance : (width - advance) / 2;
    const qreal shift = qreal(int((origin.x() + x_offset) * 64)) / 64 - origin.x();
    for (QPointF &at : run.positions)
        at.rx() += shift;
    return true;
}

bool ElidedLabel::fits_surely(const QString &text, const PlainRun &run, int width) const
{
    // The laid out text's width is never more than the farthest any of its characters
    // reaches, ink included; a pixel more allows for rounding.
    qreal widest = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        widest = std::max(widest, run.positions[i].x() - run.positions[0].x() +
                                      reach_[text[i].unicode() - FIRST]);
    return widest + 1 <= width;
}

QRegion ElidedLabel::changed_region(const QString &before, const QString &after)
{
    // All of the label, not only its contents as QLabel asks for: a slanted letter's ink
    // reaches into the padding.
    const QRect whole = rect();
    // Known only in the font the latest paint learnt: before it, the label is painted whole.
    if (!plain_known_ || !plain_glyphs_ || font() != plain_font_ || logicalDpiY() != plain_dpi_)
        return whole;
    const QRect area = text_area();
    const int flags = text_flags();
    if (!plan_plain(font(), logicalDpiY(), layoutDirection(), area, flags, before, before_) ||
        !plan_plain(font(), logicalDpiY(), layoutDirection(), area, flags, after, after_))
        return whole;
    // The glyphs before the first that differs, or stands elsewhere, are drawn as they were.
    const qsizetype common = std::min(before_.glyphs.size(), after_.glyphs.size());
    qsizetype first = 0;
    while (first < common && before_.glyphs[first] == after_.glyphs[first] &&
           before_.positions[first] == after_.positions[first])
        ++first;
    if (first == before_.glyphs.size() && first == after_.glyphs.size())
        return {};
    // From the leftmost to the rightmost of the glyphs that differ, old or new, with their ink.
    qreal from = std::numeric_limits<qreal>::max();
    qreal to = std::numeric_limits<qreal>::lowest();
    for (const PlainRun *run : {&before_, &after_})
        for (qsizetype i = first; i < run->positions.size(); ++i) {
            from = std::min(from, run->positions[i].x());
            to = std::max(to, run->positions[i].x());
        }
    const PlainGlyphs::InkReach reach = plain_glyphs_->inkReach();
    const int left = int(std::floor(from)) - reach.left;
    const int right = int(std::ceil(to)) + reach.right;
    return QRect(left, 0, right - left, height());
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
