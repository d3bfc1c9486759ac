#pragma once

#include "settings/settings_json.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

struct SettingsFileLoad
{
    enum class Outcome { Missing, Loaded, Failed };
    Outcome outcome = Outcome::Missing;
    QJsonObject object; // the parsed object when Loaded
    QString error;      // the system's or the parser's description when Failed
};

// Reads and parses the settings file; a file that does not exist is not an error.
SettingsFileLoad load_settings_file(const QString &path);

// Replaces the file in one step: the bytes go to a temporary file in the same folder, which is
// renamed over the old one only when fully written, so a failure leaves the old file as it was.
// Returns the system's description of a failure.
std::optional<QString> save_settings_file(const QString &path, const QByteArray &bytes);
