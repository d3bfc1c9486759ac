/*
 * Shows a greeting dialog at most once per run and remembers whether the user wants it again.
 * _show_welcome_popup() builds the window, fills a read-only text area through append_line() and
 * runs the dialog. Closing it goes through on_welcome_close(), which reads the check box, updates
 * config_data_ and only then ends the dialog. The two methods share the window and check box
 * through members, which are set before the dialog runs.
 */
#include "gui/app/serial_data_logger_app.h"

#include "gui/app/resource_path.h"
#include "gui/dialogs/secondary_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPointer>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// The look of one paragraph: the font size is in points, while the space below and the side
// margins are in the document's pixels.
struct TextTag
{
    int point_size;
    QFont::Weight weight;
    bool italic;
    int space_below;
    int side_margin;
};

const TextTag title_tag{24, QFont::Bold, false, 20, 0};
const TextTag p_tag{12, QFont::Normal, false, 15, 20};
const TextTag italic_tag{10, QFont::Normal, true, 25, 20};

// Formats the cursor's current block, fills it, then opens the next one. That new block starts
// with this paragraph's format, which the next call replaces with its own; the final call passes
// last = true.
void append_line(QTextCursor &cursor, const QString &text, const TextTag &tag, bool last = false)
{
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignHCenter);
    block.setBottomMargin(tag.space_below);
    block.setLeftMargin(tag.side_margin);
    block.setRightMargin(tag.side_margin);
    QTextCharFormat chars;
    chars.setFontFamilies({QStringLiteral("Segoe UI")});
    chars.setFontPointSize(tag.point_size);
    chars.setFontWeight(tag.weight);
    chars.setFontItalic(tag.italic);
    cursor.setBlockFormat(block);
    cursor.insertText(text, chars);
    // The last line ends the text: a further empty block would only add height to scroll.
    if (!last)
        cursor.insertBlock(block, chars);
}

} // namespace

void SerialDataLoggerApp::_show_welcome_popup()
{
    // One greeting per run, whatever asks for it.
    if (welcome_shown_)
        return;
    // Set before the dialog runs, so that a second request arriving while it is still open is
    // turned away too.
    welcome_shown_ = true;

    auto *window = new SecondaryWindow(root_, tr("Welcome to Duziraz Ozuv Azirav"));
#ifdef Q_OS_WIN
    // Unlike the information windows, a missing icon goes unmentioned here.
    set_secondary_window_icon(window, resource_path(QStringLiteral("Ardvane.ico")), QString(),
                              services_.print);
#endif
    center_toplevel(window, 500, 200);

    auto *grid = new QGridLayout(window);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Only the text's row stretches: extra height goes to the text, and the check box row below
    // keeps its natural height.
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);

    auto *text_area = new QTextEdit(window);
    text_area->setObjectName(QStringLiteral("welcome_text"));
    text_area->setFrameShape(QFrame::NoFrame);
    text_area->setLineWrapMode(QTextEdit::WidgetWidth);
    text_area->setWordWrapMode(QTextOption::WordWrap);
    text_area->document()->setDocumentMargin(20);
    QTextCursor cursor(text_area->document());
    append_line(cursor, tr("Welcome!"), title_tag);
    append_line(cursor, tr("Thank you for using the Doduzud EV232 Erid Irider."), p_tag);
    append_line(cursor,
                tr("For detailed usage information, please see the user guide in the "
                   "menu under 'Help' -> 'Instructions'."),
                italic_tag, true);
    text_area->moveCursor(QTextCursor::Start); // open at the greeting, not at the end
    text_area->setReadOnly(true);
    text_area->setUndoRedoEnabled(false);
    text_area->setAcceptDrops(false);
    grid->addWidget(text_area, 0, 0);

    auto *check_frame = new QWidget(window);
    auto *check_layout = new QHBoxLayout(check_frame);
    check_layout->setContentsMargins(10, 10, 10, 10);
    auto *dont_show_check = new QCheckBox(tr("Don't show this again"), check_frame);
    dont_show_check_ = dont_show_check;
    check_layout->addWidget(dont_show_check, 0, Qt::AlignHCenter);
    grid->addWidget(check_frame, 1, 0);

    welcome_window_ = window;
    window->set_close_handler([this] { on_welcome_close(); });
    // The window may be destroyed while the dialog runs, for instance along with its parent. The
    // guard is then null and the delete does nothing, where deleting the raw pointer would free it
    // twice.
    QPointer<SecondaryWindow> guard(window);
    services_.prompts->exec_dialog(*window);
    delete guard.data();
}

// Installed as the window's close handler, so it has to end the dialog itself through done(). An
// unticked box leaves the stored setting as it was; nothing here sets it back to true.
void SerialDataLoggerApp::on_welcome_close()
{
    // Only the box's state at this moment counts; unticking again before closing undoes a tick.
    if (dont_show_check_ && dont_show_check_->isChecked())
        config_data_[QStringLiteral("show_welcome")] = false;
    if (welcome_window_)
        welcome_window_->done(QDialog::Rejected);
}
