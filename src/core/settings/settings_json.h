#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The twelve stored settings, in the order they are written.
struct StoredSettings
{
    QString port;
    QString baud_rate = QStringLiteral("9600");
    QString encoding = QStringLiteral("ascii");
    QString databits = QStringLiteral("8");
    QString stopbits = QStringLiteral("1");
    QString parity = QStringLiteral("None");
    QString time_format; // the first time-format label; the app supplies it
    QString save_mode = QStringLiteral("Overwrite");
    QString output_path;
    bool auto_scroll = true;
    QString file_format = QStringLiteral("CSV");
    bool show_welcome = true;

    bool operator==(const StoredSettings &) const = default;
};

// CR LF on Windows, LF elsewhere: the settings file is a text file of the platform.
QByteArray platform_line_end();

// The exact bytes of the settings file: ASCII only, one member per line, no line end after the
// closing brace.
QByteArray write_settings_json(const StoredSettings &settings,
                               const QByteArray &line_end = platform_line_end());

struct SettingsParse
{
    std::optional<QJsonObject> object; // set when the text is a JSON object
    QString error;                     // the parser's description otherwise
};

// Parses the whole text; a byte-order mark, an empty text and a top-level value that is not an
// object are failures.
SettingsParse parse_settings_json(const QByteArray &bytes);

// Each member of the object that is present with its proper JSON type, the defaults for the
// rest: a member of the wrong type counts as missing.
StoredSettings settings_from_object(const QJsonObject &object, const StoredSettings &defaults);

QJsonObject settings_to_object(const StoredSettings &settings);
