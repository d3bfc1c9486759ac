#pragma once

#include <QFont>
#include <QLabel>
#include <QList>
#include <QPointF>
#include <QRegion>

#include <array>
#include <memory>

class PlainGlyphs;
class QPainter;

// A one-line label that no text can widen or heighten, so no reading ever resizes its window:
// what does not fit is cut short with "…" when painted, and line breaks show as spaces. text()
// stays the whole text; the accessible description carries it too, and so does the tooltip
// while the text is cut.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    // In place of QLabel::setText, which is not virtual: keeps the tooltip and the description.
    void set_text(const QString &text);
    // The text as painted at the label's present width.
    QString shown_text() const;
    // Whether the latest paint drew the text as placed glyphs rather than through the style.
    bool painted_plain() const { return painted_plain_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // A text's glyphs as drawn in one run: where they go, and whether the area clips them.
    struct PlainRun
    {
        QList<quint32> glyphs;
        QList<QPointF> positions;
        bool clipped = false;
    };

    void update_tooltip();
    // No printable ASCII character is wider than this in the label's font, kerning and rounding
    // allowed for: a short ASCII text is known to fit without laying it out.
    int ascii_advance_bound() const;
    // Where the style draws the text: the contents less the margin, and its flags.
    QRect text_area() const;
    int text_flags() const;
    // Draws a text of printable ASCII as one glyph run where the style would have drawn it,
    // without shaping it; false, drawing nothing, where that placing is not known to be exact.
    bool draw_plain(QPainter &painter, const QRect &area, int flags, const QString &text);
    // Places a text as draw_plain() would draw it in `font` on a device of resolution `dpi`;
    // false where the style must draw it.
    bool plan_plain(const QFont &font, int dpi, Qt::LayoutDirection direction, const QRect &area,
                    int flags, const QString &text, PlainRun &run);
    // Takes the glyph tables and character measures of the font painted in, at the device's
    // resolution, learning them at its first paint; false when the font has no tables.
    bool learn_font(const QFont &font, int dpi);
    // Places the text's glyphs with their baseline at `origin`, moved along it as the style
    // aligns the text in `width`; false where the font joins two of its letters.
    bool place_plain(const QString &text, QPointF origin, int horizontal, int width,
                     PlainRun &run) const;
    // Whether the placed text is known to fit in `width`.
    bool fits_surely(const QString &text, const PlainRun &run, int width) const;
    // What must be repainted when the shown text goes from `before` to `after` and nothing else
    // changes: the glyphs that differ with their ink where both are glyph runs, else all of it.
    QRegion changed_region(const QString &before, const QString &after);

    // The latest cut: of what text, at what width.
    mutable QString shown_;
    mutable QString shown_of_;
    mutable int shown_width_ = -1;
    mutable int ascii_advance_bound_ = -1;

    // The font painted in, learnt at the first paint in it: its glyph tables, and each
    // printable ASCII character laid out alone: its advance, and how far its advance and ink
    // reach past its origin.
    QFont plain_font_;
    int plain_dpi_ = 0;
    bool plain_known_ = false;
    std::shared_ptr<const PlainGlyphs> plain_glyphs_;
    std::array<qreal, 0x7f - 0x20> advance_{};
    std::array<qreal, 0x7f - 0x20> reach_{};
    bool painted_plain_ = false;
    // The latest paint's glyphs, and the two texts of a change, kept for their storage.
    PlainRun run_;
    PlainRun before_;
    PlainRun after_;
};

// Places an ElidedLabel in a layout. Each text change of a label asks its parent's layout, and
// through it the whole window's, to lay out again; a status line that changes with every batch
// of readings would cost a layout of the window each time, though an ElidedLabel's size never
// depends on its text. The holder has no layout, so the request ends at it; it takes the size
// the label asks for and gives the label all of its own.
class ElidedLabelHolder : public QWidget
{
    Q_OBJECT
public:
    // Takes the label as its child.
    explicit ElidedLabelHolder(ElidedLabel *label, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ElidedLabel *label_;
};
