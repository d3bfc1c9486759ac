// The Options menu and the preferences file behind it.
#include "support/app_fixture.h"
#include "support/file_bytes.h"
#include "support/pty_ports.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// Compares titles without their access-key marks and gives nullptr if the menu or the item is
// missing.
QAction *reconnect_item(QMainWindow *root)
{
    for (QAction *menu : root->menuBar()->actions()) {
        if (menu->menu() &&
            QString(menu->text()).remove(QLatin1Char('&')) == QStringLiteral("Options")) {
            for (QAction *action : menu->menu()->actions()) {
                if (QString(action->text()).remove(QLatin1Char('&')) ==
                    QStringLiteral("Reconnect Automatically"))
                    return action;
            }
        }
    }
    return nullptr;
}

// A later start of the program in the fixture's home folder.
struct NextStart
{
    // Prompts and clock are the fixture's own, and the clock reads f.now through a reference, so
    // the fixture must outlive this object. The print function captures this, so the object must
    // stay where it was built. Members are initialised before the constructor body runs, so
    // printed is ready for messages from the application's start.
    explicit NextStart(AppFixture &f)
    {
        Services services;
        services.prompts = f.prompts;
        services.clock = [&f] { return f.now; };
        services.print = [this](const QString &line) { printed << line; };
        services.ports = std::make_shared<TestPortProvider>();
        root = new QMainWindow;
        app = new SerialDataLoggerApp(root, services);
    }
    // Runs before the members are destroyed, so a line printed while the window goes down still
    // finds its list.
    ~NextStart() { delete root; }

    QStringList printed;
    QMainWindow *root = nullptr;
    SerialDataLoggerApp *app = nullptr;
};

// The publishing options at their defaults, as the file holds them.
const QByteArray MQTT_DEFAULTS =
    "    \"mqtt\": {\n        \"enabled\": false,\n        \"host\": \"localhost\",\n        "
    "\"port\": 1883,\n        \"tls\": false,\n        \"ca_file\": \"\",\n        "
    "\"client_cert\": \"\",\n        \"client_key\": \"\",\n        \"allow_untrusted\": false,\n"
    "        \"username\": \"\",\n        \"topic_prefix\": \"serial-data-logger\",\n        "
    "\"station\": \"\",\n        \"qos\": 1,\n        \"console\": false\n    }";
// The whole file byte for byte, with no line break at the end. It is built from MQTT_DEFAULTS,
// which therefore has to be defined above it.
const QByteArray ON = "{\n    \"reconnect_automatically\": true,\n    \"journal_keep_days\": 30,\n "
                      "   \"journal_max_megabytes\": 2048,\n" +
                      MQTT_DEFAULTS + "\n}";
// Differs from ON in the one value only, so a comparison also shows that a pick leaves the other
// settings alone.
const QByteArray OFF = "{\n    \"reconnect_automatically\": false,\n    \"journal_keep_days\": "
                       "30,\n    \"journal_max_megabytes\": 2048,\n" +
                       MQTT_DEFAULTS + "\n}";

} // namespace

class TestOptionsMenu : public QObject
{
    Q_OBJECT
private slots:
    void off_by_default_and_nothing_written()
    {
        AppFixture f;
        QAction *item = reconnect_item(f.root());
        QVERIFY(item);
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());
        QVERIFY(!f->preferences().reconnect_automatically);
        // Starting the program must not create the file; it first appears when the user picks
        // something.
        QVERIFY(!QFile::exists(f->preferences_file()));
        QCOMPARE(f->preferences_file(), f.settings_dir() + QStringLiteral("/preferences.json"));
    }

    // Each pick is written at once, in its own file: config.json keeps its bytes.
    void picks_are_kept_in_their_own_file()
    {
        AppFixture f;
        const QString config = f.settings_dir() + QStringLiteral("/config.json");
        // Taken before the first pick and compared after the second, so a write to config.json by
        // either one shows up.
        const QByteArray config_before = read_all(config);
        QAction *item = reconnect_item(f.root());
        QVERIFY(item);

        item->trigger();
        QVERIFY(item->isChecked());
        QVERIFY(f->preferences().reconnect_automatically);
        QCOMPARE(read_all(f->preferences_file()), ON);
        {
            // The inner scope ends this second window before the first one toggles the item again.
            // Its empty printed list shows that the file was read without complaint.
            NextStart next(f);
            QVERIFY(next.app->preferences().reconnect_automatically);
            QVERIFY(reconnect_item(next.root)->isChecked());
            QCOMPARE(next.printed, QStringList());
        }

        item->trigger();
        QVERIFY(!f->preferences().reconnect_automatically);
        QCOMPARE(read_all(f->preferences_file()), OFF);
        QCOMPARE(read_all(config), config_before);
        QCOMPARE(f.printed, QStringList());
    }

    void unreadable_file_gives_the_defaults_and_waits_for_a_change_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Broken off inside the word true. The next row is valid JSON of the wrong kind, an array.
        QTest::newRow("cut short") << QByteArray("{\n    \"reconnect_automatically\": tr");
        QTest::newRow("not an object") << QByteArray("[true]");
        // The object behind the mark is complete and says true, so the expected false shows that
        // the file was refused as a whole.
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF{\"reconnect_automatically\": true}");
    }
    void unreadable_file_gives_the_defaults_and_waits_for_a_change()
    {
        QFETCH(QByteArray, bytes);
        AppFixture f;
        QVERIFY(write_all(f->preferences_file(), bytes));
        // The fixture was already running when the bytes were written, so it takes a new start to
        // read them.
        NextStart next(f);
        QVERIFY(!next.app->preferences().reconnect_automatically);
        QVERIFY(!reconnect_item(next.root)->isChecked());
        QCOMPARE(next.printed.size(), 1);
        // The prefix is 28 characters long, so a longer line means that a reason follows it.
        QVERIFY2(next.printed[0].startsWith(QStringLiteral("Could not load preferences: ")) &&
                     next.printed[0].size() > 28,
                 qPrintable(next.printed[0]));
        // Loading alone must not touch the file: the user may still want to rescue it.
        QCOMPARE(read_all(f->preferences_file()), bytes);

        // The user's change moves the old file aside before it is written over.
        next.printed.clear();
        reconnect_item(next.root)->trigger();
        // The time stamp in the name can be fixed here because NextStart takes its time from the
        // fixture's clock.
        const QString aside = QStringLiteral("preferences.json.bad-20250815-103000");
        QCOMPARE(
            next.printed,
            QStringList{QStringLiteral("Moved unreadable preferences.json aside to ") + aside});
        QCOMPARE(read_all(f.settings_dir() + QLatin1Char('/') + aside), bytes);
        // The item started unchecked, so one trigger turns it on, and the new file holds the full
        // set of defaults around that value.
        QCOMPARE(read_all(f->preferences_file()), ON);
    }

    void failed_write_is_reported_and_the_choice_kept()
    {
        AppFixture f;
        // A folder where the file should be: the atomic write cannot replace it.
        QVERIFY(QDir().mkpath(f->preferences_file()));
        // The pick holds in memory even though it could not be stored, and the user gets one
        // warning instead of a silent loss.
        reconnect_item(f.root())->trigger();
        QVERIFY(f->preferences().reconnect_automatically);
        QCOMPARE(f.printed.size(), 1);
        QVERIFY2(f.printed[0].startsWith(
                     QStringLiteral("Warning: Could not save preferences file. Error: ")),
                 qPrintable(f.printed[0]));
    }
};

QTEST_MAIN(TestOptionsMenu)
#include "test_options_menu.moc"
