#pragma once

#include "core/settings/settings_json.h"

#include <QByteArray>
#include <QJsonObject>

// Where publishing goes until the user says otherwise; the connection's own options start
// from the same values.
inline constexpr QStringView DEFAULT_MQTT_HOST = u"localhost";
inline constexpr int DEFAULT_MQTT_PORT = 1883;
inline constexpr QStringView DEFAULT_TOPIC_PREFIX = u"serial-data-logger";
inline constexpr int DEFAULT_MQTT_QOS = 1;

// Publishing to an MQTT broker. The password is not here: it lives in the desktop's keyring.
struct MqttPreferences
{
    bool enabled = false;
    QString host = DEFAULT_MQTT_HOST.toString();
    int port = DEFAULT_MQTT_PORT;
    bool tls = false;
    QString ca_file;
    QString client_cert;
    QString client_key;
    bool allow_untrusted = false;
    QString username;
    QString topic_prefix = DEFAULT_TOPIC_PREFIX.toString();
    // Empty: the computer's host name.
    QString station;
    int qos = DEFAULT_MQTT_QOS;
    bool console = false;

    bool operator==(const MqttPreferences &) const = default;
};

// The program's own options, kept in preferences.json beside config.json (which they never
// touch). Each starts off as initialised here.
struct Preferences
{
    bool reconnect_automatically = false;
    // The session journal keeps sessions this many days, and at most this much in total.
    int journal_keep_days = 30;
    int journal_max_megabytes = 2048;
    MqttPreferences mqtt;

    bool operator==(const Preferences &) const = default;
};

// The exact bytes of the preferences file, laid out like the settings file.
QByteArray write_preferences_json(const Preferences &preferences,
                                  const QByteArray &line_end = platform_line_end());

// Each member present with its proper JSON type; the defaults for the rest. Members the program
// does not know are ignored.
Preferences preferences_from_object(const QJsonObject &object);
