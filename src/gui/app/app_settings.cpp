#include "gui/app/serial_data_logger_app.h"

#include "core/settings/settings_file.h"
#include "gui/widgets/choice_box.h"
#include "gui/widgets/toggle_switch.h"

#include <QAbstractButton>
#include <QJsonValue>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

// Where one stored setting lives while the program runs: how it is shown in its widget and
// read back from it.
struct SettingHome
{
    std::function<void(const StoredSettings &)> apply;
    std::function<void(StoredSettings &)> read;
};

// A box's shown text is its value, also a text its list does not offer.
SettingHome box_home(QString StoredSettings::*member, ChoiceBox *box)
{
    return {[member, box](const StoredSettings &s) { box->show_text(s.*member); },
            [member, box](StoredSettings &s) { s.*member = box->shown_text(); }};
}

SettingHome entry_home(QString StoredSettings::*member, QLineEdit *entry)
{
    return {[member, entry](const StoredSettings &s) { entry->setText(s.*member); },
            [member, entry](StoredSettings &s) { s.*member = entry->text(); }};
}

SettingHome switch_home(bool StoredSettings::*member, QAbstractButton *toggle)
{
    return {[member, toggle](const StoredSettings &s) { toggle->setChecked(s.*member); },
            [member, toggle](StoredSettings &s) { s.*member = toggle->isChecked(); }};
}

// Every setting the form holds, in the order they are applied; "show_welcome" has no control and
// is kept apart.
std::vector<SettingHome> setting_homes(const MainWindowUi &ui)
{
    return {
        box_home(&StoredSettings::port, ui.com_port_combo),
        box_home(&StoredSettings::baud_rate, ui.baud_rate_combo),
        box_home(&StoredSettings::encoding, ui.encoding_combo),
        box_home(&StoredSettings::databits, ui.databits_combo),
        box_home(&StoredSettings::stopbits, ui.stopbits_combo),
        box_home(&StoredSettings::parity, ui.parity_combo),
        box_home(&StoredSettings::time_format, ui.time_format_combo),
        box_home(&StoredSettings::save_mode, ui.save_mode_combo),
        entry_home(&StoredSettings::output_path, ui.file_path_entry),
        switch_home(&StoredSettings::auto_scroll, ui.auto_scroll_check),
        box_home(&StoredSettings::file_format, ui.file_format_combo),
    };
}

} // namespace

StoredSettings SerialDataLoggerApp::_default_settings() const
{
    StoredSettings defaults;
    defaults.time_format = session().time_format_options().front().label;
    return defaults;
}

void SerialDataLoggerApp::_apply_settings(const StoredSettings &settings)
{
    for (const SettingHome &home : setting_homes(ui_))
        home.apply(settings);
}

void SerialDataLoggerApp::_load_config()
{
    const SettingsFileLoad load = load_settings_file(config_file_);
    if (load.outcome == SettingsFileLoad::Outcome::Failed) {
        services_.print(QStringLiteral("Could not load config: %1").arg(load.error));
        return;
    }
    config_data_ = load.object;

    // Every value is applied as stored; what an unusual one leads to is settled where it is used.
    const StoredSettings s = settings_from_object(config_data_, _default_settings());
    _apply_settings(s);

    // Armed before the constructor arms the port scan with the same delay, so it comes first.
    if (s.show_welcome)
        QTimer::singleShot(100, this, &SerialDataLoggerApp::_show_welcome_popup);
}

void SerialDataLoggerApp::_save_config()
{
    StoredSettings s;
    for (const SettingHome &home : setting_homes(ui_))
        home.read(s);
    // Only the welcome flag outlives the rebuild; anything but a stored false keeps it on.
    const QJsonValue welcome = config_data_.value(QStringLiteral("show_welcome"));
    s.show_welcome = welcome.isBool() ? welcome.toBool() : true;
    config_data_ = settings_to_object(s);

    if (const auto aside = set_aside_unreadable_settings(config_file_, services_.clock())) {
        services_.print(aside->message());
        if (!aside->moved())
            return;
    }
    if (const auto error = save_settings_file(config_file_, write_settings_json(s)))
        services_.print(
            QStringLiteral("Warning: Could not save config file. Error: %1").arg(*error));
}
