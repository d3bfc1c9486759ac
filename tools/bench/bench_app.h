#pragma once

#include "gui/app/serial_data_logger_app.h"
#include "support/app_test_access.h"

#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

// Answers every question without a window, so nothing in a run can block on a box. Any box is
// counted: a benchmark run that shows one has gone wrong.
class SilentPrompts final : public Prompts
{
public:
    void show_error(QWidget *, const QString &title, const QString &text) override;
    void show_warning(QWidget *, const QString &title, const QString &text) override;
    void show_info(QWidget *, const QString &, const QString &) override {}
    bool ask_ok_cancel(QWidget *, const QString &, const QString &) override { return true; }
    YesNoCancel ask_yes_no_cancel(QWidget *, const QString &, const QString &) override
    {
        return YesNoCancel::No;
    }
    QString ask_save_file(QWidget *, const SaveDialogRequest &) override { return {}; }
    std::optional<QString> open_url(const QUrl &) override { return std::nullopt; }
    void set_clipboard_text(const QString &) override {}
    int exec_dialog(QDialog &) override { return 0; }

    int problems = 0;
};

// The real application object and main window, with a home folder of its own (whose settings
// turn the welcome window off), the real clock, silent prompts and housekeeping messages sent
// to standard error, where they cannot mix with the figures.
class BenchApp
{
public:
    explicit BenchApp(std::shared_ptr<PortProvider> ports = {});
    ~BenchApp();
    BenchApp(const BenchApp &) = delete;
    BenchApp &operator=(const BenchApp &) = delete;

    SerialDataLoggerApp &app() { return *app_; }
    SerialDataLoggerApp *operator->() { return app_.data(); }
    QMainWindow *root() { return root_.data(); }
    const SilentPrompts &prompts() const { return *prompts_; }

    // Shows the main window and lets it lay out and paint once.
    void show_and_settle();

private:
    QTemporaryDir home_;
    QByteArray old_home_;
    std::shared_ptr<SilentPrompts> prompts_ = std::make_shared<SilentPrompts>();
    QPointer<QMainWindow> root_;
    QPointer<SerialDataLoggerApp> app_;
};

// Runs the event loop until the condition holds or the time is up; returns the last value.
bool run_events_until(const std::function<bool()> &condition, int timeout_ms);
