/*
 * Turns stored preferences into connection options and decides, before any network use, whether
 * they can work. Copying and rejecting are kept apart: mqtt_options_from judges nothing, while
 * check_mqtt_options returns the first problem it meets and ends by building the topics just for
 * their error. Options that pass therefore yield topics when these are built again, which
 * MqttPublisher::start counts on when it takes them without a test.
 */
#include "core/publish/mqtt_options.h"

#include "core/settings/preferences.h"

#include <QCoreApplication>

namespace {

// What no topic level may hold: the wildcards, and NUL, which MQTT forbids in any string.
QString level_error(const QString &what, const QString &level)
{
    // The prefix is handed in whole, slashes included, which works because these characters are
    // barred from every level alike.
    if (level.contains(u'+') || level.contains(u'#'))
        return QCoreApplication::translate("MqttOptions",
                                           "The %1 must not contain the wildcards \"+\" or \"#\".")
            .arg(what);
    if (level.contains(QChar(0)))
        return QCoreApplication::translate("MqttOptions",
                                           "The %1 must not contain a NUL character.")
            .arg(what);
    return {};
}

} // namespace

MqttTopicsResult make_mqtt_topics(const QString &prefix, const QString &station)
{
    // Only the ends are trimmed: " lab/hall " and " gauge 1 " give "lab/hall/gauge 1/last".
    const QString p = prefix.trimmed();
    const QString s = station.trimmed();
    if (p.isEmpty())
        return {std::nullopt,
                QCoreApplication::translate("MqttOptions", "The topic prefix must not be empty.")};
    // A slash at either end would make an empty level there; the test for "//" below finds those
    // in between.
    if (p.startsWith(u'/') || p.endsWith(u'/'))
        return {std::nullopt,
                QCoreApplication::translate("MqttOptions",
                                            "The topic prefix must not begin or end with \"/\".")};
    if (p.contains(QStringLiteral("//")))
        return {std::nullopt, QCoreApplication::translate(
                                  "MqttOptions", "The topic prefix must not contain an empty level "
                                                 "(\"//\").")};
    // Brokers keep topics beginning with "$" for themselves ($SYS).
    if (p.startsWith(u'$'))
        return {std::nullopt, QCoreApplication::translate(
                                  "MqttOptions", "The topic prefix must not begin with \"$\".")};
    if (QString e = level_error(QCoreApplication::translate("MqttOptions", "topic prefix"), p);
        !e.isEmpty())
        return {std::nullopt, e};
    if (s.isEmpty())
        return {std::nullopt,
                QCoreApplication::translate("MqttOptions", "The station name must not be empty.")};
    // The station is a single level, while the prefix may have several.
    if (s.contains(u'/'))
        return {std::nullopt, QCoreApplication::translate(
                                  "MqttOptions", "The station name must not contain \"/\".")};
    if (QString e = level_error(QCoreApplication::translate("MqttOptions", "station name"), s);
        !e.isEmpty())
        return {std::nullopt, e};
    // "measurements" is the longest of the four endings, so testing it covers the others. The size
    // is taken after the conversion because one character may need several bytes: "é" counts as
    // two.
    const QString base = p + u'/' + s + u'/';
    // MQTT caps a topic at 65,535 bytes of UTF-8.
    if ((base + QStringLiteral("measurements")).toUtf8().size() > 65535)
        return {std::nullopt,
                QCoreApplication::translate("MqttOptions",
                                            "The topic prefix and station name are too long.")};
    return {MqttTopics{base + QStringLiteral("measurements"), base + QStringLiteral("last"),
                       base + QStringLiteral("console"), base + QStringLiteral("status")},
            {}};
}

QString check_mqtt_options(const MqttOptions &options)
{
    if (options.broker.host.trimmed().isEmpty())
        return QCoreApplication::translate("MqttOptions",
                                           "The broker's host name must not be empty.");
    if (options.broker.port < 1 || options.broker.port > 65535)
        return QCoreApplication::translate("MqttOptions",
                                           "The broker's port must be between 1 and 65535.");
    if (options.qos != 0 && options.qos != 1)
        return QCoreApplication::translate("MqttOptions", "The QoS must be 0 or 1.");
    // Unequal only when exactly one of the two is given; both empty means no client certificate.
    if (options.broker.client_cert.isEmpty() != options.broker.client_key.isEmpty())
        return QCoreApplication::translate(
            "MqttOptions", "A client certificate needs its key, and a key its certificate.");
    return make_mqtt_topics(options.topic_prefix, options.station).error;
}

MqttOptions mqtt_options_from(const MqttPreferences &p, const QString &password,
                              const QString &host_name)
{
    MqttOptions o;
    o.broker.host = p.host.trimmed();
    o.broker.port = p.port;
    o.broker.tls = p.tls;
    o.broker.ca_file = p.ca_file;
    o.broker.client_cert = p.client_cert;
    o.broker.client_key = p.client_key;
    o.broker.allow_untrusted = p.allow_untrusted;
    o.broker.username = p.username;
    o.broker.password = password;
    o.topic_prefix = p.topic_prefix;
    // A name of nothing but blanks counts as empty here. Any other goes on untrimmed, since
    // make_mqtt_topics trims it, and the host name has to pass the same tests as a typed one.
    o.station = p.station.trimmed().isEmpty() ? host_name : p.station;
    o.qos = p.qos;
    o.console = p.console;
    return o;
}
