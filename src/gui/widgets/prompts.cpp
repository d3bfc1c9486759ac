/*
 * Message boxes, file dialogs, password entry and progress display for the rest of the program,
 * built on Qt's widgets. The question and message calls run a nested event loop and return once
 * the user has answered, while progress is handed back as an object that the caller keeps for as
 * long as the task lasts. A second layer wraps another set of prompts: it runs a stored step
 * first, then passes the call and its answer through unchanged.
 */
#include "gui/widgets/prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

#include <climits>

// Returns only once the box is dismissed. Timers and other events are still handled meanwhile, so
// the caller's state can change across the call.
void Prompts::show_error(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::critical(parent, title, text);
}

void Prompts::show_warning(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::warning(parent, title, text);
}

void Prompts::show_info(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::information(parent, title, text);
}

bool Prompts::ask_ok_cancel(QWidget *parent, const QString &title, const QString &text)
{
    // OK is the default button, so Enter agrees; ask_yes_no takes the opposite default.
    return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok) == QMessageBox::Ok;
}

YesNoCancel Prompts::ask_yes_no_cancel(QWidget *parent, const QString &title, const QString &text)
{
    // Built as an object because the static helper has no way to name the escape button, which
    // must be Cancel and not No.
    QMessageBox box(QMessageBox::Question, title, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return YesNoCancel::Yes;
    case QMessageBox::No:
        return YesNoCancel::No;
    default:
        return YesNoCancel::Cancel;
    }
}

bool Prompts::ask_yes_no(QWidget *parent, const QString &title, const QString &text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> Prompts::ask_password(QWidget *parent, const QString &title,
                                             const QString &text)
{
    // Tells a cancelled dialog from an empty password: OK on an empty field returns an optional
    // holding an empty string, Cancel returns no value.
    bool ok = false;
    const QString password =
        QInputDialog::getText(parent, title, text, QLineEdit::Password, {}, &ok);
    return ok ? std::optional(password) : std::nullopt;
}

QString Prompts::ask_save_file(QWidget *parent, const SaveDialogRequest &request)
{
    // A dialog object rather than the static helper: only it adds the default suffix everywhere.
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.default_suffix);
    dialog.setNameFilters(request.name_filters);
    // The suffix is added to a name that has none: "report" with the suffix "csv" comes back as
    // "report.csv".
    dialog.selectFile(request.initial_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString Prompts::ask_open_file(QWidget *parent, const OpenDialogRequest &request)
{
    // Qt takes all the filters as one string, split at double semicolons: "Text (*.txt);;Logs
    // (*.log)" offers two.
    return QFileDialog::getOpenFileName(parent, request.title, request.start,
                                        request.name_filters.join(QStringLiteral(";;")));
}

std::optional<QString> Prompts::open_url(const QUrl &url)
{
    // QDesktopServices reports only success or failure; its false is the launcher's own result.
    QDesktopServices::openUrl(url);
    return std::nullopt;
}

void Prompts::set_clipboard_text(const QString &text)
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

// The result is the dialog's own code, such as Accepted or Rejected. The dialog stays the caller's
// and can still be read afterwards.
int Prompts::exec_dialog(QDialog &dialog)
{
    return dialog.exec();
}

namespace {

class DialogProgress final : public ProgressReport
{
public:
    DialogProgress(QWidget *parent, const QString &title, const QString &text, qsizetype maximum)
        : dialog_(new QProgressDialog(parent)),
          // The bar counts in int: a larger task moves it in coarser steps.
          divisor_(maximum / INT_MAX + 1)
    {
        dialog_->setWindowTitle(title);
        dialog_->setLabelText(text);
        // Up to INT_MAX - 1 the divisor is 1 and the bar counts exactly. A maximum of
        // 5,000,000,000 gives 2 + 1 = 3 and a range ending at 1,666,666,666. A maximum of 0 makes
        // an empty range, which Qt shows as a busy indicator.
        dialog_->setRange(0, int(maximum / divisor_));
        dialog_->setWindowModality(Qt::WindowModal);
        // The user has just agreed to wait: show it at once, and only the task closes it.
        dialog_->setMinimumDuration(0);
        // Left on, these would reset and hide the dialog as soon as the count reached the maximum,
        // even with the task still finishing.
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->show();
    }
    // The parent may have deleted the dialog already; the pointer is then null and the delete does
    // nothing.
    ~DialogProgress() override { delete dialog_.data(); }

    bool advance(qsizetype done) override
    {
        // Gone with its window: nobody is waiting for the task any more.
        if (!dialog_)
            return false;
        // For a modal dialog this can also process pending events, so a click on Cancel may show
        // in the very next check, and other handlers may run inside this call.
        dialog_->setValue(int(done / divisor_));
        return !dialog_->wasCanceled();
    }

private:
    // Clears itself when the dialog is destroyed, which a plain pointer would not do.
    QPointer<QProgressDialog> dialog_;
    // Scales both the range and every reported count, so the two stay in proportion.
    qsizetype divisor_;
};

} // namespace

std::unique_ptr<ProgressReport> Prompts::show_progress(QWidget *parent, const QString &title,
                                                       const QString &text, qsizetype maximum)
{
    return std::make_unique<DialogProgress>(parent, title, text, maximum);
}

std::unique_ptr<ProgressReport> PromptsBeforeBox::show_progress(QWidget *parent,
                                                                const QString &title,
                                                                const QString &text,
                                                                qsizetype maximum)
{
    // Runs once, before the dialog exists; later advance() calls go straight to the inner report
    // without it. The function must not be empty, as calling an empty std::function throws.
    before_box_();
    return inner_->show_progress(parent, title, text, maximum);
}

void PromptsBeforeBox::show_error(QWidget *parent, const QString &title, const QString &text)
{
    before_box_();
    inner_->show_error(parent, title, text);
}

void PromptsBeforeBox::show_warning(QWidget *parent, const QString &title, const QString &text)
{
    before_box_();
    inner_->show_warning(parent, title, text);
}

void PromptsBeforeBox::show_info(QWidget *parent, const QString &title, const QString &text)
{
    before_box_();
    inner_->show_info(parent, title, text);
}

bool PromptsBeforeBox::ask_ok_cancel(QWidget *parent, const QString &title, const QString &text)
{
    before_box_();
    return inner_->ask_ok_cancel(parent, title, text);
}

YesNoCancel PromptsBeforeBox::ask_yes_no_cancel(QWidget *parent, const QString &title,
                                                const QString &text)
{
    before_box_();
    return inner_->ask_yes_no_cancel(parent, title, text);
}

bool PromptsBeforeBox::ask_yes_no(QWidget *parent, const QString &title, const QString &text)
{
    before_box_();
    return inner_->ask_yes_no(parent, title, text);
}

std::optional<QString> PromptsBeforeBox::ask_password(QWidget *parent, const QString &title,
                                                      const QString &text)
{
    before_box_();
    return inner_->ask_password(parent, title, text);
}

QString PromptsBeforeBox::ask_save_file(QWidget *parent, const SaveDialogRequest &request)
{
    before_box_();
    return inner_->ask_save_file(parent, request);
}

QString PromptsBeforeBox::ask_open_file(QWidget *parent, const OpenDialogRequest &request)
{
    before_box_();
    return inner_->ask_open_file(parent, request);
}

int PromptsBeforeBox::exec_dialog(QDialog &dialog)
{
    // Runs before the nested wait begins and is not repeated while the dialog is open or after it
    // closes.
    before_box_();
    return inner_->exec_dialog(dialog);
}
