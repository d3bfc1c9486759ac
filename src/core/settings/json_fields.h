#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <climits>
#include <span>
#include <variant>

template <class Settings> struct JsonObjectMember;

// One member of a settings struct as it is stored: its key and where it lives in the struct.
// A table of these, in file order, is all a settings file needs: the reader, the writer and
// the conversion to a JSON object all walk it, and the struct's own initialisers are the
// defaults. A member may itself be a struct with a table of its own, stored as a nested object.
template <class Settings> struct JsonField
{
    const char *key;
    std::variant<QString Settings::*, bool Settings::*, int Settings::*, JsonObjectMember<Settings>>
        member;
};

// A nested struct member: how its object is written, read and converted, by its own table.
// Made by json_object_member below.
template <class Settings> struct JsonObjectMember
{
    void (*write)(QByteArray &out, const Settings &s, const QByteArray &line_end, int depth);
    void (*read)(Settings &s, const QJsonObject &object);
    QJsonObject (*to_object)(const Settings &s);
};

// The settings file's own JSON text: ASCII only (everything else as \u escapes, a character
// above U+FFFF as its surrogate pair), as Python's json module writes it.
void append_json_string(QByteArray &out, const QString &text);

// An object as the settings files lay it out: "{", one member per line indented by four blanks
// per level of `depth`, the closing "}" at the level of the object's own key.
template <class Settings>
void append_json_fields(QByteArray &out, std::span<const JsonField<Settings>> fields,
                        const Settings &s, const QByteArray &line_end, int depth)
{
    const QByteArray indent(4 * depth, ' ');
    out += "{" + line_end;
    bool first = true;
    for (const JsonField<Settings> &field : fields) {
        if (!first)
            out += "," + line_end;
        first = false;
        out += indent;
        append_json_string(out, QString::fromLatin1(field.key));
        out += ": ";
        if (const auto *text = std::get_if<QString Settings::*>(&field.member))
            append_json_string(out, s.**text);
        else if (const auto *flag = std::get_if<bool Settings::*>(&field.member))
            out += (s.**flag) ? "true" : "false";
        else if (const auto *number = std::get_if<int Settings::*>(&field.member))
            out += QByteArray::number(s.**number);
        else
            std::get<JsonObjectMember<Settings>>(field.member).write(out, s, line_end, depth + 1);
    }
    out += line_end + QByteArray(4 * (depth - 1), ' ') + "}";
}

// The exact bytes of a settings file: "{", one member per line indented by four blanks, "}"
// with no line end after it.
template <class Settings>
QByteArray write_json_fields(std::span<const JsonField<Settings>> fields, const Settings &s,
                             const QByteArray &line_end)
{
    QByteArray out;
    append_json_fields<Settings>(out, fields, s, line_end, 1);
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
        } else if (const auto *nested = std::get_if<JsonObjectMember<Settings>>(&field.member)) {
            if (value.isObject())
                nested->read(s, value.toObject());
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
        else if (const auto *number = std::get_if<int Settings::*>(&field.member))
            object.insert(key, s.**number);
        else
            object.insert(key, std::get<JsonObjectMember<Settings>>(field.member).to_object(s));
    }
    return object;
}

// The nested member `Member` (a struct of type Sub) stored as an object by the table `Fields`.
// Members of the nested object that are missing or of the wrong type keep their defaults.
template <class Settings, class Sub, Sub Settings::*Member, const auto &Fields>
JsonObjectMember<Settings> json_object_member()
{
    return {
        [](QByteArray &out, const Settings &s, const QByteArray &line_end, int depth) {
            append_json_fields<Sub>(out, Fields, s.*Member, line_end, depth);
        },
        [](Settings &s, const QJsonObject &object) {
            s.*Member = read_json_fields<Sub>(Fields, object, s.*Member);
        },
        [](const Settings &s) { return json_fields_to_object<Sub>(Fields, s.*Member); },
    };
}
