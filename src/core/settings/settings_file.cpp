/*
 * Loads a settings file, replaces it whole, and renames one that does not load out of the way.
 * Failures come back as values carrying a description. The set-aside step calls the loader itself,
 * so both agree on what is unreadable, and it has to run before the save, which replaces whatever
 * file is at the path.
 */
#include "core/settings/settings_file.h"

#include <QDir>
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
    // readAll() returns what it got even when reading breaks off, so the error state is what tells
    // a short read from a whole file.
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
        // Taken before cancelWriting(), which sets an error text of its own.
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString SettingsSetAside::message() const
{
    // Both values go into one arg() call, so a "%2" within the file name is not taken for a
    // placeholder.
    if (moved())
        return QStringLiteral("Moved unreadable %1 aside to %2").arg(file_name, moved_to);
    return QStringLiteral(
               "Warning: Could not move unreadable %1 aside; it was left unchanged. Error: %2")
        .arg(file_name, error);
}

std::optional<SettingsSetAside> set_aside_unreadable_settings(const QString &path,
                                                              const LocalDateTime &now)
{
    // Only a plain file is the user's settings; a folder in its place is left to fail the write.
    const QFileInfo info(path);
    // Failed also covers a file that cannot be opened or read, so such a file is moved too.
    if (!info.isFile() || load_settings_file(path).outcome != SettingsFileLoad::Outcome::Failed)
        return std::nullopt;
    SettingsSetAside result{info.fileName(), {}, {}};
    const QString base =
        info.fileName() + QStringLiteral(".bad-") + format_local_time(now, u"%Y%m%d-%H%M%S");
    const QDir folder = info.absoluteDir();
    // The first try is the bare base, the second ends in "-2" and the last in "-100".
    for (int n = 1; n <= 100; ++n) {
        const QString name = n == 1 ? base : base + QStringLiteral("-%1").arg(n);
        if (QFileInfo::exists(folder.filePath(name)))
            continue;
        // rename() does not overwrite: if the name is taken after the check above, this reports an
        // error and tries no further name.
        QFile file(path);
        if (file.rename(folder.filePath(name)))
            result.moved_to = name;
        else
            result.error = file.errorString();
        return result;
    }
    result.error = QStringLiteral("every name for it is taken");
    return result;
}
