#pragma once

#include "core/lines/line_source.h"
#include "gui/panes/large_copy_host.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRegion>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

class QTextLayout;
class QuietScrollBar;

// A read-only text pane for a log that only ever grows: text is appended at the end and the
// whole content is cleared at once. It keeps its own lines packed, or reads them from a source
// that holds them already, and lays out only the lines on screen, so a million lines cost little
// memory and appending stays cheap under a flood. The
// user scrolls, selects (mouse, Shift+click, double-click, Ctrl+A) and copies (Ctrl+C, context
// menu); there is no way to change the text from the keyboard, the clipboard or a drop.
class LinePane : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // A place in the text: a line (0-based) and a column in UTF-16 units.
    struct Position
    {
        qsizetype line = 0;
        qsizetype column = 0;
        friend auto operator<=>(const Position &, const Position &) = default;
    };

    explicit LinePane(QWidget *parent = nullptr);
    ~LinePane() override;

    // Off: a long line runs past the right edge and is cut off there. On: lines wrap at word
    // boundaries, and a word longer than the pane anywhere.
    void setWordWrap(bool on);
    bool wordWrap() const { return word_wrap_; }

    // The pane reads its lines from `source` from now on, starting empty; without one it keeps
    // its own copy of what it is given.
    void setLineSource(std::unique_ptr<LineSource> source);

    // LF, CR and CR LF end a line; text after the last break starts the next line. Like a text
    // document, the content always has one line more than it has breaks. With a source, `text`
    // is what the source has just gained: the pane shows only the lines it was told of.
    void appendText(QStringView text);
    void clear();

    qsizetype lineCount() const { return line_count_; }
    QString line(qsizetype index) const;
    // The lines joined by LF.
    QString toPlainText() const;
    qsizetype characterCount() const { return character_count_; }

    // Shows the last line at the bottom.
    void scrollToEnd();
    // While the pane follows its end, a flood that carries a whole page or more past since the
    // last paint shows its newest page at most this often (jump scroll): pages replaced faster
    // cannot be read, and drawing each one would cost more than everything else its lines cost.
    static constexpr int JUMP_SCROLL_MS = 250;
    void setJumpScrollInterval(int ms);
    bool isAtEnd() const;
    // The first line on screen.
    qsizetype firstVisibleLine() const { return top_line_; }

    bool hasSelection() const { return anchor_ != cursor_; }
    QString selectedText() const;
    // Lines the selection puts on the clipboard: one that it ends at the start of adds nothing.
    qsizetype selectedLineCount() const;
    void selectAll();
    void select(Position from, Position to);
    // Puts the selection on the clipboard. A selection of more lines than the limit asks the
    // host first and is put together over several turns of the event loop while the host shows
    // the progress; without a host every copy happens at once.
    void copy();

    struct LargeCopyLimits
    {
        qsizetype ask_above = 1'000'000; // lines
        qsizetype lines_per_turn = 50'000;
    };
    void setLargeCopyHost(std::shared_ptr<LargeCopyHost> host) { copy_host_ = std::move(host); }
    void setLargeCopyLimits(LargeCopyLimits limits) { copy_limits_ = limits; }
    // A large copy is under way: the clipboard still holds what it held before.
    bool isCopying() const { return copy_job_ != nullptr; }
    Position cursorPosition() const { return cursor_; }
    Position selectionStart() const { return std::min(anchor_, cursor_); }
    Position selectionEnd() const { return std::max(anchor_, cursor_); }
    // Scrolls as little as needed for the line's first row to be on screen.
    void showLine(qsizetype line);

    // Offsets in the whole text, in UTF-16 units, line breaks counting one.
    qsizetype offsetOf(Position position) const;
    Position positionAt(qsizetype offset) const;
    // The text between two offsets.
    QString textBetween(qsizetype from, qsizetype to) const;

    Position hitTest(QPoint viewport_point) const;
    // The viewport rectangle of a position's character; empty when it is off screen.
    QRect characterRect(Position position) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // A line laid out in pieces of bounded length, each piece's rows but its last (the next
    // piece starts there) following one another. The library's wrapping slows down with the
    // square of a text's length when the text offers no break; in pieces a long line costs in
    // proportion to its length, and a line that is not wrapped only as much as the pane shows.
    struct LineLayout
    {
        struct Piece
        {
            std::unique_ptr<QTextLayout> layout;
            qsizetype offset = 0; // of the piece's text in the line
            int first_row = 0;
            int rows = 0; // of the piece's rows, the ones that belong to the line
        };
        std::vector<Piece> pieces;
        int rows = 0;
        qsizetype next = 0; // where the next piece starts
        // Until then the rows are those laid out so far: the rest follows on later turns.
        bool complete = false;

        const Piece &pieceOfRow(int row) const;
        const Piece &pieceOfColumn(qsizetype column) const;
    };

    qsizetype lineLength(qsizetype index) const;
    const LineLayout &layoutOf(qsizetype index) const;
    void extendLayout(LineLayout &laid, const QString &text) const;
    void finishLayouts();
    std::unique_ptr<QTextLayout> laidOut(const QString &text) const;
    int rowsOf(qsizetype index) const;
    // Every printable ASCII character is in the pane's own font.
    bool fontHasAscii() const;
    int rowHeight() const;
    int visibleRows() const;
    int textWidth() const;
    void invalidateLayouts() const;
    // Brings the scroll range up to date with the content and the pane's size.
    void updateRange();
    void scheduleUpdate();
    void announceInsertedText();
    // `follow`: the top moves because the pane follows its end, which a flood's jump scroll
    // may show later.
    void setTop(qsizetype line, int row, bool follow = false);
    // Whether the style shows scroll bars only for a moment after each scroll.
    bool barsFlash() const;
    // Asks for a repaint of the rows on screen when their lines or the top changed, unless a
    // flood's jump scroll holds it back.
    void updateRows();
    // Whether the repaint updateRows() would ask for waits for the next jump of the page.
    bool waitForJump();
    int rowSlots() const;
    void scrollRows(int rows);
    void moveCursor(Position position, bool keep_anchor);
    QString textOf(Position from, Position to) const;
    // Appends lines first to last of the text between two positions, each with its break but
    // the last one of that text.
    void appendTextOf(QString &into, Position from, Position to, qsizetype first,
                      qsizetype last) const;

    struct CopyJob
    {
        Position from;
        Position to;
        qsizetype lines = 0;
        qsizetype next_line = 0;
        QString text; // sized for the whole selection from the start
        std::unique_ptr<ProgressReport> progress;
        bool stopped = false;
    };
    void continueCopy(const std::shared_ptr<CopyJob> &job);
    void endCopy(const std::shared_ptr<CopyJob> &job);
    void stopCopy();

    // The line's text, into `into`, when it is printable ASCII short enough for one piece.
    bool readPlainAscii(qsizetype index, QString &into) const;

    std::unique_ptr<LineSource> source_;
    qsizetype line_count_ = 1;
    bool pending_cr_ = false; // the text so far ended in CR: a leading LF belongs to it
    qsizetype character_count_ = 0;
    // Offset of every 64th line, so offsets map to lines without walking the whole text.
    std::vector<qsizetype> checkpoints_{0};

    QuietScrollBar *scroll_bar_ = nullptr;
    bool word_wrap_ = false;
    mutable QString row_text_; // of the plain row being drawn
    mutable QHash<qsizetype, std::shared_ptr<LineLayout>> layouts_;
    mutable std::optional<bool> font_has_ascii_;
    qsizetype painted_top_ = -1; // the first line on screen at the latest paint
    QElapsedTimer painted_at_;
    QTimer jump_timer_;
    int jump_interval_ms_ = JUMP_SCROLL_MS;
    mutable qsizetype laid_out_characters_ = 0; // in layouts_, about
    mutable qint64 layout_spent_ns_ = 0;        // on layouts in this turn of the event loop
    mutable bool layout_turn_open_ = false;     // finishLayouts is due
    mutable bool layouts_unfinished_ = false;   // a line was left partly laid out
    mutable bool layout_in_turns_ = false;      // within the budget of this turn only
    qsizetype top_line_ = 0;                    // first line on screen
    int top_row_ = 0;        // rows of it scrolled off the top (long wrapped lines)
    qsizetype end_line_ = 0; // the top when scrolled to the end
    int end_row_ = 0;
    // The scroll bar counts lines; when the end starts inside a line, its last value is the end
    // and the one before it the start of that line.
    int end_value_ = 0;
    bool range_estimated_ = false; // the end was placed without laying out the last lines
    bool setting_top_ = false;
    bool update_scheduled_ = false;
    qsizetype unannounced_from_ = -1; // offset of text not yet announced to assistive tools

    Position anchor_;
    Position cursor_;
    bool selecting_ = false;
    QPoint drag_point_;       // where the pointer was last seen while selecting
    QBasicTimer drag_scroll_; // scrolls while the pointer is held above or below the pane
    void extendDrag();
    int wheel_remainder_ = 0; // eighths of a degree not yet turned into rows

    std::shared_ptr<LargeCopyHost> copy_host_;
    LargeCopyLimits copy_limits_;
    std::shared_ptr<CopyJob> copy_job_; // the copy under way
};
