/*
 * Checks how the application reads config.json at start and writes it back, by comparing what the
 * controls show, what gets printed and the bytes on disk. A test prepares the file in an
 * AppFixture's settings folder and then, where a fresh load is wanted, builds a NextStart, a
 * second application on the same folder that shares the fixture's prompts and clock but collects
 * its own printed lines. The load happens during construction, so the wanted bytes have to be in
 * place before that. Saving is driven either through _save_config or by closing the window and
 * waiting until it is destroyed.
 */
#include "core/serial/serial_port.h"
#include "core/settings/settings_json.h"
#include "gui/widgets/choice_box.h"
#include "gui/widgets/toggle_switch.h"
#include "support/app_fixture.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "support/file_size_limit.h"
#include "support/form.h"

namespace {

// The settings folder's files beside the session journal, which lives there too.
QStringList settings_files(AppFixture &f)
{
    // Sorting by name lets callers compare against a literal list: "config.json" is a prefix of
    // "config.json.bad-..." and so comes first.
    QStringList files = QDir(f.settings_dir()).entryList(QDir::Files, QDir::Name);
    // Matching the prefix rather than the whole name also drops the companion files SQLite may
    // keep beside a database, such as journal.sqlite3-wal.
    files.removeIf([](const QString &name) { return name.startsWith(u"journal.sqlite3"); });
    return files;
}

// The default time format. It is stored as the whole label, example included, so a changed wording
// changes what the file holds.
const QString FIRST_TIME_LABEL =
    QStringLiteral("YYYY-MM-DD HH:MM:SS.ms (e.g., 2099-12-31 23:59:59.999)");
const QString WELCOME_TITLE = QStringLiteral("Welcome to Duziraz Ozuv Azirav");
// What config.json holds while no save has got through. It is compared byte for byte, so
// indentation and the absent final newline count.
const QByteArray FIXTURE_CONFIG = "{\n    \"show_welcome\": false\n}";

// Offers an empty list and refuses to open anything, so results don't depend on the devices
// attached to the machine, and a stored port name is never among the listed ones.
class NoPorts : public PortProvider
{
public:
    PortListResult list_ports() override { return {}; }
    OpenResult open(const PortSettings &) override { return {nullptr, QStringLiteral("no port")}; }
};

QString config_path(const AppFixture &f)
{
    return f.settings_dir() + QStringLiteral("/config.json");
}

// Expected text is written with bare LF and converted here: on Windows "{\n}" becomes "{\r\n}",
// elsewhere it stays as it is. Text that already holds CRLF must not be passed, since it would
// gain a second CR.
QByteArray platform_text(QByteArray lf_text)
{
#ifdef Q_OS_WIN
    lf_text.replace("\n", "\r\n");
#endif
    return lf_text;
}

// A later start of the program in the fixture's home folder, reading what config.json holds now.
class NextStart
{
public:
    // The callbacks keep references to the fixture and to this object, so the fixture must outlive
    // it and it must not be copied or moved. The clock reads f.now at each call, so a later change
    // to f.now is seen here too.
    explicit NextStart(AppFixture &f)
    {
        Services services;
        services.prompts = f.prompts;
        services.clock = [&f] { return f.now; };
        services.print = [this](const QString &line) { printed << line; };
        services.ports = std::make_shared<NoPorts>();
        root = new QMainWindow;
        app = new SerialDataLoggerApp(root, services);
    }
    // The window may already have destroyed itself after a close. The QPointer is null by then and
    // the delete does nothing; with a plain pointer it would be a double delete. The body runs
    // before the members go, so a line printed during teardown still finds its list.
    ~NextStart() { delete root.data(); }
    SerialDataLoggerApp *operator->() { return app; }

    QStringList printed;
    QPointer<QMainWindow> root;
    // Unlike root, this pointer is not cleared when the window is destroyed, so don't go through
    // operator-> after a completed close without checking root.
    SerialDataLoggerApp *app = nullptr;
};

// Returns true once the window object is gone, not merely hidden, and false if the wait times out.
// What a close writes can be checked after that.
bool close_and_wait(QMainWindow *root)
{
    QPointer<QMainWindow> guard(root);
    root->close();
    return QTest::qWaitFor([&guard] {
        // Deferred deletes are sent by hand because processing events outside a running event loop
        // can leave them queued, and the guard would then stay set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return guard.isNull();
    });
}

// The keys of a written file, in the order they appear.
QStringList keys_in_order(const QByteArray &bytes)
{
    QStringList keys;
    // Keys are taken from the text because QJsonObject sorts its keys and would lose the file's
    // order. The multiline option lets ^ match at each line start, and exactly four spaces
    // restrict the match to top-level members: `    "port": "",` yields port.
    static const QRegularExpression member(QStringLiteral("^    \"([a-z_]+)\": "),
                                           QRegularExpression::MultilineOption);
    for (auto it = member.globalMatch(QString::fromLatin1(bytes)); it.hasNext();)
        keys << it.next().captured(1);
    return keys;
}

// Text that doesn't parse, or whose top level is no object, gives an empty object, so a check for
// 12 members fails on a broken file as well.
QJsonObject written_object(const QString &path)
{
    return QJsonDocument::fromJson(read_all(path)).object();
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT
private slots:
    void load_data()
    {
        QTest::addColumn<bool>("file_exists");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("load_fails");
        // port, baud, encoding, data bits, stop bits, parity, time format, save mode, path,
        // auto-scroll, file format: as the controls show them after the load
        QTest::addColumn<QStringList>("shown");
        // Positions matter: rows below change single entries by index (1 is the baud rate, 8 the
        // path), and load() reads entries 0, 8, 9 and 10 again for its separate checks.
        const QStringList defaults{"",     "9600",           "ascii",     "8", "1",
                                   "None", FIRST_TIME_LABEL, "Overwrite", "",  "true",
                                   "CSV"};

        QTest::newRow("no file") << false << QByteArray() << false << defaults;
        QStringList partial = defaults;
        partial[1] = "19200";
        partial[8] = "/data/run.csv";
        QTest::newRow("partial file")
            << true << QByteArray("{\"baud_rate\": \"19200\", \"output_path\": \"/data/run.csv\"}")
            << false << partial;
        // Each value has the right JSON type, so none falls back to a default, even "abc" as a
        // baud rate. The .csv path is also left alone although the format is TXT.
        QTest::newRow("odd values shown as stored, gone port, mismatched extension")
            << true
            << QByteArray("{\"port\": \"/dev/ttyGONE\", \"baud_rate\": \"abc\", "
                          "\"encoding\": \"utf-16\", \"databits\": \"9\", \"stopbits\": \"3\", "
                          "\"parity\": \"even\", \"time_format\": \"no such label\", "
                          "\"save_mode\": \"Sometimes\", \"output_path\": \"/data/run.csv\", "
                          "\"auto_scroll\": false, \"file_format\": \"TXT\", "
                          "\"show_welcome\": false}")
            << false
            << QStringList{"/dev/ttyGONE",  "abc",       "utf-16",        "9",     "3",  "even",
                           "no such label", "Sometimes", "/data/run.csv", "false", "TXT"};
        QStringList escaped = defaults;
        escaped[8] = QStringLiteral("/home/m\u00fcller/\U0001F600.csv");
        // The doubled backslashes put the escapes themselves into the file. U+1F600 lies beyond 16
        // bits and needs a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits give
        // d83d and lower ten de00.
        QTest::newRow("escaped non-ASCII path")
            << true << QByteArray("{\"output_path\": \"/home/m\\u00fcller/\\ud83d\\ude00.csv\"}")
            << false << escaped;
        // A wrong type costs just that member its value and the load still succeeds. The number
        // 19200 is not converted to text, so the baud rate shows 9600.
        QTest::newRow("members of the wrong type take defaults")
            << true
            << QByteArray("{\"port\": null, \"baud_rate\": 19200, \"auto_scroll\": \"yes\", "
                          "\"file_format\": [\"TXT\"]}")
            << false << defaults;
        // Same bytes as the "no file" row, but an existing empty file is a failed load while a
        // missing one is a normal first start.
        QTest::newRow("empty file") << true << QByteArray() << true << defaults;
        QTest::newRow("not JSON") << true << QByteArray("baud_rate=19200") << true << defaults;
        // The JSON after the three mark bytes is valid, so showing 9600 instead of 19200 proves
        // that the mark alone makes the load fail.
        QTest::newRow("byte-order mark")
            << true << QByteArray("\xEF\xBB\xBF{\"baud_rate\": \"19200\"}") << true << defaults;
        QTest::newRow("top-level array")
            << true << QByteArray("[{\"baud_rate\": \"19200\"}]") << true << defaults;
    }
    void load()
    {
        QFETCH(bool, file_exists);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, load_fails);
        QFETCH(QStringList, shown);
        AppFixture f;
        // The fixture has already put a config.json here. Removing it keeps the "no file" row from
        // reading that one, and the check fails if the fixture stops creating it.
        QVERIFY(QFile::remove(config_path(f)));
        if (file_exists)
            QVERIFY(write_all(config_path(f), bytes));

        NextStart s(f);
        const QStringList actual{s->ui().com_port_combo->shown_text(),
                                 s->ui().baud_rate_combo->shown_text(),
                                 s->ui().encoding_combo->shown_text(),
                                 s->ui().databits_combo->shown_text(),
                                 s->ui().stopbits_combo->shown_text(),
                                 s->ui().parity_combo->shown_text(),
                                 s->ui().time_format_combo->shown_text(),
                                 s->ui().save_mode_combo->shown_text(),
                                 s->ui().file_path_entry->text(),
                                 s->ui().auto_scroll_check->isChecked() ? "true" : "false",
                                 s->ui().file_format_combo->shown_text()};
        QCOMPARE(actual, shown);
        // The application's own accessors are compared as well, so a control that shows the right
        // text over a stale value is caught.
        QCOMPARE(s->port_var(), shown[0]);
        QCOMPARE(s->output_filepath(), shown[8]);
        QCOMPARE(s->auto_scroll_var(), shown[9] == "true");
        QCOMPARE(s->file_format_var(), shown[10]);
        if (load_fails) {
            QCOMPARE(s.printed.size(), 1);
            // The prefix is 23 characters long, so a larger size means that some reason follows
            // it.
            QVERIFY2(s.printed[0].startsWith("Could not load config: ") && s.printed[0].size() > 23,
                     qPrintable(s.printed[0]));
            QVERIFY(s->config_data().isEmpty());
        } else {
            QCOMPARE(s.printed, QStringList());
            // An empty config_data is shared by a missing file and a failed load; the printed line
            // is what tells them apart.
            QCOMPARE(s->config_data().isEmpty(), !file_exists);
        }
    }

    void unreadable_file_is_a_failed_load()
    {
        AppFixture f;
        QVERIFY(QFile::remove(config_path(f)));
        // Reading fails here before there is any text to parse, a different path from the
        // malformed rows of load(). The file has to be removed first, because a folder can't be
        // created under a name in use.
        QVERIFY(QDir().mkpath(config_path(f))); // a folder where the file belongs
        NextStart s(f);
        QCOMPARE(s.printed.size(), 1);
        QVERIFY(s.printed[0].startsWith("Could not load config: "));
        QVERIFY(s->config_data().isEmpty());
        QCOMPARE(s->baud_var(), QStringLiteral("9600"));
    }

    void welcome_window_follows_the_file_data()
    {
        QTest::addColumn<bool>("file_exists");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("welcome");
        QTest::newRow("no file") << false << QByteArray() << true;
        QTest::newRow("key missing") << true << QByteArray("{\"port\": \"COM3\"}") << true;
        QTest::newRow("true") << true << QByteArray("{\"show_welcome\": true}") << true;
        QTest::newRow("false") << true << QByteArray("{\"show_welcome\": false}") << false;
        QTest::newRow("not a boolean counts as missing")
            << true << QByteArray("{\"show_welcome\": \"no\"}") << true;
        // The closing brace is missing. A failed load suppresses the window, although a missing
        // file or a missing key shows it.
        QTest::newRow("failed load") << true << QByteArray("{\"show_welcome\": true") << false;
    }
    void welcome_window_follows_the_file()
    {
        QFETCH(bool, file_exists);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, welcome);
        AppFixture f;
        QVERIFY(QFile::remove(config_path(f)));
        if (file_exists)
            QVERIFY(write_all(config_path(f), bytes));
        NextStart s(f);
        QVERIFY(f.prompts->dialog_titles.isEmpty()); // no timer fires before the event loop runs
        if (welcome) {
            QTRY_COMPARE(f.prompts->dialog_titles, QStringList{WELCOME_TITLE});
        } else {
            // Absence can't be polled for, so this branch gives a late timer a fixed time to fire
            // before checking that no dialog came up.
            QTest::qWait(300);
            QCOMPARE(f.prompts->dialog_titles, QStringList());
        }
    }

    void written_file_is_exact()
    {
        AppFixture f;
        f->ui().com_port_combo->show_text(QStringLiteral("/dev/ttyUSB0"));
        f->ui().baud_rate_combo->show_text(QStringLiteral("115200"));
        f->ui().encoding_combo->show_text(QStringLiteral("gbk"));
        f->ui().databits_combo->show_text(QStringLiteral("7"));
        f->ui().stopbits_combo->show_text(QStringLiteral("2"));
        f->ui().parity_combo->show_text(QStringLiteral("Odd"));
        f->ui().time_format_combo->show_text(
            QStringLiteral("DD.MM.YYYY HH:MM:SS.ms (e.g., 31.12.2099 23:59:59.999)"));
        f->ui().save_mode_combo->show_text(QStringLiteral("Append"));
        // In this literal \t is a tab and "here.txt" follows it. Together with the quotes and the
        // u-umlaut, the path covers three kinds of escape in the written file.
        f->ui().file_path_entry->setText(QStringLiteral("/home/j\u00fcrgen/\"tab\"\there.txt"));
        f->ui().auto_scroll_check->setChecked(false);
        choose(f->ui().file_format_combo, QStringLiteral("TXT"));
        f->_save_config();
        // Fixes the member order, the four-space indentation, the ASCII-only escapes and the
        // absence of a newline after the last brace. show_welcome isn't set above; its false comes
        // from the fixture's file.
        const QByteArray expected = platform_text(
            "{\n"
            "    \"port\": \"/dev/ttyUSB0\",\n"
            "    \"baud_rate\": \"115200\",\n"
            "    \"encoding\": \"gbk\",\n"
            "    \"databits\": \"7\",\n"
            "    \"stopbits\": \"2\",\n"
            "    \"parity\": \"Odd\",\n"
            "    \"time_format\": \"DD.MM.YYYY HH:MM:SS.ms (e.g., 31.12.2099 23:59:59.999)\",\n"
            "    \"save_mode\": \"Append\",\n"
            "    \"output_path\": \"/home/j\\u00fcrgen/\\\"tab\\\"\\there.txt\",\n"
            "    \"auto_scroll\": false,\n"
            "    \"file_format\": \"TXT\",\n"
            "    \"show_welcome\": false\n"
            "}");
        QCOMPARE(read_all(config_path(f)), expected);
        QCOMPARE(f.printed, QStringList());
    }

    void partial_file_is_completed_and_extra_members_dropped()
    {
        AppFixture::Options options;
        // The known members are neither complete nor all at the front, so the order checked below
        // must come from the writer and not from this text.
        options.config_json = "{\"baud_rate\": \"19200\", \"extra\": \"by hand\", "
                              "\"show_welcome\": false}";
        AppFixture f(options);
        QVERIFY(close_and_wait(f.root()));
        const QByteArray bytes = read_all(config_path(f));
        QCOMPARE(keys_in_order(bytes),
                 (QStringList{"port", "baud_rate", "encoding", "databits", "stopbits", "parity",
                              "time_format", "save_mode", "output_path", "auto_scroll",
                              "file_format", "show_welcome"}));
        const QJsonObject written = written_object(config_path(f));
        QCOMPARE(written.value("baud_rate").toString(), QStringLiteral("19200"));
        QCOMPARE(written.value("time_format").toString(), FIRST_TIME_LABEL);
        QVERIFY(!written.contains("extra"));
    }

    void failed_load_writes_a_complete_file_at_close()
    {
        AppFixture f;
        // Replaces the fixture's file after its own application has loaded, so NextStart alone
        // meets the broken one.
        QVERIFY(write_all(config_path(f), "\xEF\xBB\xBF{\"show_welcome\": false}"));
        NextStart s(f);
        QVERIFY(close_and_wait(s.root));
        const QJsonObject written = written_object(config_path(f));
        QCOMPARE(written.size(), 12);
        // The file's text says false, but nothing is taken from a load that failed. True is
        // written, so the start after this one shows the welcome window again.
        QCOMPARE(written.value("show_welcome"), QJsonValue(true));
        QCOMPARE(written.value("baud_rate").toString(), QStringLiteral("9600"));
    }

    void non_ascii_path_round_trips()
    {
        const QString path = QStringLiteral("/home/m\u00fcller/\u65e5\u672c/\U0001F600 \u00e9.csv");
        AppFixture f;
        f->ui().file_path_entry->setText(path);
        QVERIFY(close_and_wait(f.root()));
        const QByteArray bytes = read_all(config_path(f));
        QVERIFY(bytes.contains(
            "\"output_path\": \"/home/m\\u00fcller/\\u65e5\\u672c/\\ud83d\\ude00 \\u00e9.csv\""));
        // The cast matters where char is signed: a raw UTF-8 byte such as 0xC3 would be negative
        // there and pass the comparison.
        for (const char c : bytes)
            QVERIFY(static_cast<unsigned char>(c) < 0x80);
        // The fixture's window is gone by now, but the fixture itself must stay alive, since it
        // supplies the folder, prompts and clock for this start.
        NextStart s(f);
        QCOMPARE(s->output_filepath(), path);
        QCOMPARE(s->ui().file_path_entry->text(), path);
    }

    void welcome_flag_written_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("cleared_during_run");
        QTest::addColumn<bool>("written");
        QTest::newRow("false kept") << QByteArray("{\"show_welcome\": false}") << false << false;
        QTest::newRow("true kept") << QByteArray("{\"show_welcome\": true}") << false << true;
        // The default is stored explicitly at the first save, so the key is present from then on.
        QTest::newRow("missing writes true") << QByteArray("{\"port\": \"\"}") << false << true;
        QTest::newRow("not a boolean writes true")
            << QByteArray("{\"show_welcome\": \"no\"}") << false << true;
        QTest::newRow("cleared by the welcome window")
            << QByteArray("{\"show_welcome\": true}") << true << false;
    }
    void welcome_flag_written()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, cleared_during_run);
        QFETCH(bool, written);
        AppFixture::Options options;
        options.config_json = stored;
        AppFixture f(options);
        // Changes the loaded data while the file still says true. The save has to write the value
        // held in memory, not carry over the one on disk.
        if (cleared_during_run)
            AppTestAccess::config_data(f.app())[QStringLiteral("show_welcome")] = false;
        f->_save_config();
        QCOMPARE(written_object(config_path(f)).value("show_welcome"), QJsonValue(written));
        // The data in memory must agree with the file after a save: a missing or mistyped flag
        // becomes a real true here too.
        QCOMPARE(f->config_data().value("show_welcome"), QJsonValue(written));
        // ...and at every later close
        f->_save_config();
        QCOMPARE(written_object(config_path(f)).value("show_welcome"), QJsonValue(written));
    }

    void failed_write_keeps_the_old_file()
    {
        AppFixture f;
        f->ui().baud_rate_combo->show_text(QStringLiteral("57600"));
        {
            // A complete settings file is far longer than 10 bytes, so the write breaks off part
            // way. The inner block ends the limit before the checks run.
            const FileSizeLimit limit(10); // the disk fills up after 10 bytes
            f->_save_config();
        }
        // The old bytes must survive whole, so a save can't truncate config.json before the new
        // content is completely written.
        QCOMPARE(read_all(config_path(f)), FIXTURE_CONFIG);
        // No partly written file may stay behind in the folder either.
        QCOMPARE(settings_files(f), QStringList{"config.json"});
        QCOMPARE(f.printed.size(), 1);
        // The prefix has 44 characters, so at least two more must follow as the reason.
        QVERIFY2(f.printed[0].startsWith("Warning: Could not save config file. Error: ") &&
                     f.printed[0].size() > 45,
                 qPrintable(f.printed[0]));
    }

    void unreadable_file_is_moved_aside_before_the_close_writes_data()
    {
        QTest::addColumn<bool>("file_exists");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("moved");
        QTest::newRow("trailing comma")
            << true << QByteArray("{\n    \"baud_rate\": \"19200\",\n}") << true;
        QTest::newRow("garbage") << true << QByteArray("\x01\xFFnot settings at all") << true;
        QTest::newRow("too deep") << true << QByteArray(2000, '[') + QByteArray(2000, ']') << true;
        QTest::newRow("byte-order mark")
            << true << QByteArray("\xEF\xBB\xBF{\"baud_rate\": \"19200\"}") << true;
        QTest::newRow("cut short") << true << QByteArray("{\"port\": \"COM3\", \"baud") << true;
        // A file that loads is simply replaced by the save; setting a copy aside is reserved for
        // content that would otherwise be lost.
        QTest::newRow("good file") << true << QByteArray("{\"baud_rate\": \"19200\"}") << false;
        QTest::newRow("no file") << false << QByteArray() << false;
    }
    void unreadable_file_is_moved_aside_before_the_close_writes()
    {
        QFETCH(bool, file_exists);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, moved);
        AppFixture f;
        QVERIFY(QFile::remove(config_path(f)));
        if (file_exists)
            QVERIFY(write_all(config_path(f), bytes));
        NextStart s(f);
        // The rows with a broken file have already printed a load error during construction.
        // Dropping it leaves just the lines of the save to compare.
        s.printed.clear();
        s->_save_config();

        // The stamp is predictable because the time comes from the fixture's clock and not from
        // the system's.
        const QString aside = QStringLiteral("config.json.bad-20250815-103000");
        QStringList expected_files{"config.json"};
        if (moved)
            expected_files.append(aside);
        QCOMPARE(settings_files(f), expected_files);
        if (moved) {
            // The file is set aside byte for byte, so the user can still repair the settings by
            // hand.
            QCOMPARE(read_all(f.settings_dir() + QLatin1Char('/') + aside), bytes);
            QCOMPARE(s.printed,
                     QStringList{QStringLiteral("Moved unreadable config.json aside to ") + aside});
        } else {
            QCOMPARE(s.printed, QStringList());
        }
        // The new file is complete and loads.
        QCOMPARE(written_object(config_path(f)).size(), qsizetype(12));
    }

    void second_close_in_the_same_second_keeps_both()
    {
        AppFixture f;
        // This makes the load at start fail. The text is replaced before the first save, so it
        // must not turn up in either file set aside.
        QVERIFY(write_all(config_path(f), "{,}"));
        {
            NextStart s(f);
            QVERIFY(write_all(config_path(f), "first broken"));
            s->_save_config();
            // The first save left a valid config.json, which is broken again here. That the second
            // save moves this one too shows that the file on disk is examined at each save, not
            // just at start.
            QVERIFY(write_all(config_path(f), "second broken"));
            s->_save_config();
            // The clock hasn't moved, so both saves arrive at the same name. The later one gets
            // "-2" instead of overwriting the earlier file.
            QCOMPARE(s.printed.last(), QStringLiteral("Moved unreadable config.json aside to "
                                                      "config.json.bad-20250815-103000-2"));
        }
        const QString bad = f.settings_dir() + QStringLiteral("/config.json.bad-20250815-103000");
        QCOMPARE(read_all(bad), QByteArray("first broken"));
        QCOMPARE(read_all(bad + QStringLiteral("-2")), QByteArray("second broken"));
    }

    void failed_write_still_closes_the_window()
    {
        AppFixture f;
        QVERIFY(QDir(f.settings_dir()).removeRecursively());
        // With a plain file under the folder's name, neither the folder nor config.json can be
        // created, so the save at close is bound to fail.
        QVERIFY(write_all(f.settings_dir(), "a file where the settings folder belongs"));
        // A failed save is reported but must not hold the window open; otherwise the program
        // couldn't be quit while its folder is unusable.
        QVERIFY(close_and_wait(f.root()));
        QCOMPARE(f.printed.size(), 1);
        QVERIFY(f.printed[0].startsWith("Warning: Could not save config file. Error: "));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp;
// without it the class's meta-object code is missing at link time.
QTEST_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
