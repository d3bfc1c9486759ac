#include "app/serial_data_logger_app.h"

#include "app/widget_choice_box.h"
#include "settings/settings_file.h"

#include <QJsonValue>
#include <QTimer>

namespace {

StoredSettings start_up_settings(const std::vector<TimeFormatOption> &time_formats)
{
    StoredSettings defaults;
    if (!time_formats.empty())
        defaults.time_format = time_formats.front().label;
    return defaults;
}

} // namespace

void SerialDataLoggerApp::_load_config()
{
    const SettingsFileLoad load = load_settings_file(config_file);
    if (load.outcome == SettingsFileLoad::Outcome::Failed) {
        services().print(QStringLiteral("Could not load config: %1").arg(load.error));
        return;
    }
    config_data = load.object;

    // Every value is applied as stored; what an unusual one leads to is settled where it is used.
    const StoredSettings s =
        settings_from_object(config_data, start_up_settings(time_format_options));
    port_var.set(s.port);
    baud_var.set(s.baud_rate);
    encoding_var.set(s.encoding);
    databits_var.set(s.databits);
    stopbits_var.set(s.stopbits);
    parity_var.set(s.parity);
    time_format_combo->show_text(s.time_format);
    save_mode_combo->show_text(s.save_mode);
    output_filepath.set(s.output_path);
    auto_scroll_var.set(s.auto_scroll);
    file_format_var.set(s.file_format);

    // Armed before the constructor arms the port scan with the same delay, so it comes first.
    if (s.show_welcome)
        QTimer::singleShot(100, this, &SerialDataLoggerApp::_show_welcome_popup);
}

void SerialDataLoggerApp::_save_config()
{
    StoredSettings s;
    s.port = port_var.get();
    s.baud_rate = baud_var.get();
    s.encoding = encoding_var.get();
    s.databits = databits_var.get();
    s.stopbits = stopbits_var.get();
    s.parity = parity_var.get();
    s.time_format = time_format_combo->shown_text();
    s.save_mode = save_mode_combo->shown_text();
    s.output_path = output_filepath.get();
    s.auto_scroll = auto_scroll_var.get();
    s.file_format = file_format_var.get();
    // Only the welcome flag outlives the rebuild; anything but a stored false keeps it on.
    const QJsonValue welcome = config_data.value(QStringLiteral("show_welcome"));
    s.show_welcome = welcome.isBool() ? welcome.toBool() : true;
    config_data = settings_to_object(s);

    if (const auto aside = set_aside_unreadable_settings(config_file, services().clock())) {
        services().print(aside->message());
        if (!aside->moved())
            return;
    }
    if (const auto error = save_settings_file(config_file, write_settings_json(s)))
        services().print(
            QStringLiteral("Warning: Could not save config file. Error: %1").arg(*error));
}
