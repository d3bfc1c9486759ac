/*
 * Stands in for the user in tests. Message boxes go through record(), which keeps them in shown
 * and runs on_box; file dialogs, links and clipboard texts go to lists of their own. A question is
 * noted first and then takes the front of its answer queue, or a default when the queue is empty.
 * Real dialogs run their own event loop and are closed by a timer, while progress reports write
 * back into the progress list.
 */
#include "support/fake_prompts.h"

#include <QPointer>
#include <QTimer>

void FakePrompts::record(const QString &kind, const QString &title, const QString &text)
{
    // Appended before the callback runs, so on_box already finds this box in shown.
    shown.append({kind, title, text});
    if (on_box)
        on_box(shown.constLast());
}

void FakePrompts::show_error(QWidget *, const QString &title, const QString &text)
{
    record(QStringLiteral("error"), title, text);
}

void FakePrompts::show_warning(QWidget *, const QString &title, const QString &text)
{
    record(QStringLiteral("warning"), title, text);
}

void FakePrompts::show_info(QWidget *, const QString &title, const QString &text)
{
    record(QStringLiteral("info"), title, text);
}

bool FakePrompts::ask_ok_cancel(QWidget *, const QString &title, const QString &text)
{
    record(QStringLiteral("ok_cancel"), title, text);
    // An answer is used once: with false and true planned, the first call gives false, the second
    // true, and a third falls back to the default.
    if (ok_cancel_answers.empty())
        return true;
    const bool answer = ok_cancel_answers.front();
    ok_cancel_answers.pop_front();
    return answer;
}

YesNoCancel FakePrompts::ask_yes_no_cancel(QWidget *, const QString &title, const QString &text)
{
    record(QStringLiteral("yes_no_cancel"), title, text);
    if (yes_no_cancel_answers.empty())
        return YesNoCancel::Cancel;
    const YesNoCancel answer = yes_no_cancel_answers.front();
    yes_no_cancel_answers.pop_front();
    return answer;
}

bool FakePrompts::ask_yes_no(QWidget *, const QString &title, const QString &text)
{
    record(QStringLiteral("yes_no"), title, text);
    if (yes_no_answers.empty())
        return false;
    const bool answer = yes_no_answers.front();
    yes_no_answers.pop_front();
    return answer;
}

std::optional<QString> FakePrompts::ask_password(QWidget *, const QString &title,
                                                 const QString &text)
{
    record(QStringLiteral("password"), title, text);
    // An empty queue and a planned nullopt look the same to the caller; a planned empty string is
    // instead a password entered empty.
    if (password_answers.empty())
        return std::nullopt;
    const std::optional<QString> answer = password_answers.front();
    password_answers.pop_front();
    return answer;
}

QString FakePrompts::ask_save_file(QWidget *, const SaveDialogRequest &request)
{
    save_requests.append(request);
    if (save_file_answers.empty())
        return {};
    const QString answer = save_file_answers.front();
    save_file_answers.pop_front();
    return answer;
}

QString FakePrompts::ask_open_file(QWidget *, const OpenDialogRequest &request)
{
    open_requests.append(request);
    if (open_file_answers.empty())
        return {};
    const QString answer = open_file_answers.front();
    open_file_answers.pop_front();
    return answer;
}

std::optional<QString> FakePrompts::open_url(const QUrl &url)
{
    opened_urls.append(url);
    return open_url_error;
}

void FakePrompts::set_clipboard_text(const QString &text)
{
    clipboard_writes.append(text);
}

int FakePrompts::exec_dialog(QDialog &dialog)
{
    dialog_titles.append(dialog.windowTitle());
    QPointer<QDialog> guard(&dialog);
    // Queued before exec() because that call blocks: the timer fires inside the dialog's own event
    // loop. The callback may close or delete the dialog, so guard is tested again before close().
    QTimer::singleShot(0, &dialog, [this, guard] {
        if (on_dialog && guard)
            on_dialog(*guard);
        if (guard && guard->isVisible())
            guard->close();
    });
    return dialog.exec();
}

namespace {

// Finds its entry in progress by index, since a list that grows for another dialog may move its
// entries. The prompts object must outlive it.
class FakeProgress final : public ProgressReport
{
public:
    FakeProgress(FakePrompts &prompts, qsizetype index) : prompts_(prompts), index_(index) {}
    ~FakeProgress() override { prompts_.progress[index_].open = false; }

    bool advance(qsizetype done) override
    {
        prompts_.progress[index_].values.append(done);
        const int report = reports_++;
        // The count runs on across dialogs. With cancel_progress_at 4 and three values reported to
        // an earlier dialog, this dialog's first report is number 3 and goes on, and its second is
        // number 4 and cancels.
        if (prompts_.cancel_progress_at &&
            report + reports_before() >= *prompts_.cancel_progress_at)
            cancelled_ = true;
        return !cancelled_;
    }

private:
    // Reports made to the dialogs shown before this one.
    qsizetype reports_before() const
    {
        qsizetype count = 0;
        for (qsizetype i = 0; i < index_; ++i)
            count += prompts_.progress[i].values.size();
        return count;
    }

    FakePrompts &prompts_;
    qsizetype index_;
    int reports_ = 0;
    bool cancelled_ = false;
};

} // namespace

std::unique_ptr<ProgressReport> FakePrompts::show_progress(QWidget *, const QString &title,
                                                           const QString &text, qsizetype maximum)
{
    progress.append({title, text, maximum, {}, true});
    return std::make_unique<FakeProgress>(*this, progress.size() - 1);
}

QStringList FakePrompts::titles() const
{
    QStringList out;
    for (const Shown &s : shown)
        out << s.title;
    return out;
}
