#pragma once

#include "core/util/progress_report.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QWidget;

struct SaveDialogRequest
{
    QString initial_name;     // without extension
    QString default_suffix;   // without the dot: "csv", "txt", "log"
    QStringList name_filters; // in the order offered, e.g. "CSV files (*.csv)"
};

struct OpenDialogRequest
{
    QString title;
    QString start;            // a folder, or a file to show selected
    QStringList name_filters; // in the order offered, e.g. "Certificates (*.crt *.pem)"
};

enum class YesNoCancel { Yes, No, Cancel };

// Everything that asks the user or reaches outside the window. The real implementation shows
// Qt's boxes and dialogs; tests install a scripted fake.
class Prompts
{
public:
    virtual ~Prompts() = default;

    virtual void show_error(QWidget *parent, const QString &title, const QString &text);
    virtual void show_warning(QWidget *parent, const QString &title, const QString &text);
    virtual void show_info(QWidget *parent, const QString &title, const QString &text);
    // True only for OK; Cancel and closing the box are false.
    virtual bool ask_ok_cancel(QWidget *parent, const QString &title, const QString &text);
    // Yes is the default button; Escape and the close button answer Cancel.
    virtual YesNoCancel ask_yes_no_cancel(QWidget *parent, const QString &title,
                                          const QString &text);
    // True only for Yes; No is the default, and Escape or the close button answer No.
    virtual bool ask_yes_no(QWidget *parent, const QString &title, const QString &text);
    // A password typed into a masked field; none when cancelled.
    virtual std::optional<QString> ask_password(QWidget *parent, const QString &title,
                                                const QString &text);
    // The platform's save dialog; an empty result means cancelled.
    virtual QString ask_save_file(QWidget *parent, const SaveDialogRequest &request);
    // The platform's dialog for an existing file; an empty result means cancelled.
    virtual QString ask_open_file(QWidget *parent, const OpenDialogRequest &request);
    // Hands the address to the web browser; the error text when the launcher failed.
    virtual std::optional<QString> open_url(const QUrl &url);
    virtual void set_clipboard_text(const QString &text);
    // The nested wait for a secondary window; returns when the window has closed.
    virtual int exec_dialog(QDialog &dialog);
    // A window-modal progress dialog with a Cancel button for a task that goes on over later
    // turns of the event loop; it stays until the report is destroyed.
    virtual std::unique_ptr<ProgressReport> show_progress(QWidget *parent, const QString &title,
                                                          const QString &text, qsizetype maximum);
};

// Runs a step before every box and dialog, then asks the wrapped prompts: the panes are brought
// up to date here, so the user always answers while seeing them as they are, and no call site
// has to remember it.
class PromptsBeforeBox final : public Prompts
{
public:
    PromptsBeforeBox(std::shared_ptr<Prompts> inner, std::function<void()> before_box)
        : inner_(std::move(inner)), before_box_(std::move(before_box))
    {}

    void show_error(QWidget *parent, const QString &title, const QString &text) override;
    void show_warning(QWidget *parent, const QString &title, const QString &text) override;
    void show_info(QWidget *parent, const QString &title, const QString &text) override;
    bool ask_ok_cancel(QWidget *parent, const QString &title, const QString &text) override;
    YesNoCancel ask_yes_no_cancel(QWidget *parent, const QString &title,
                                  const QString &text) override;
    bool ask_yes_no(QWidget *parent, const QString &title, const QString &text) override;
    std::optional<QString> ask_password(QWidget *parent, const QString &title,
                                        const QString &text) override;
    QString ask_save_file(QWidget *parent, const SaveDialogRequest &request) override;
    QString ask_open_file(QWidget *parent, const OpenDialogRequest &request) override;
    std::optional<QString> open_url(const QUrl &url) override { return inner_->open_url(url); }
    void set_clipboard_text(const QString &text) override { inner_->set_clipboard_text(text); }
    int exec_dialog(QDialog &dialog) override;
    std::unique_ptr<ProgressReport> show_progress(QWidget *parent, const QString &title,
                                                  const QString &text, qsizetype maximum) override;

private:
    std::shared_ptr<Prompts> inner_;
    std::function<void()> before_box_;
};
