#include "settings/preferences.h"

#include <QJsonDocument>
#include <QTest>

class TestPreferences : public QObject
{
    Q_OBJECT
private slots:
    void writes_the_exact_layout_data()
    {
        QTest::addColumn<bool>("reconnect");
        QTest::addColumn<QByteArray>("line_end");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("defaults, LF") << false << QByteArray("\n")
                                      << QByteArray("{\n    \"reconnect_automatically\": false,\n    \"journal_keep_days\": 30,\n    \"journal_max_megabytes\": 2048\n}");
        QTest::newRow("on, CR LF") << true << QByteArray("\r\n")
                                   << QByteArray("{\r\n    \"reconnect_automatically\": true,\r\n    \"journal_keep_days\": 30,\r\n    \"journal_max_megabytes\": 2048\r\n}");
    }
    void writes_the_exact_layout()
    {
        QFETCH(bool, reconnect);
        QFETCH(QByteArray, line_end);
        Preferences p;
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
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        QTEST(preferences_from_object(object).reconnect_automatically, "reconnect");
    }

    void what_is_written_reads_back()
    {
        Preferences p;
        p.reconnect_automatically = true;
        const QJsonObject object = QJsonDocument::fromJson(write_preferences_json(p)).object();
        QCOMPARE(preferences_from_object(object), p);
    }
};

QTEST_APPLESS_MAIN(TestPreferences)
#include "test_preferences.moc"
