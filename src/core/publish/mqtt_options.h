#pragma once

#include "core/settings/preferences.h"

#include <QString>

#include <optional>

// Where the broker is and how to log in. The password is handed in by the app (from the
// keyring or asked for); it is never kept in a file.
struct MqttBroker
{
    QString host = DEFAULT_MQTT_HOST.toString();
    int port = DEFAULT_MQTT_PORT;
    bool tls = false;
    // Empty: the system's certificate authorities.
    QString ca_file;
    QString client_cert;
    QString client_key;
    // Accepts a broker certificate that does not verify (a test broker's own); off by default.
    bool allow_untrusted = false;
    QString username;
    QString password;
    int keepalive_seconds = 30;
};

struct MqttOptions
{
    MqttBroker broker;
    QString topic_prefix = DEFAULT_TOPIC_PREFIX.toString();
    QString station;
    // 0: at most once; 1: at least once (a reading may arrive twice, never not at all).
    int qos = DEFAULT_MQTT_QOS;
    bool console = false;
};

// The four topics of one station.
struct MqttTopics
{
    QString measurements;
    QString last;
    QString console;
    QString status;
};

// The topics for a prefix and a station, or why they cannot be used: topic parts come from the
// user, and a wildcard or an empty level would publish somewhere else than meant.
struct MqttTopicsResult
{
    std::optional<MqttTopics> topics;
    QString error;
};
MqttTopicsResult make_mqtt_topics(const QString &prefix, const QString &station);

// Everything wrong with the options that can be told before connecting; empty when fine.
QString check_mqtt_options(const MqttOptions &options);

struct MqttPreferences;

// The options kept in the preferences with the password from the keyring; an empty station
// name stands for the computer's host name.
MqttOptions mqtt_options_from(const MqttPreferences &preferences, const QString &password,
                              const QString &host_name);
