#pragma once

#include "core/settings/settings_json.h"
#include "core/util/local_time.h"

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

// What became of a settings file that does not load when the close is about to write over it.
struct SettingsSetAside
{
    QString file_name; // the settings file's own name, e.g. "config.json"
    QString moved_to;  // the new name in the same folder, when it was moved
    QString error;     // the system's description, when it could not be moved

    bool moved() const { return error.isEmpty(); }
    // The one line for standard output.
    QString message() const;
};

// A settings file that exists but does not load (cut short, hand-edited into invalid JSON) holds
// the user's choices all the same: before it is written over it is renamed to
// "<name>.bad-YYYYMMDD-HHMMSS" in its folder (with "-2", "-3"... when that name is taken), so
// it can still be mended by hand. Nothing happens to a file that loads or is missing.
std::optional<SettingsSetAside> set_aside_unreadable_settings(const QString &path,
                                                              const LocalDateTime &now);
