#pragma once

#include "gui/app/serial_data_logger_app.h"
#include "gui/widgets/choice_box.h"
#include "gui/widgets/toggle_switch.h"
#include "support/app_test_access.h"
#include "support/fake_password_store.h"
#include "support/fake_prompts.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A home folder of its own, a main window and the application object with scripted prompts,
// a fixed clock and captured console output.
class AppFixture
{
public:
    struct Options
    {
        bool show_welcome = false; // false: a settings file that turns the welcome window off
        QByteArray config_json;    // written as config.json when not empty
        std::shared_ptr<PortProvider> ports;
        // A home folder an earlier fixture used (its keep_home()), to start again on its files.
        QString home;
        // Prompts planned before the start, for the questions the start itself asks.
        std::shared_ptr<FakePrompts> prompts;
        std::optional<LocalDateTime> now;
        // The newest entries each cache keeps in memory; 0 for the program's own choice.
        std::size_t cache_window = 0;
    };

    AppFixture();
    explicit AppFixture(const Options &options);
    ~AppFixture();

    SerialDataLoggerApp &app() { return *app_; }
    SerialDataLoggerApp *operator->() { return app_.data(); }
    QMainWindow *root() { return root_.data(); }
    bool window_destroyed() const { return root_.isNull(); }
    QString home() const { return home_path_; }
    QString settings_dir() const { return home_path_ + QStringLiteral("/.DuzirazOzuvAzirav"); }
    // The home folder outlives this fixture; the caller removes it.
    QString keep_home()
    {
        home_.setAutoRemove(false);
        return home_path_;
    }

    std::shared_ptr<FakePrompts> prompts = std::make_shared<FakePrompts>();
    // The keyring: one in memory, never the desktop's. The start reads it only once the event
    // loop runs, so a test may change it first.
    std::shared_ptr<FakePasswordStore> passwords = std::make_shared<FakePasswordStore>();
    LocalDateTime now{2025, 8, 15, 10, 30, 0, 123456};
    QStringList printed;

private:
    QTemporaryDir home_;
    QString home_path_;
    QByteArray old_home_;
    QPointer<QMainWindow> root_;
    QPointer<SerialDataLoggerApp> app_;
};
