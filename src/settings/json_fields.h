#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <climits>
#include <span>
#include <variant>

// One member of a settings struct as it is stored: its key and where it lives in the struct.
// A table of these, in file order, is all a settings file needs: the reader, the writer and
// the conversion to a JSON object all walk it, and the struct's own initialisers are the
// defaults.
template <class Settings> struct JsonField
{
    const char *key;
    std::variant<QString Settings::*, bool Settings::*, int Settings::*> member;
};

// The settings file's own JSON text: ASCII only (everything else as \u escapes, a character
// above U+FFFF as its surrogate pair), as Python's json module writes it.
void append_json_string(QByteArray &out, const QString &text);

// The exact bytes of a flat settings file: "{", one member per line indented by four blanks,
// "}" with no line end after it.
template <class Settings>
QByteArray write_json_fields(std::span<const JsonField<Settings>> fields, const Settings &s,
                             const QByteArray &line_end)
{
    QByteArray out = "{" + line_end;
    bool first = true;
    for (const JsonField<Settings> &field : fields) {
        if (!first)
            out += "," + line_end;
        first = false;
        out += "    ";
        append_json_string(out, QString::fromLatin1(field.key));
        out += ": ";
        if (const auto *text = std::get_if<QString Settings::*>(&field.member))
            append_json_string(out, s.**text);
        else if (const auto *flag = std::get_if<bool Settings::*>(&field.member))
            out += (s.**flag) ? "true" : "false";
        else
            out += QByteArray::number(s.*std::get<int Settings::*>(field.member));
    }
    out += line_end + "}";
    return out;
}

// Each member present with its proper JSON type; the defaults for the rest, so a member of the
// wrong type counts as missing.
template <class Settings>
Settings read_json_fields(std::span<const JsonField<Settings>> fields, const QJsonObject &object,
                          const Settings &defaults)
{
    Settings s = defaults;
    for (const JsonField<Settings> &field : fields) {
        const QJsonValue value = object.value(QLatin1String(field.key));
        if (const auto *text = std::get_if<QString Settings::*>(&field.member)) {
            if (value.isString())
                s.**text = value.toString();
        } else if (const auto *flag = std::get_if<bool Settings::*>(&field.member)) {
            if (value.isBool())
                s.**flag = value.toBool();
        } else {
            const double number = value.toDouble(0.5);
            // Whole numbers only: 2.5 or "3" are of the wrong type.
            if (value.isDouble() && number == double(qint64(number)) && number >= INT_MIN &&
                number <= INT_MAX)
                s.*std::get<int Settings::*>(field.member) = int(number);
        }
    }
    return s;
}

template <class Settings>
QJsonObject json_fields_to_object(std::span<const JsonField<Settings>> fields, const Settings &s)
{
    QJsonObject object;
    for (const JsonField<Settings> &field : fields) {
        const QString key = QString::fromLatin1(field.key);
        if (const auto *text = std::get_if<QString Settings::*>(&field.member))
            object.insert(key, s.**text);
        else if (const auto *flag = std::get_if<bool Settings::*>(&field.member))
            object.insert(key, s.**flag);
        else
            object.insert(key, s.*std::get<int Settings::*>(field.member));
    }
    return object;
}
