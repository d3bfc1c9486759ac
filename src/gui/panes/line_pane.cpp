#include "gui/panes/line_pane.h"

#include "core/lines/own_lines.h"
#include "gui/panes/quiet_scroll_bar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QRawFont>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

constexpr int MARGIN = 4;
constexpr int DRAG_SCROLL_MS = 50;
constexpr qsizetype CHECKPOINT_EVERY = 64;
// Laid-out lines kept for repainting and scrolling; a screenful is a few dozen.
constexpr qsizetype LAYOUT_CACHE_LIMIT = 512;
// And their characters: a laid-out line holds tens of bytes per character, and a line from a
// noisy port has hundreds of thousands. A screen shows a few tens of thousands at most.
constexpr qsizetype LAYOUT_CACHE_CHARACTERS = 256 * 1024;
// Characters laid out at once; about a dozen rows of a wide pane.
constexpr qsizetype LAYOUT_PIECE = 1024;
// Layout work in one turn of the event loop; a piece takes a few milliseconds.
constexpr qint64 LAYOUT_BUDGET_NS = 8 * 1000 * 1000;

bool is_printable_ascii(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

bool is_printable_ascii(QLatin1StringView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

class LinePaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit LinePaneAccessible(LinePane *pane) : QAccessibleWidget(pane, QAccessible::EditableText)
    {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index == 0 && pane()->hasSelection()) {
            *start = clamp(pane()->offsetOf(pane()->selectionStart()));
            *end = clamp(pane()->offsetOf(pane()->selectionEnd()));
        }
    }
    int selectionCount() const override { return pane()->hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override
    {
        pane()->select(pane()->cursorPosition(), pane()->cursorPosition());
    }
    void setSelection(int, int start, int end) override
    {
        pane()->select(pane()->positionAt(start), pane()->positionAt(end));
    }
    int cursorPosition() const override
    {
        return clamp(pane()->offsetOf(pane()->cursorPosition()));
    }
    void setCursorPosition(int position) override
    {
        const LinePane::Position at = pane()->positionAt(position);
        pane()->select(at, at);
    }
    QString text(QAccessible::Text type) const override { return QAccessibleWidget::text(type); }
    QString text(int start, int end) const override { return pane()->textBetween(start, end); }
    int characterCount() const override { return clamp(pane()->characterCount()); }
    QRect characterRect(int offset) const override
    {
        const QRect local = pane()->characterRect(pane()->positionAt(offset));
        if (local.isEmpty())
            return {};
        return {pane()->viewport()->mapToGlobal(local.topLeft()), local.size()};
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = pane()->viewport()->mapFromGlobal(point);
        if (!pane()->viewport()->rect().contains(local))
            return -1;
        return clamp(pane()->offsetOf(pane()->hitTest(local)));
    }
    void scrollToSubstring(int start, int) override
    {
        pane()->showLine(pane()->positionAt(start).line);
    }
    QString attributes(int, int *start, int *end) const override
    {
        // One uniform run: the pane has no formatting.
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    LinePane *pane() const { return static_cast<LinePane *>(widget()); }
    static int clamp(qsizetype value) { return int(std::min<qsizetype>(value, INT_MAX)); }
};

QAccessibleInterface *line_pane_accessible(const QString &class_name, QObject *object)
{
    if (class_name == QLatin1String("LinePane") && object && object->isWidgetType())
        return new LinePaneAccessible(static_cast<LinePane *>(object));
    return nullptr;
}

// Printable ASCII only, and short enough that the pane lays it out in one piece: no tabs,
// controls, other scripts or directions, so the text shapes the same drawn on its own.
bool is_plain_ascii(QStringView text)
{
    if (text.size() > LAYOUT_PIECE)
        return false;
    return is_printable_ascii(text);
}

} // namespace

LinePane::LinePane(QWidget *parent) : QAbstractScrollArea(parent)
{
    static std::once_flag factory_installed;
    std::call_once(factory_installed, [] { QAccessible::installFactory(line_pane_accessible); });
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(false);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent covers every pixel it is asked for: nothing beneath needs painting first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::Text);
    source_ = std::make_unique<OwnLines>();
    scroll_bar_ = new QuietScrollBar(Qt::Vertical, this);
    setVerticalScrollBar(scroll_bar_);
    verticalScrollBar()->setSingleStep(1);
    updateRange();
    jump_timer_.setSingleShot(true);
    connect(&jump_timer_, &QTimer::timeout, this, &LinePane::updateRows);
}

LinePane::~LinePane()
{
    // Its next turn will never come: close the progress now.
    if (copy_job_)
        copy_job_->progress.reset();
}

void LinePane::setWordWrap(bool on)
{
    if (word_wrap_ == on)
        return;
    word_wrap_ = on;
    invalidateLayouts();
    updateRange();
    viewport()->update();
}

void LinePane::setLineSource(std::unique_ptr<LineSource> source)
{
    source_ = source ? std::move(source) : std::make_unique<OwnLines>();
    clear();
}

void LinePane::appendText(QStringView text)
{
    if (text.isEmpty())
        return;
    if (unannounced_from_ < 0)
        unannounced_from_ = character_count_;
    const qsizetype open_index = line_count_ - 1;
    qsizetype breaks = 0;
    split_lines(text, pending_cr_, [&](QStringView piece, bool ended) {
        character_count_ += piece.size();
        if (!ended)
            return;
        ++character_count_;
        ++breaks;
        if (line_count_++ % CHECKPOINT_EVERY == 0)
            checkpoints_.push_back(character_count_);
    });
    source_->appended(text, open_index, breaks);
    layouts_.remove(open_index);
    scheduleUpdate();
}

void LinePane::clear()
{
    source_->cleared();
    line_count_ = 1;
    pending_cr_ = false;
    character_count_ = 0;
    checkpoints_.assign(1, 0);
    checkpoints_.shrink_to_fit();
    unannounced_from_ = -1;
    anchor_ = cursor_ = Position{};
    stopCopy();
    selecting_ = false;
    drag_scroll_.stop();
    invalidateLayouts();
    top_line_ = 0;
    top_row_ = 0;
    updateRange();
    viewport()->update();
}

QString LinePane::line(qsizetype index) const
{
    QString text;
    source_->read(index, text);
    return text;
}

qsizetype LinePane::lineLength(qsizetype index) const
{
    return source_->length(index);
}

QString LinePane::toPlainText() const
{
    QString text;
    text.reserve(character_count_);
    appendTextOf(text, {0, 0}, {lineCount() - 1, lineLength(lineCount() - 1)}, 0, lineCount() - 1);
    return text;
}

qsizetype LinePane::offsetOf(Position position) const
{
    position.line = std::clamp<qsizetype>(position.line, 0, lineCount() - 1);
    const qsizetype checkpoint = position.line / CHECKPOINT_EVERY;
    qsizetype offset = checkpoints_[std::size_t(checkpoint)];
    for (qsizetype l = checkpoint * CHECKPOINT_EVERY; l < position.line; ++l)
        offset += lineLength(l) + 1;
    return offset + std::clamp<qsizetype>(position.column, 0, lineLength(position.line));
}

LinePane::Position LinePane::positionAt(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, character_count_);
    const auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), offset);
    const qsizetype checkpoint = qsizetype(after - checkpoints_.begin()) - 1;
    qsizetype line = checkpoint * CHECKPOINT_EVERY;
    qsizetype start = checkpoints_[std::size_t(checkpoint)];
    for (;;) {
        const qsizetype length = lineLength(line);
        if (line == lineCount() - 1 || offset <= start + length)
            return {line, std::min(offset - start, length)};
        start += length + 1;
        ++line;
    }
}

QString LinePane::textOf(Position from, Position to) const
{
    QString text;
    text.reserve(std::max<qsizetype>(0, offsetOf(to) - offsetOf(from)));
    appendTextOf(text, from, to, from.line, to.line);
    return text;
}

void LinePane::appendTextOf(QString &into, Position from, Position to, qsizetype first,
                            qsizetype last) const
{
    QString decoded; // one buffer for every line that is not at hand as Latin-1
    for (qsizetype l = first; l <= last && l < lineCount(); ++l) {
        // The whole line is read once; its length comes with it.
        const QLatin1StringView latin1 = source_->latin1(l);
        if (latin1.isNull())
            source_->read(l, decoded);
        const qsizetype length = latin1.isNull() ? decoded.size() : latin1.size();
        const qsizetype begin = l == from.line ? std::min(from.column, length) : 0;
        const qsizetype end = l == to.line ? std::min(to.column, length) : length;
        if (end > begin) {
            if (!latin1.isNull())
                into += latin1.sliced(begin, end - begin);
            else
                into += QStringView(decoded).sliced(begin, end - begin);
        }
        if (l != to.line)
            into += QLatin1Char('\n');
    }
}

QString LinePane::textBetween(qsizetype from, qsizetype to) const
{
    if (to < 0)
        to = character_count_;
    if (to <= from)
        return {};
    return textOf(positionAt(from), positionAt(to));
}

QString LinePane::selectedText() const
{
    if (!hasSelection())
        return {};
    return textOf(selectionStart(), selectionEnd());
}

void LinePane::selectAll()
{
    select({0, 0}, {lineCount() - 1, lineLength(lineCount() - 1)});
}

void LinePane::select(Position from, Position to)
{
    auto valid = [this](Position p) {
        p.line = std::clamp<qsizetype>(p.line, 0, lineCount() - 1);
        p.column = std::clamp<qsizetype>(p.column, 0, lineLength(p.line));
        return p;
    };
    anchor_ = valid(from);
    cursor_ = valid(to);
    viewport()->update();
}

void LinePane::moveCursor(Position position, bool keep_anchor)
{
    select(keep_anchor ? anchor_ : position, position);
}

qsizetype LinePane::selectedLineCount() const
{
    if (!hasSelection())
        return 0;
    const Position from = selectionStart();
    const Position to = selectionEnd();
    return to.line - from.line + (to.column > 0 || to.line == from.line ? 1 : 0);
}

void LinePane::copy()
{
    if (!hasSelection())
        return;
    const qsizetype lines = selectedLineCount();
    if (!copy_host_ || lines <= copy_limits_.ask_above) {
        stopCopy();
        QApplication::clipboard()->setText(selectedText());
        return;
    }
    if (!copy_host_->confirm_copy(this, lines))
        return;
    stopCopy();
    auto job = std::make_shared<CopyJob>();
    job->from = selectionStart();
    job->to = selectionEnd();
    job->lines = lines;
    job->next_line = job->from.line;
    // Exactly the selection's size, so the text is never copied to grow: at ten million lines
    // it is hundreds of megabytes, and the clipboard takes this very string.
    job->text.reserve(offsetOf(job->to) - offsetOf(job->from));
    job->progress = copy_host_->show_copy_progress(this, lines);
    copy_job_ = job;
    // The progress is painted before the first piece is put together.
    QTimer::singleShot(0, this, [this, job] { continueCopy(job); });
}

void LinePane::continueCopy(const std::shared_ptr<CopyJob> &job)
{
    if (job->stopped) {
        endCopy(job);
        return;
    }
    const qsizetype last = std::min(
        job->to.line, job->next_line + std::max<qsizetype>(1, copy_limits_.lines_per_turn) - 1);
    appendTextOf(job->text, job->from, job->to, job->next_line, last);
    job->next_line = last + 1;
    // The progress may run the event loop: the pane may have been cleared meanwhile.
    const bool go_on =
        job->progress->advance(std::min(job->next_line - job->from.line, job->lines));
    if (!go_on || job->stopped) {
        endCopy(job);
        return;
    }
    // A selection that ends at the start of a line has nothing left to take from that line.
    if (job->next_line < job->to.line || (job->next_line == job->to.line && job->to.column > 0)) {
        QTimer::singleShot(0, this, [this, job] { continueCopy(job); });
        return;
    }
    QApplication::clipboard()->setText(std::exchange(job->text, QString()));
    endCopy(job);
}

void LinePane::endCopy(const std::shared_ptr<CopyJob> &job)
{
    if (copy_job_ == job)
        copy_job_.reset();
    job->progress.reset();
    job->text = QString();
}

void LinePane::stopCopy()
{
    // The job ends on its own next turn, never inside a report to its progress.
    if (copy_job_)
        std::exchange(copy_job_, nullptr)->stopped = true;
}

bool LinePane::fontHasAscii() const
{
    // Were a character drawn from another font, its row's baseline could lie lower in a layout.
    if (!font_has_ascii_) {
        const QRawFont primary = QRawFont::fromFont(font());
        bool all = primary.isValid();
        for (char16_t c = 0x20; c < 0x7f && all; ++c)
            all = primary.supportsCharacter(QChar(c));
        font_has_ascii_ = all;
    }
    return *font_has_ascii_;
}

bool LinePane::readPlainAscii(qsizetype index, QString &into) const
{
    const QLatin1StringView latin1 = source_->latin1(index);
    if (latin1.isNull()) {
        source_->read(index, into);
        return is_plain_ascii(into);
    }
    if (latin1.size() > LAYOUT_PIECE || !is_printable_ascii(latin1))
        return false;
    into = latin1; // into the string's own memory when it is large enough
    return true;
}

int LinePane::rowHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

int LinePane::visibleRows() const
{
    return std::max(1, (viewport()->height() - MARGIN) / rowHeight());
}

int LinePane::textWidth() const
{
    return std::max(fontMetrics().averageCharWidth() * 4, viewport()->width() - 2 * MARGIN);
}

const LinePane::LineLayout::Piece &LinePane::LineLayout::pieceOfRow(int row) const
{
    auto after = std::upper_bound(pieces.begin(), pieces.end(), row,
                                  [](int r, const Piece &piece) { return r < piece.first_row; });
    return after == pieces.begin() ? pieces.front() : *std::prev(after);
}

const LinePane::LineLayout::Piece &LinePane::LineLayout::pieceOfColumn(qsizetype column) const
{
    auto after = std::upper_bound(pieces.begin(), pieces.end(), column,
                                  [](qsizetype c, const Piece &piece) { return c < piece.offset; });
    return after == pieces.begin() ? pieces.front() : *std::prev(after);
}

std::unique_ptr<QTextLayout> LinePane::laidOut(const QString &text) const
{
    auto layout = std::make_unique<QTextLayout>(text, font());
    QTextOption option;
    option.setWrapMode(word_wrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                  : QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const int height = rowHeight();
    const int width = textWidth();
    layout->beginLayout();
    for (int row = 0;; ++row) {
        QTextLine text_line = layout->createLine();
        if (!text_line.isValid())
            break;
        text_line.setLineWidth(width);
        text_line.setPosition(QPointF(0, row * height));
    }
    layout->endLayout();
    return layout;
}

const LinePane::LineLayout &LinePane::layoutOf(qsizetype index) const
{
    std::shared_ptr<LineLayout> laid;
    if (const auto found = layouts_.constFind(index); found != layouts_.cend()) {
        if ((*found)->complete)
            return **found;
        laid = *found;
        // Out of time this turn: no need to put the text together.
        if (layout_in_turns_ && layout_spent_ns_ >= LAYOUT_BUDGET_NS) {
            layouts_unfinished_ = true;
            return *laid;
        }
    }
    const QString text = line(index);
    if (!laid) {
        if (layouts_.size() >= LAYOUT_CACHE_LIMIT ||
            laid_out_characters_ + std::min(text.size(), LAYOUT_PIECE) > LAYOUT_CACHE_CHARACTERS)
            invalidateLayouts();
        laid = *layouts_.insert(index, std::make_shared<LineLayout>());
    }
    extendLayout(*laid, text);
    return *laid;
}

void LinePane::extendLayout(LineLayout &laid, const QString &text) const
{
    // Following the end and painting spread the work on long lines over turns of the event
    // loop: a budget per turn, and the turn after goes on where this one stopped
    // (finishLayouts). Until then a line not laid out at all counts as one row and shows
    // nothing. What the user points at or moves to is laid out whole at once.
    if (!layout_turn_open_) {
        layout_turn_open_ = true;
        QTimer::singleShot(0, this, [this] { const_cast<LinePane *>(this)->finishLayouts(); });
    }
    // The one row a line counts while none of it is laid out is not one of its rows.
    if (laid.pieces.empty())
        laid.rows = 0;
    QElapsedTimer spent;
    spent.start();
    while (!laid.complete &&
           (!layout_in_turns_ || layout_spent_ns_ + spent.nsecsElapsed() < LAYOUT_BUDGET_NS)) {
        qsizetype offset = laid.next;
        qsizetype length = text.size() - offset;
        const bool last = length <= LAYOUT_PIECE;
        if (!last) {
            length = LAYOUT_PIECE;
            if (text.at(offset + length - 1).isHighSurrogate())
                --length;
        }
        LineLayout::Piece piece;
        piece.layout = laidOut(last && offset == 0 ? text : text.sliced(offset, length));
        piece.offset = offset;
        piece.first_row = laid.rows;
        piece.rows = std::max(1, piece.layout->lineCount());
        qsizetype next = offset + length;
        if (!last && !word_wrap_ && piece.layout->lineAt(0).naturalTextWidth() <= textWidth()) {
            // Characters without width: the rare line that needs laying out whole.
            piece.layout = laidOut(text);
            next = text.size();
        } else if (!last && !word_wrap_) {
            next = text.size(); // what lies beyond the pane's right edge is never shown
        } else if (!last && piece.rows > 1) {
            // The last row may end early only because the piece does: it starts the next piece.
            --piece.rows;
            next = offset + piece.layout->lineAt(piece.rows).textStart();
        }
        laid_out_characters_ += next - offset;
        laid.rows += piece.rows;
        laid.pieces.push_back(std::move(piece));
        laid.next = next;
        laid.complete = last || next >= text.size();
    }
    layout_spent_ns_ += spent.nsecsElapsed();
    if (laid.pieces.empty())
        laid.rows = 1;
    if (!laid.complete)
        layouts_unfinished_ = true;
}

void LinePane::finishLayouts()
{
    const QuietScrollBar::Batch batch(scroll_bar_);
    layout_turn_open_ = false;
    layout_spent_ns_ = 0;
    if (!std::exchange(layouts_unfinished_, false))
        return;
    // A pane that followed its end keeps following it as the end's rows become known.
    const bool at_end = isAtEnd();
    updateRange();
    if (at_end)
        setTop(end_line_, end_row_);
    viewport()->update();
}

int LinePane::rowsOf(qsizetype index) const
{
    if (!word_wrap_)
        return 1;
    return std::max(1, layoutOf(index).rows);
}

void LinePane::invalidateLayouts() const
{
    layouts_.clear();
    laid_out_characters_ = 0;
}

void LinePane::scheduleUpdate()
{
    // Appends only count the lines: the range and the screen catch up once per event-loop turn.
    if (update_scheduled_)
        return;
    update_scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        announceInsertedText();
        if (!update_scheduled_)
            return;
        updateRange();
        updateRows();
    });
}

// Assistive tools learn of new text once per batch, and only when one is listening.
void LinePane::announceInsertedText()
{
    const qsizetype from = std::exchange(unannounced_from_, -1);
    if (from < 0 || from >= character_count_ || !QAccessible::isActive())
        return;
    QAccessibleTextInsertEvent event(this, int(std::min<qsizetype>(from, INT_MAX)),
                                     textBetween(from, character_count_));
    QAccessible::updateAccessibility(&event);
}

void LinePane::updateRange()
{
    const QuietScrollBar::Batch batch(scroll_bar_);
    const QScopedValueRollback in_turns(layout_in_turns_, true);
    update_scheduled_ = false;
    const int rows = visibleRows();
    end_line_ = 0;
    end_row_ = 0;
    range_estimated_ = word_wrap_ && !isVisible();
    if (!word_wrap_ || range_estimated_) {
        // Hidden (another tab is in front), wrapped lines would be laid out for nothing: each
        // counts as one row until the pane is shown, which counts them.
        end_line_ = std::max<qsizetype>(0, lineCount() - rows);
    } else {
        int below = 0;
        for (qsizetype l = lineCount() - 1; l >= 0; --l) {
            const int height = rowsOf(l);
            if (below + height >= rows) {
                end_line_ = l;
                end_row_ = below + height - rows;
                break;
            }
            below += height;
        }
    }
    end_value_ = int(std::min<qsizetype>(end_line_ + (end_row_ > 0 ? 1 : 0), INT_MAX));
    QScrollBar *bar = verticalScrollBar();
    // The scroll area answers a range change with a queued layout of its bars: needed only
    // when the bar comes or goes.
    const bool bar_comes_or_goes = (bar->maximum() > bar->minimum()) != (end_value_ > 0);
    const QSignalBlocker quiet(bar_comes_or_goes || barsFlash() ? nullptr : bar);
    setting_top_ = true;
    bar->setRange(0, end_value_);
    bar->setPageStep(rows);
    setting_top_ = false;
    if (top_line_ > end_line_ || (top_line_ == end_line_ && top_row_ > end_row_))
        setTop(end_line_, end_row_);
}

void LinePane::setTop(qsizetype line, int row, bool follow)
{
    const QuietScrollBar::Batch batch(scroll_bar_);
    top_line_ = line;
    top_row_ = row;
    // The scroll area answers a value change with scrollContentsBy(), which the pane ignores
    // here, and with a zero timer that flashes the bar, which matters only where bars flash.
    const QSignalBlocker quiet(barsFlash() ? nullptr : verticalScrollBar());
    setting_top_ = true;
    verticalScrollBar()->setValue(line == end_line_ && row == end_row_ ? end_value_ : int(line));
    setting_top_ = false;
    if (follow)
        updateRows();
    else
        viewport()->update();
}

bool LinePane::barsFlash() const
{
    return style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, verticalScrollBar());
}

void LinePane::scrollContentsBy(int, int)
{
    // A top set here asks for its own repaint.
    if (setting_top_)
        return;
    // The user moved the scroll bar: it counts whole lines.
    const int value = verticalScrollBar()->value();
    top_line_ = value >= end_value_ ? end_line_ : value;
    top_row_ = value >= end_value_ ? end_row_ : 0;
    viewport()->update();
}

void LinePane::scrollToEnd()
{
    const QuietScrollBar::Batch batch(scroll_bar_);
    updateRange();
    setTop(end_line_, end_row_, true);
}

int LinePane::rowSlots() const
{
    const int inside = viewport()->height() - MARGIN;
    return inside > 0 ? (inside + rowHeight() - 1) / rowHeight() : 0;
}

void LinePane::setJumpScrollInterval(int ms)
{
    jump_interval_ms_ = ms;
    if (jump_timer_.isActive()) {
        jump_timer_.stop();
        updateRows();
    }
}

bool LinePane::waitForJump()
{
    if (jump_timer_.isActive())
        return true;
    if (!painted_at_.isValid() || top_line_ - painted_top_ < std::max(1, rowSlots()))
        return false;
    const qint64 left = jump_interval_ms_ - painted_at_.elapsed();
    if (left <= 0)
        return false;
    jump_timer_.start(int(left));
    return true;
}

void LinePane::updateRows()
{
    if (waitForJump())
        return;
    viewport()->update();
}

bool LinePane::isAtEnd() const
{
    return top_line_ == end_line_ && top_row_ == end_row_;
}

void LinePane::showLine(qsizetype line)
{
    line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
    if (line < top_line_ || (line == top_line_ && top_row_ > 0)) {
        setTop(line, 0);
        return;
    }
    // Rows from the top of the page to the line's first row, counted no further than a page.
    int rows = -top_row_;
    for (qsizetype l = top_line_; l < line && rows < visibleRows(); ++l)
        rows += rowsOf(l);
    if (rows < visibleRows())
        return;
    // Below the page, however far: its first row becomes the last one shown.
    const QuietScrollBar::Batch batch(scroll_bar_);
    setTop(line, 0);
    scrollRows(-(visibleRows() - 1));
}

void LinePane::scrollRows(int rows)
{
    qsizetype line = top_line_;
    qint64 row = qint64(top_row_) + rows;
    while (row < 0 && line > 0)
        row += rowsOf(--line);
    row = std::max<qint64>(row, 0);
    while (line < end_line_ && row >= rowsOf(line))
        row -= rowsOf(line++);
    if (line > end_line_ || (line == end_line_ && row > end_row_)) {
        line = end_line_;
        row = end_row_;
    }
    setTop(line, int(row));
}

LinePane::Position LinePane::hitTest(QPoint point) const
{
    const int height = rowHeight();
    int y = MARGIN - top_row_ * height;
    if (point.y() < y)
        return {top_line_, 0};
    for (qsizetype l = top_line_;; ++l) {
        const int rows = rowsOf(l);
        if (point.y() < y + rows * height || l == lineCount() - 1) {
            const int row = std::clamp((point.y() - y) / height, 0, rows - 1);
            const LineLayout &laid = layoutOf(l);
            if (laid.pieces.empty())
                return {l, 0};
            const LineLayout::Piece &piece = laid.pieceOfRow(row);
            const QTextLine text_line = piece.layout->lineAt(row - piece.first_row);
            if (!text_line.isValid())
                return {l, 0};
            if (point.y() >= y + rows * height)
                return {l, lineLength(l)}; // below the last line
            return {l, piece.offset + text_line.xToCursor(point.x() - MARGIN)};
        }
        y += rows * height;
    }
}

QRect LinePane::characterRect(Position position) const
{
    const int height = rowHeight();
    int y = MARGIN - top_row_ * height;
    for (qsizetype l = top_line_; l < lineCount() && y < viewport()->height(); ++l) {
        if (l == position.line) {
            const LineLayout &laid = layoutOf(l);
            if (laid.pieces.empty())
                return {};
            const LineLayout::Piece &piece = laid.pieceOfColumn(position.column);
            const int column = int(position.column - piece.offset);
            const QTextLine text_line = piece.layout->lineForTextPosition(column);
            if (!text_line.isValid())
                return {};
            const int left = int(text_line.cursorToX(column));
            const int right = int(text_line.cursorToX(column + 1));
            const int top = y + piece.first_row * height + int(text_line.y());
            return {MARGIN + left, top, std::max(1, right - left), height};
        }
        y += rowsOf(l) * height;
    }
    return {};
}

void LinePane::paintEvent(QPaintEvent *event)
{
    const QScopedValueRollback in_turns(layout_in_turns_, true);
    QPainter painter(viewport());
    for (const QRect &rect : event->region())
        painter.fillRect(rect, palette().brush(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    const Position from = selectionStart();
    const Position to = selectionEnd();
    const int height = rowHeight();
    const int bottom = viewport()->height();
    int y = MARGIN - top_row_ * height;
    // Where a plain line's text stands: the baseline of a row laid out at its top.
    const qreal ascent = QFontMetricsF(font()).ascent();
    painter.setFont(font());
    const bool plain_rows = !word_wrap_ && fontHasAscii();
    for (qsizetype l = top_line_; l < lineCount() && y < bottom; ++l) {
        const bool selected_line = hasSelection() && l >= from.line && l <= to.line;
        if (plain_rows && !selected_line) {
            // A line of printable ASCII on one row draws as its layout would, without the
            // layout's cost: at a steady rate every row on screen is new at every tick.
            if (readPlainAscii(l, row_text_)) {
                painter.drawText(QPointF(MARGIN, y + ascent), row_text_);
                y += height;
                continue;
            }
        }
        const LineLayout &laid = layoutOf(l);
        const qsizetype begin = selected_line && l == from.line ? from.column : 0;
        const qsizetype end = !selected_line ? 0 : l == to.line ? to.column : lineLength(l);
        for (const LineLayout::Piece &piece : laid.pieces) {
            const int top = y + piece.first_row * height;
            if (top >= bottom || top + piece.rows * height <= 0)
                continue;
            QList<QTextLayout::FormatRange> ranges;
            const qsizetype piece_end = piece.offset + piece.layout->text().size();
            if (std::min(end, piece_end) > std::max(begin, piece.offset)) {
                const qsizetype from_here = std::max(begin, piece.offset) - piece.offset;
                const qsizetype to_here = std::min(end, piece_end) - piece.offset;
                ranges.append({int(from_here), int(to_here - from_here), selected});
            }
            // Only the piece's own rows: its last one may be the next piece's first.
            const QRectF rows(0, top, viewport()->width(), piece.rows * height - 1);
            piece.layout->draw(&painter, QPointF(MARGIN, top), ranges, rows);
        }
        // The line break is part of the selection: show it as one blank's width.
        if (selected_line && l < to.line && !laid.pieces.empty()) {
            const LineLayout::Piece &piece = laid.pieces.back();
            const QTextLine last = piece.layout->lineAt(piece.rows - 1);
            if (last.isValid())
                painter.fillRect(QRectF(MARGIN + last.naturalTextWidth(),
                                        y + piece.first_row * height + last.y(),
                                        fontMetrics().horizontalAdvance(QLatin1Char(' ')), height),
                                 palette().brush(QPalette::Highlight));
        }
        y += rowsOf(l) * height;
    }
    painted_top_ = top_line_;
    painted_at_.start();
}

void LinePane::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (!range_estimated_)
        return;
    const QuietScrollBar::Batch batch(scroll_bar_);
    const bool at_end = isAtEnd();
    updateRange();
    if (at_end)
        setTop(end_line_, end_row_);
}

void LinePane::resizeEvent(QResizeEvent *event)
{
    const QuietScrollBar::Batch batch(scroll_bar_);
    QAbstractScrollArea::resizeEvent(event);
    const bool at_end = isAtEnd();
    invalidateLayouts();
    updateRange();
    if (at_end)
        scrollToEnd();
}

void LinePane::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        font_has_ascii_.reset();
        invalidateLayouts();
        updateRange();
    }
    viewport()->update();
}

void LinePane::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        event->ignore();
        return;
    }
    // 120 eighths of a degree is one notch; touchpads send a fraction of it at a time.
    wheel_remainder_ += event->angleDelta().y();
    const int notches = wheel_remainder_ / 120;
    wheel_remainder_ -= notches * 120;
    if (notches != 0)
        scrollRows(-notches * QApplication::wheelScrollLines());
    event->accept();
}

void LinePane::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy)
        copy();
    else if (event == QKeySequence::SelectAll)
        selectAll();
    else if (event == QKeySequence::MoveToNextLine)
        scrollRows(1);
    else if (event == QKeySequence::MoveToPreviousLine)
        scrollRows(-1);
    else if (event == QKeySequence::MoveToNextPage)
        scrollRows(visibleRows());
    else if (event == QKeySequence::MoveToPreviousPage)
        scrollRows(-visibleRows());
    else if (event == QKeySequence::MoveToStartOfDocument)
        setTop(0, 0);
    else if (event == QKeySequence::MoveToEndOfDocument)
        scrollToEnd();
    else
        event->ignore(); // typing, pasting and deleting change nothing here
}

void LinePane::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    moveCursor(hitTest(event->position().toPoint()),
               event->modifiers().testFlag(Qt::ShiftModifier));
    selecting_ = true;
}

void LinePane::mouseMoveEvent(QMouseEvent *event)
{
    if (!selecting_ || !(event->buttons() & Qt::LeftButton))
        return;
    drag_point_ = event->position().toPoint();
    extendDrag();
    // Held above or below the pane, the selection keeps scrolling on without further moves.
    const bool outside = drag_point_.y() < 0 || drag_point_.y() >= viewport()->height();
    if (outside && !drag_scroll_.isActive())
        drag_scroll_.start(DRAG_SCROLL_MS, this);
    else if (!outside)
        drag_scroll_.stop();
}

void LinePane::extendDrag()
{
    if (drag_point_.y() < 0)
        scrollRows(-1);
    else if (drag_point_.y() >= viewport()->height())
        scrollRows(1);
    const QPoint inside(drag_point_.x(), std::clamp(drag_point_.y(), 0, viewport()->height() - 1));
    moveCursor(hitTest(inside), true);
}

void LinePane::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != drag_scroll_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    // The press grabbed the mouse, so the release always reaches us and ends selecting_.
    if (!selecting_) {
        drag_scroll_.stop();
        return;
    }
    extendDrag();
}

void LinePane::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !selecting_)
        return;
    selecting_ = false;
    drag_scroll_.stop();
    QClipboard *clipboard = QApplication::clipboard();
    // Offered to middle-click pasting only up to the size a copy asks about: past it, the
    // text would take seconds to put together on every release of the button.
    if (hasSelection() && clipboard->supportsSelection() &&
        (!copy_host_ || selectedLineCount() <= copy_limits_.ask_above))
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void LinePane::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Position at = hitTest(event->position().toPoint());
    const QString text = line(at.line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(at.column);
    qsizetype begin = at.column;
    if (!finder.isAtBoundary() || !(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
        begin = std::max<qsizetype>(0, finder.toPreviousBoundary());
    finder.setPosition(at.column);
    qsizetype end = finder.toNextBoundary();
    if (end < 0)
        end = text.size();
    select({at.line, begin}, {at.line, end});
    selecting_ = false;
}

void LinePane::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copy_action = menu.addAction(tr("&Copy"), this, &LinePane::copy);
    copy_action->setShortcut(QKeySequence::Copy);
    copy_action->setEnabled(hasSelection());
    QAction *select_all = menu.addAction(tr("Select All"), this, &LinePane::selectAll);
    select_all->setShortcut(QKeySequence::SelectAll);
    select_all->setEnabled(character_count_ > 0);
    menu.exec(event->globalPos());
}

void LinePane::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LinePane::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
