/*
 * Keeps the preferences in step between memory, their file and the Options menu. Loading replaces
 * the whole set in memory, falling back to defaults, and a changed choice is written back at once.
 * The menu's check mark follows from either side, so menu and preferences may be set up in either
 * order.
 */
#include "gui/app/serial_data_logger_app.h"

#include "core/settings/settings_file.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

void SerialDataLoggerApp::_create_options_menu()
{
    QMenu *options_menu = root_->menuBar()->addMenu(tr("&Options"));
    options_menu->setTearOffEnabled(false);
    reconnect_action_ = options_menu->addAction(tr("&Reconnect Automatically"));
    reconnect_action_->setCheckable(true);
    reconnect_action_->setChecked(preferences_.reconnect_automatically);
    // triggered, not toggled: only the user's pick is a change to keep.
    connect(reconnect_action_, &QAction::triggered, this,
            &SerialDataLoggerApp::set_reconnect_automatically);
    options_menu->addAction(tr("&Publishing..."), this, &SerialDataLoggerApp::show_publishing);
}

void SerialDataLoggerApp::_load_preferences()
{
    const SettingsFileLoad load = load_settings_file(preferences_file_);
    if (load.outcome == SettingsFileLoad::Outcome::Failed)
        services_.print(QStringLiteral("Could not load preferences: %1").arg(load.error));
    // A file that does not load stays as it is until a preference changes.
    preferences_ = load.outcome == SettingsFileLoad::Outcome::Loaded
                       ? preferences_from_object(load.object)
                       : Preferences{};
    if (reconnect_action_)
        reconnect_action_->setChecked(preferences_.reconnect_automatically);
}

void SerialDataLoggerApp::_save_preferences()
{
    // An unreadable file is moved aside before the write. If the move fails, nothing is saved,
    // since writing would destroy what the file still holds.
    if (const auto aside = set_aside_unreadable_settings(preferences_file_, services_.clock())) {
        services_.print(aside->message());
        if (!aside->moved())
            return;
    }
    if (const auto error =
            save_settings_file(preferences_file_, write_preferences_json(preferences_)))
        services_.print(
            QStringLiteral("Warning: Could not save preferences file. Error: %1").arg(*error));
}

void SerialDataLoggerApp::set_reconnect_automatically(bool on)
{
    // Setting the mark emits toggled but not triggered, so this does not call itself again.
    if (reconnect_action_)
        reconnect_action_->setChecked(on);
    // An unchanged value returns here, which spares the file a needless write.
    if (preferences_.reconnect_automatically == on)
        return;
    preferences_.reconnect_automatically = on;
    _save_preferences();
}
