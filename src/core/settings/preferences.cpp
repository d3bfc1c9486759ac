/*
 * Binds the preference structs to their JSON keys by two tables, which the templates of
 * json_fields.h walk for both writing and reading. The MQTT table stands first because the outer
 * table takes it as a template argument for its nested object.
 */
#include "core/settings/preferences.h"

#include "core/settings/json_fields.h"

#include <array>

namespace {

using Field = JsonField<Preferences>;

// The count must match the rows: a larger one compiles and leaves trailing rows with a null key.
const std::array<JsonField<MqttPreferences>, 13> MQTT_FIELDS{{
    {"enabled", &MqttPreferences::enabled},
    {"host", &MqttPreferences::host},
    {"port", &MqttPreferences::port},
    {"tls", &MqttPreferences::tls},
    {"ca_file", &MqttPreferences::ca_file},
    {"client_cert", &MqttPreferences::client_cert},
    {"client_key", &MqttPreferences::client_key},
    {"allow_untrusted", &MqttPreferences::allow_untrusted},
    {"username", &MqttPreferences::username},
    {"topic_prefix", &MqttPreferences::topic_prefix},
    {"station", &MqttPreferences::station},
    {"qos", &MqttPreferences::qos},
    {"console", &MqttPreferences::console},
}};

// In file order; a new option is a member of Preferences and a row here.
const std::array<Field, 4> PREFERENCE_FIELDS{{
    {"reconnect_automatically", &Preferences::reconnect_automatically},
    {"journal_keep_days", &Preferences::journal_keep_days},
    {"journal_max_megabytes", &Preferences::journal_max_megabytes},
    {"mqtt", json_object_member<Preferences, MqttPreferences, &Preferences::mqtt, MQTT_FIELDS>()},
}};

} // namespace

QByteArray write_preferences_json(const Preferences &preferences, const QByteArray &line_end)
{
    return write_json_fields<Preferences>(PREFERENCE_FIELDS, preferences, line_end);
}

Preferences preferences_from_object(const QJsonObject &object)
{
    // A fresh Preferences supplies the defaults, so an empty object gives the initialisers and a
    // partial "mqtt" object changes just the members it holds.
    return read_json_fields<Preferences>(PREFERENCE_FIELDS, object, Preferences{});
}
