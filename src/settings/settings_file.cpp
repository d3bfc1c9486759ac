#include "settings/settings_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

SettingsFileLoad load_settings_file(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {SettingsFileLoad::Outcome::Failed, {}, file.errorString()};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {SettingsFileLoad::Outcome::Failed, {}, file.errorString()};
    SettingsParse parsed = parse_settings_json(bytes);
    if (!parsed.object)
        return {SettingsFileLoad::Outcome::Failed, {}, parsed.error};
    return {SettingsFileLoad::Outcome::Loaded, *parsed.object, {}};
}

std::optional<QString> save_settings_file(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Unbuffered: Qt 6.4's commit() misses a failure of the final buffer flush and would rename
    // a cut-off file over the old one; a direct write reports the failure here instead.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
