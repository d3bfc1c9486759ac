#include "gui/app/serial_data_logger_app.h"

#include "gui/app/resource_path.h"
#include "gui/dialogs/instructions_text.h"
#include "gui/dialogs/secondary_window.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Translated where shown: the caption comes back after "Copied!".
const char *const copy_email_caption = QT_TRANSLATE_NOOP("SerialDataLoggerApp", "Copy Email");

struct InfoWindow
{
    QString title;
    int width;
    int height;
    bool resizable;
    QString icon_failure_line;
};

// Steps common to every information window up to its content: title, icon, place, resizing.
SecondaryWindow *open_info_window(SerialDataLoggerApp &app, const InfoWindow &info)
{
    auto *window = new SecondaryWindow(app.root(), info.title);
#ifdef Q_OS_WIN
    set_secondary_window_icon(window, resource_path(QStringLiteral("Ardvane.ico")),
                              info.icon_failure_line, app.services().print);
#endif
    app.center_toplevel(window, info.width, info.height);
    if (!info.resizable)
        window->setFixedSize(window->size()); // as placed: shrunk on a small screen
    return window;
}

// The nested wait; timers, the queue pump and painting go on meanwhile. The window is gone
// afterwards, so nothing can reach it later.
void wait_for(SerialDataLoggerApp &app, SecondaryWindow *window)
{
    QPointer<SecondaryWindow> guard(window);
    app.services().prompts->exec_dialog(*window);
    delete guard.data();
}

// The theme's style sheet sets every widget's font, so an own font has to come the same way.
void set_font_css(QWidget *widget, const QString &css)
{
    widget->setStyleSheet(css);
}

// Wrapped lines of an indented paragraph continue under its text, not at the left edge; the
// text itself keeps its blanks.
void hang_indents(QTextEdit *area)
{
    area->ensurePolished();
    const QFontMetricsF metrics(area->font());
    QTextCursor cursor(area->document());
    for (QTextBlock block = area->document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        qsizetype hang = 0;
        while (hang < text.size() && text.at(hang) == QLatin1Char(' '))
            ++hang;
        if (hang == text.size())
            continue;
        if (text.mid(hang, 2) == QLatin1String("- "))
            hang += 2;
        const qreal width = metrics.horizontalAdvance(text.left(hang));
        QTextBlockFormat format = block.blockFormat();
        format.setLeftMargin(width);
        format.setTextIndent(-width);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

} // namespace

void SerialDataLoggerApp::show_version_info()
{
    SecondaryWindow *window = open_info_window(
        *this, {tr("Version Information"), 280, 140, false,
                QStringLiteral("Warning: 'Ardvane.ico' not found for Version window.")});

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    auto *label = new QLabel(tr("V1.7 (Release in 2025-08)"), window);
    set_font_css(label,
                 QStringLiteral("font-family: \"Segoe UI\"; font-size: 12pt; font-weight: bold;"));
    auto *ok_button = new QPushButton(tr("OK"), window);
    ok_button->setProperty("role", QStringLiteral("primary"));
    ok_button->setDefault(true);
    connect(ok_button, &QPushButton::clicked, window, &QDialog::accept);
    layout->addSpacing(10);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    layout->addWidget(ok_button, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addStretch(1);

    wait_for(*this, window);
}

void SerialDataLoggerApp::show_instructions()
{
    SecondaryWindow *window =
        open_info_window(*this, {tr("Instructions"), 800, 600, true,
                                 QStringLiteral("Warning: 'Ardvane.ico' not found.")});

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text_area = new QTextEdit(window);
    text_area->setObjectName(QStringLiteral("instructions_text"));
    text_area->setAccessibleName(tr("Instructions"));
    // The guide lines up its underlines and indents by character count.
    set_font_css(text_area,
                 QStringLiteral("font-family: \"DejaVu Sans Mono\", \"Consolas\", monospace;"));
    text_area->setAcceptRichText(false);
    text_area->setLineWrapMode(QTextEdit::WidgetWidth);
    text_area->setWordWrapMode(QTextOption::WordWrap);
    text_area->document()->setDocumentMargin(10);
    text_area->setPlainText(instructions_text());
    hang_indents(text_area);
    // Read-only rather than disabled: scrolling, selecting and copying still work.
    text_area->setReadOnly(true);
    text_area->setUndoRedoEnabled(false);
    text_area->setAcceptDrops(false);
    layout->addWidget(text_area);

    wait_for(*this, window);
}

void SerialDataLoggerApp::show_contact_info()
{
    SecondaryWindow *window =
        open_info_window(*this, {tr("Contact Information"), 300, 150, false,
                                 QStringLiteral("Warning: 'Ardvane.ico' not found.")});

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);

    auto *text_frame = new QWidget(window);
    auto *text_layout = new QVBoxLayout(text_frame);
    text_layout->setContentsMargins(0, 0, 0, 0);
    text_layout->setSpacing(0);
    auto *intro_label = new QLabel(tr("For questions or suggestions, please contact:"), text_frame);
    // A font wider than the one the window was sized for must not cut the sentence off.
    intro_label->setWordWrap(true);
    auto *email_label = new QLabel(QStringLiteral(LOGGER_CONTACT_EMAIL), text_frame);
    email_label->setObjectName(QStringLiteral("email_label"));
    email_label->setProperty("role", QStringLiteral("primary"));
    set_font_css(email_label,
                 QStringLiteral("font-family: \"Segoe UI\"; font-size: 10pt; font-weight: bold;"));
    email_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_layout->addWidget(intro_label);
    text_layout->addSpacing(5);
    text_layout->addWidget(email_label, 0, Qt::AlignLeft);
    text_layout->addSpacing(5);
    text_layout->addStretch(1);
    layout->addSpacing(10);
    layout->addWidget(text_frame, 1);
    layout->addSpacing(10);

    auto *button_frame = new QWidget(window);
    auto *button_layout = new QHBoxLayout(button_frame);
    button_layout->setContentsMargins(0, 5, 0, 5);
    // No accessible name of its own: the caption is the name, so "Copied!" is announced too.
    auto *copy_button = new QPushButton(tr(copy_email_caption), button_frame);
    button_layout->addWidget(copy_button, 0, Qt::AlignHCenter);
    layout->addWidget(button_frame);
    copy_email_button_ = copy_button;
    connect(copy_button, &QPushButton::clicked, this, &SerialDataLoggerApp::copy_email);

    wait_for(*this, window);
}

void SerialDataLoggerApp::copy_email()
{
    services_.prompts->set_clipboard_text(QStringLiteral(LOGGER_CONTACT_EMAIL));
    QPushButton *button = copy_email_button_;
    if (!button)
        return;
    button->setText(tr("Copied!"));
    // Each press has its own timer; tied to the button, it dies with the window.
    QTimer::singleShot(1500, button,
                       [button] { button->setText(SerialDataLoggerApp::tr(copy_email_caption)); });
}
