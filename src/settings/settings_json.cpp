/*
 * Converts the application's settings between three forms: the StoredSettings struct, a
 * QJsonObject and the bytes of the file. Loading runs parse_settings_json() and then
 * settings_from_object(), which fills gaps from the caller's defaults; saving runs
 * write_settings_json(). The text is built by hand because QJsonObject sorts its keys, while the
 * file keeps the order of the calls here. The key names are spelled out separately in the writer,
 * the reader and settings_to_object(), so a new or renamed setting has to change in all three.
 */
#include "settings/settings_json.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

// Appends the text as a quoted JSON string in pure ASCII, so the file reads the same under any
// ASCII-compatible encoding.
void append_escaped(QByteArray &out, const QString &text)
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
            // DEL (0x7F) is escaped along with the control characters and everything beyond ASCII.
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

// A missing key yields an undefined value, which is no string either, so it takes the fallback
// just like a wrong type: "databits": 8 is a number and is passed over, "databits": "8" is taken.
QString text_member(const QJsonObject &object, const char *key, const QString &fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

// Only a JSON true or false counts; 1 or "true" leaves the fallback in place.
bool flag_member(const QJsonObject &object, const char *key, bool fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : fallback;
}

} // namespace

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
    QByteArray out = "{" + line_end;
    bool first = true;
    // Writes what comes before a value. The comma goes in front of each member but the first, so
    // none trails after the last one, which JSON forbids.
    auto member = [&](const char *key) {
        if (!first)
            out += "," + line_end;
        first = false;
        out += "    ";
        append_escaped(out, QString::fromLatin1(key));
        out += ": ";
    };
    auto text = [&](const char *key, const QString &value) {
        member(key);
        append_escaped(out, value);
    };
    auto flag = [&](const char *key, bool value) {
        member(key);
        out += value ? "true" : "false";
    };
    // The order of these calls is the order of the members in the file.
    text("port", s.port);
    text("baud_rate", s.baud_rate);
    text("encoding", s.encoding);
    text("databits", s.databits);
    text("stopbits", s.stopbits);
    text("parity", s.parity);
    text("time_format", s.time_format);
    text("save_mode", s.save_mode);
    text("output_path", s.output_path);
    flag("auto_scroll", s.auto_scroll);
    text("file_format", s.file_format);
    flag("show_welcome", s.show_welcome);
    out += line_end + "}";
    return out;
}

// Returns either an object or an error text, never both; load_settings_file() tells success from
// failure by whether the object is set.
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
    // Valid JSON can still be an array, such as [], which has no members to read settings from.
    if (!document.isObject())
        return {std::nullopt, QStringLiteral("the settings are not a JSON object")};
    return {document.object(), QString()};
}

// Each member is judged by itself, so one bad value costs only that setting. Keys not listed here
// are ignored.
StoredSettings settings_from_object(const QJsonObject &o, const StoredSettings &d)
{
    StoredSettings s;
    s.port = text_member(o, "port", d.port);
    s.baud_rate = text_member(o, "baud_rate", d.baud_rate);
    s.encoding = text_member(o, "encoding", d.encoding);
    s.databits = text_member(o, "databits", d.databits);
    s.stopbits = text_member(o, "stopbits", d.stopbits);
    s.parity = text_member(o, "parity", d.parity);
    s.time_format = text_member(o, "time_format", d.time_format);
    s.save_mode = text_member(o, "save_mode", d.save_mode);
    s.output_path = text_member(o, "output_path", d.output_path);
    s.auto_scroll = flag_member(o, "auto_scroll", d.auto_scroll);
    s.file_format = text_member(o, "file_format", d.file_format);
    s.show_welcome = flag_member(o, "show_welcome", d.show_welcome);
    return s;
}

QJsonObject settings_to_object(const StoredSettings &s)
{
    return QJsonObject{
        {QStringLiteral("port"), s.port},
        {QStringLiteral("baud_rate"), s.baud_rate},
        {QStringLiteral("encoding"), s.encoding},
        {QStringLiteral("databits"), s.databits},
        {QStringLiteral("stopbits"), s.stopbits},
        {QStringLiteral("parity"), s.parity},
        {QStringLiteral("time_format"), s.time_format},
        {QStringLiteral("save_mode"), s.save_mode},
        {QStringLiteral("output_path"), s.output_path},
        {QStringLiteral("auto_scroll"), s.auto_scroll},
        {QStringLiteral("file_format"), s.file_format},
        {QStringLiteral("show_welcome"), s.show_welcome},
    };
}
