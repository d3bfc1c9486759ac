/*
 * Turns the stored settings into the file's JSON text and back, with one table of keys behind
 * writing, reading and conversion. Reading takes two steps: parse_settings_json makes sure the
 * bytes hold a JSON object, then settings_from_object picks the members out of it. Broken text
 * fails in the first step, while a member of the wrong type just falls back to the caller's
 * default in the second.
 */
#include "core/settings/settings_json.h"

#include "core/settings/json_fields.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <array>

namespace {

using Field = JsonField<StoredSettings>;

// The twelve keys in file order; adding a setting is a member of StoredSettings and a row here.
const std::array<Field, 12> SETTINGS_FIELDS{{
    {"port", &StoredSettings::port},
    {"baud_rate", &StoredSettings::baud_rate},
    {"encoding", &StoredSettings::encoding},
    {"databits", &StoredSettings::databits},
    {"stopbits", &StoredSettings::stopbits},
    {"parity", &StoredSettings::parity},
    {"time_format", &StoredSettings::time_format},
    {"save_mode", &StoredSettings::save_mode},
    {"output_path", &StoredSettings::output_path},
    {"auto_scroll", &StoredSettings::auto_scroll},
    {"file_format", &StoredSettings::file_format},
    {"show_welcome", &StoredSettings::show_welcome},
}};

} // namespace

void append_json_string(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    // UTF-16 units one by one: a character above U+FFFF comes out as its surrogate pair.
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        switch (unit) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        default:
            // Space to "~" go out as they are; 0x7F is escaped with the rest. U+00E9 gives the
            // digits 0, 0, e, 9, one per four bits from the top. An unpaired surrogate is escaped
            // the same way, so it causes no failure.
            if (unit < 0x20 || unit >= 0x7F) {
                out += "\\u";
                out += hex[(unit >> 12) & 0xF];
                out += hex[(unit >> 8) & 0xF];
                out += hex[(unit >> 4) & 0xF];
                out += hex[unit & 0xF];
            } else {
                out += static_cast<char>(unit);
            }
        }
    }
    out += '"';
}

// The line end is spelled out because save_settings_file opens the file without text mode, so
// nothing translates a line feed later.
QByteArray platform_line_end()
{
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

QByteArray write_settings_json(const StoredSettings &s, const QByteArray &line_end)
{
    // The type is named because it cannot be deduced through std::span from a std::array; once
    // named, the array converts.
    return write_json_fields<StoredSettings>(SETTINGS_FIELDS, s, line_end);
}

SettingsParse parse_settings_json(const QByteArray &bytes)
{
    // Qt's parser already refuses a leading byte-order mark; the check keeps that independent of
    // the Qt version, since a file that starts with one must not load.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {std::nullopt, QStringLiteral("unexpected byte-order mark at offset 0")};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return {std::nullopt,
                QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset)};
    // A top-level array parses without an error, so it has to be turned away here.
    if (!document.isObject())
        return {std::nullopt, QStringLiteral("the settings are not a JSON object")};
    return {document.object(), QString()};
}

StoredSettings settings_from_object(const QJsonObject &o, const StoredSettings &defaults)
{
    // time_format is empty in a plain StoredSettings, so the defaults come from the caller instead
    // of being built here.
    return read_json_fields<StoredSettings>(SETTINGS_FIELDS, o, defaults);
}

QJsonObject settings_to_object(const StoredSettings &s)
{
    return json_fields_to_object<StoredSettings>(SETTINGS_FIELDS, s);
}
