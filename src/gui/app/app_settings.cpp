#include "gui/app/serial_data_logger_app.h"

#include "core/settings/settings_file.h"
#include "gui/widgets/choice_box.h"

#include <QJsonValue>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

// Where one stored setting lives while the program runs: how it is applied from the file and
// read back for it.
struct SettingHome
{
    std::function<void(const StoredSettings &)> apply;
    std::function<void(StoredSettings &)> read;
};

SettingHome text_home(QString StoredSettings::*member, BoundText &variable)
{
    return {[member, &variable](const StoredSettings &s) { variable.set(s.*member); },
            [member, &variable](StoredSettings &s) { s.*member = variable.get(); }};
}

SettingHome flag_home(bool StoredSettings::*member, BoundFlag &variable)
{
    return {[member, &variable](const StoredSettings &s) { variable.set(s.*member); },
            [member, &variable](StoredSettings &s) { s.*member = variable.get(); }};
}

// A box without a variable: its shown text is the value.
SettingHome box_home(QString StoredSettings::*member, ChoiceBox *box)
{
    return {[member, box](const StoredSettings &s) { box->show_text(s.*member); },
            [member, box](StoredSettings &s) { s.*member = box->shown_text(); }};
}

// Every setting the form holds, in the order they are applied; "show_welcome" has no control and
// is kept apart.
std::vector<SettingHome> setting_homes(SerialDataLoggerApp &app, const MainWindowUi &ui)
{
    return {
        text_home(&StoredSettings::port, app.port_var),
        text_home(&StoredSettings::baud_rate, app.baud_var),
        text_home(&StoredSettings::encoding, app.encoding_var),
        text_home(&StoredSettings::databits, app.databits_var),
        text_home(&StoredSettings::stopbits, app.stopbits_var),
        text_home(&StoredSettings::parity, app.parity_var),
        box_home(&StoredSettings::time_format, ui.time_format_combo),
        box_home(&StoredSettings::save_mode, ui.save_mode_combo),
        text_home(&StoredSettings::output_path, app.output_filepath),
        flag_home(&StoredSettings::auto_scroll, app.auto_scroll_var),
        text_home(&StoredSettings::file_format, app.file_format_var),
    };
}

} // namespace

void SerialDataLoggerApp::_load_config()
{
    const SettingsFileLoad load = load_settings_file(config_file_);
    if (load.outcome == SettingsFileLoad::Outcome::Failed) {
        services_.print(QStringLiteral("Could not load config: %1").arg(load.error));
        return;
    }
    config_data_ = load.object;

    // Every value is applied as stored; what an unusual one leads to is settled where it is used.
    StoredSettings defaults;
    defaults.time_format = session_.time_format_options().front().label;
    const StoredSettings s = settings_from_object(config_data_, defaults);
    for (const SettingHome &home : setting_homes(*this, ui_))
        home.apply(s);

    // Armed before the constructor arms the port scan with the same delay, so it comes first.
    if (s.show_welcome)
        QTimer::singleShot(100, this, &SerialDataLoggerApp::_show_welcome_popup);
}

void SerialDataLoggerApp::_save_config()
{
    StoredSettings s;
    for (const SettingHome &home : setting_homes(*this, ui_))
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
