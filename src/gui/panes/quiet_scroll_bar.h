#pragma once

#include <QRect>
#include <QScrollBar>

#include <optional>

// A scroll bar that repaints only when what it shows changes. A pane that counts its lines on the
// bar widens the range with every batch, yet once the handle has shrunk to its least length and
// sits at the end, nothing on screen moves: repainting it (and what lies beneath) would cost as
// much as drawing the text.
class QuietScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit QuietScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Changes made while one lives (range, then value) are looked at together when the last one
    // ends: the steps between them are never on screen.
    class Batch
    {
    public:
        explicit Batch(QuietScrollBar *bar) : bar_(bar) { ++bar_->batches_; }
        ~Batch()
        {
            if (--bar_->batches_ == 0)
                bar_->repaint_if_changed();
        }
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        QuietScrollBar *bar_;
    };

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Everything a range, value or step change can alter on screen.
    struct Look
    {
        QRect handle;
        bool at_minimum = false;
        bool at_maximum = false;
        friend bool operator==(const Look &, const Look &) = default;
    };
    Look look() const;
    void repaint_if_changed();

    std::optional<Look> painted_;
    int batches_ = 0;
};
