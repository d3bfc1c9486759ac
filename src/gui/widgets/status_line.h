#pragma once

#include <QLabel>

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void update_tooltip();

    // The latest cut: of what text, at what width.
    mutable QString shown_;
    mutable QString shown_of_;
    mutable int shown_width_ = -1;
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
