#pragma once

#include "gui/widgets/prompts.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// Records every box and dialog the program asks for and answers from a plan.
class FakePrompts : public Prompts
{
public:
    struct Shown
    {
        QString kind; // "error", "warning", "info", "ok_cancel", "yes_no_cancel", "yes_no",
                      // "password"
        QString title;
        QString text;
    };

    QList<Shown> shown;
    std::deque<bool> ok_cancel_answers;                  // default when empty: OK
    std::deque<YesNoCancel> yes_no_cancel_answers;       // default when empty: Cancel
    std::deque<bool> yes_no_answers;                     // default when empty: No
    std::deque<std::optional<QString>> password_answers; // default when empty: cancelled
    std::deque<QString> save_file_answers;               // default when empty: cancelled ("")
    QList<SaveDialogRequest> save_requests;
    std::deque<QString> open_file_answers; // default when empty: cancelled ("")
    QList<OpenDialogRequest> open_requests;
    QList<QUrl> opened_urls;
    std::optional<QString> open_url_error;
    QStringList clipboard_writes;
    // Called while a secondary window is open, inside its nested wait; the window is closed
    // afterwards unless the callback closed it already. Null: closed at once.
    std::function<void(QDialog &)> on_dialog;
    QStringList dialog_titles;
    // Runs inside any message box, to see what the window showed at that moment.
    std::function<void(const Shown &)> on_box;
    // Every progress dialog shown, with each value reported to it; open until its report is
    // destroyed.
    struct Progress
    {
        QString title;
        QString text;
        qsizetype maximum = 0;
        QList<qsizetype> values;
        bool open = true;
    };
    QList<Progress> progress;
    // The report, counted from 0 across all dialogs, at which the user presses Cancel; every
    // later report of that dialog answers cancelled too. None: never.
    std::optional<int> cancel_progress_at;

    void show_error(QWidget *, const QString &title, const QString &text) override;
    void show_warning(QWidget *, const QString &title, const QString &text) override;
    void show_info(QWidget *, const QString &title, const QString &text) override;
    bool ask_ok_cancel(QWidget *, const QString &title, const QString &text) override;
    YesNoCancel ask_yes_no_cancel(QWidget *, const QString &title, const QString &text) override;
    bool ask_yes_no(QWidget *, const QString &title, const QString &text) override;
    std::optional<QString> ask_password(QWidget *, const QString &title,
                                        const QString &text) override;
    QString ask_save_file(QWidget *, const SaveDialogRequest &request) override;
    QString ask_open_file(QWidget *, const OpenDialogRequest &request) override;
    std::optional<QString> open_url(const QUrl &url) override;
    void set_clipboard_text(const QString &text) override;
    int exec_dialog(QDialog &dialog) override;
    std::unique_ptr<ProgressReport> show_progress(QWidget *, const QString &title,
                                                  const QString &text, qsizetype maximum) override;

    QStringList titles() const;

private:
    void record(const QString &kind, const QString &title, const QString &text);
};
