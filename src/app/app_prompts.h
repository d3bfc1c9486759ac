#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QDialog;
class QWidget;

struct SaveDialogRequest
{
    QString initial_name;   // without extension
    QString default_suffix; // without the dot: "csv", "txt", "log"
    QStringList name_filters; // in the order offered, e.g. "CSV files (*.csv)"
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
    virtual YesNoCancel ask_yes_no_cancel(QWidget *parent, const QString &title, const QString &text);
    // The platform's save dialog; an empty result means cancelled.
    virtual QString ask_save_file(QWidget *parent, const SaveDialogRequest &request);
    // Hands the address to the web browser; the error text when the launcher failed.
    virtual std::optional<QString> open_url(const QUrl &url);
    virtual void set_clipboard_text(const QString &text);
    // The nested wait for a secondary window; returns when the window has closed.
    virtual int exec_dialog(QDialog &dialog);
};
