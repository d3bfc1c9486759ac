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
