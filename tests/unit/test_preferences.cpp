/*
 * Checks both directions of the preferences file: the exact bytes write_preferences_json()
 * produces, and what preferences_from_object() makes of parsed JSON. Reading is lenient, so a
 * member that is missing, unknown or of the wrong type leaves the defaults in place instead of
 * failing. The last test joins the two directions and compares whole Preferences values.
 */
#include "core/settings/preferences.h"

#include <QJsonDocument>
#include <QTest>

// The tests work on values in memory; no preferences file is read or written.
class TestPreferences : public QObject
{
    Q_OBJECT
private slots:
    // The layout has its own member order, not the sorted one QJsonDocument would give:
    // "reconnect_automatically" stands before "journal_keep_days". There is no line break after
    // the closing brace.
    void writes_the_exact_layout_data()
    {
        QTest::addColumn<bool>("reconnect");
        QTest::addColumn<QByteArray>("line_end");
        QTest::addColumn<QByteArray>("expected");
        // The literal is split without regard to its lines: three blanks end one piece and one
        // blank starts the next, which together make the indentation of four.
        QTest::newRow("defaults, LF")
            << false << QByteArray("\n")
            << QByteArray(
                   "{\n    \"reconnect_automatically\": false,\n    \"journal_keep_days\": 30,\n   "
                   " \"journal_max_megabytes\": 2048,\n"
                   "    \"mqtt\": {\n        \"enabled\": false,\n        \"host\": "
                   "\"localhost\",\n        \"port\": 1883,\n        \"tls\": false,\n        "
                   "\"ca_file\": \"\",\n        \"client_cert\": \"\",\n        \"client_key\": "
                   "\"\",\n        \"allow_untrusted\": false,\n        \"username\": \"\",\n      "
                   "  \"topic_prefix\": \"serial-data-logger\",\n        \"station\": \"\",\n      "
                   "  \"qos\": 1,\n        \"console\": false\n    }\n}");
        // The given line end must be used for every break, including those inside the nested
        // "mqtt" object.
        QTest::newRow("on, CR LF")
            << true << QByteArray("\r\n")
            << QByteArray("{\r\n    \"reconnect_automatically\": true,\r\n    "
                          "\"journal_keep_days\": 30,\r\n    \"journal_max_megabytes\": 2048,\r\n"
                          "    \"mqtt\": {\r\n        \"enabled\": false,\r\n        \"host\": "
                          "\"localhost\",\r\n        \"port\": 1883,\r\n        \"tls\": "
                          "false,\r\n        \"ca_file\": \"\",\r\n        \"client_cert\": "
                          "\"\",\r\n        \"client_key\": \"\",\r\n        \"allow_untrusted\": "
                          "false,\r\n        \"username\": \"\",\r\n        \"topic_prefix\": "
                          "\"serial-data-logger\",\r\n        \"station\": \"\",\r\n        "
                          "\"qos\": 1,\r\n        \"console\": false\r\n    }\r\n}");
    }
    void writes_the_exact_layout()
    {
        QFETCH(bool, reconnect);
        QFETCH(QByteArray, line_end);
        Preferences p;
        // The other members keep their defaults, so the expected bytes pin those too: a changed
        // default, such as the port 1883, has to be changed in both rows.
        p.reconnect_automatically = reconnect;
        QTEST(write_preferences_json(p, line_end), "expected");
    }

    void reads_known_members_of_the_right_type_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reconnect");
        QTest::newRow("empty object") << QByteArray("{}") << false;
        QTest::newRow("on") << QByteArray(R"({"reconnect_automatically": true})") << true;
        QTest::newRow("off") << QByteArray(R"({"reconnect_automatically": false})") << false;
        // "true" here and 1 in the next row would both become true if they were converted, so
        // false shows that the type is checked first.
        QTest::newRow("text is the wrong type")
            << QByteArray(R"({"reconnect_automatically": "true"})") << false;
        QTest::newRow("number is the wrong type")
            << QByteArray(R"({"reconnect_automatically": 1})") << false;
        QTest::newRow("null is the wrong type")
            << QByteArray(R"({"reconnect_automatically": null})") << false;
        QTest::newRow("unknown members ignored")
            << QByteArray(R"({"journal": {"keep_days": 30}, "reconnect_automatically": true,)"
                          R"( "port": "COM3"})")
            << true;
    }
    void reads_known_members_of_the_right_type()
    {
        QFETCH(QByteArray, json);
        // Text that does not parse gives an empty object, just like "{}". A typing mistake in a
        // row would therefore read as the defaults.
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        QTEST(preferences_from_object(object).reconnect_automatically, "reconnect");
    }

    void reads_the_publishing_object_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("qos");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("missing") << QByteArray("{}") << "localhost" << 1 << false;
        QTest::newRow("some members")
            << QByteArray(R"({"mqtt": {"host": "broker.lab", "enabled": true}})") << "broker.lab"
            << 1 << true;
        // Each member falls back by itself: "0" as text leaves qos at 1 rather than turning it
        // into 0.
        QTest::newRow("wrong member types keep their defaults")
            << QByteArray(R"({"mqtt": {"host": 7, "qos": "0", "enabled": 1}})") << "localhost" << 1
            << false;
        // When "mqtt" is not an object, its members all keep their defaults.
        QTest::newRow("not an object")
            << QByteArray(R"({"mqtt": "broker.lab"})") << "localhost" << 1 << false;
        // Zero is a valid level and must not be mistaken for a missing member, which would give 1.
        QTest::newRow("QoS 0") << QByteArray(R"({"mqtt": {"qos": 0}})") << "localhost" << 0
                               << false;
    }
    void reads_the_publishing_object()
    {
        QFETCH(QByteArray, json);
        const Preferences p = preferences_from_object(QJsonDocument::fromJson(json).object());
        QTEST(p.mqtt.host, "host");
        QTEST(p.mqtt.qos, "qos");
        QTEST(p.mqtt.enabled, "enabled");
    }

    void what_is_written_reads_back()
    {
        // The members set here differ from their defaults, because one that got lost would read
        // back as its default and still compare equal.
        Preferences p;
        p.reconnect_automatically = true;
        p.mqtt.enabled = true;
        // The quotes need escaping in JSON and the umlaut takes two bytes in UTF-8, so both have
        // to survive the trip.
        p.mqtt.station = QStringLiteral("Waage \u00e4 \"1\"");
        p.mqtt.qos = 0;
        p.mqtt.ca_file = QStringLiteral("/etc/ca.pem");
        const QJsonObject object = QJsonDocument::fromJson(write_preferences_json(p)).object();
        QCOMPARE(preferences_from_object(object), p);
    }
};

QTEST_APPLESS_MAIN(TestPreferences)
#include "test_preferences.moc"
