/*
 * Checks the settings from text to disk: the exact bytes written, the reading back of those bytes,
 * and the loading and saving of the file that holds them. Most tests write a StoredSettings to
 * JSON or parse bytes into an object, then turn that object into settings with a set of defaults
 * for what it lacks. Parsing and file errors come back as values, so the tests look at the
 * optional object, the outcome or the error text. The file tests work in temporary folders that
 * are removed when the test ends.
 */
#include "core/settings/settings_file.h"
#include "core/settings/settings_json.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include "support/file_size_limit.h"

namespace {

// Both flags are false here while their defaults are true, so a flag that is lost on the way
// cannot pass unnoticed.
StoredSettings known_settings()
{
    StoredSettings s;
    s.port = QStringLiteral("/dev/ttyUSB0");
    s.baud_rate = QStringLiteral("115200");
    s.encoding = QStringLiteral("utf-8");
    s.databits = QStringLiteral("7");
    s.stopbits = QStringLiteral("1.5");
    s.parity = QStringLiteral("Even");
    s.time_format = QStringLiteral("HH:MM:SS.ms (Time Only) (e.g., 23:59:59.999)");
    s.save_mode = QStringLiteral("Append");
    s.output_path = QStringLiteral("C:\\Logs/M\u00fcller \"A\".csv");
    s.auto_scroll = false;
    s.file_format = QStringLiteral("TXT");
    s.show_welcome = false;
    return s;
}

} // namespace

class TestSettingsJson : public QObject
{
    Q_OBJECT
private slots:
    // The comparison is byte for byte, so the order of the members, the indent of four spaces and
    // the missing line end after the closing brace are all part of the format.
    void writes_the_exact_layout_data()
    {
        QTest::addColumn<QByteArray>("line_end");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("LF") << QByteArray("\n")
                            << QByteArray("{\n"
                                          "    \"port\": \"/dev/ttyUSB0\",\n"
                                          "    \"baud_rate\": \"115200\",\n"
                                          "    \"encoding\": \"utf-8\",\n"
                                          "    \"databits\": \"7\",\n"
                                          "    \"stopbits\": \"1.5\",\n"
                                          "    \"parity\": \"Even\",\n"
                                          "    \"time_format\": \"HH:MM:SS.ms (Time Only) (e.g., "
                                          "23:59:59.999)\",\n"
                                          "    \"save_mode\": \"Append\",\n"
                                          "    \"output_path\": \"C:\\\\Logs/M\\u00fcller "
                                          "\\\"A\\\".csv\",\n"
                                          "    \"auto_scroll\": false,\n"
                                          "    \"file_format\": \"TXT\",\n"
                                          "    \"show_welcome\": false\n"
                                          "}");
        // Only the line ends differ from the row above; nothing is added after the last brace here
        // either.
        QTest::newRow("CR LF") << QByteArray("\r\n")
                               << QByteArray(
                                      "{\r\n"
                                      "    \"port\": \"/dev/ttyUSB0\",\r\n"
                                      "    \"baud_rate\": \"115200\",\r\n"
                                      "    \"encoding\": \"utf-8\",\r\n"
                                      "    \"databits\": \"7\",\r\n"
                                      "    \"stopbits\": \"1.5\",\r\n"
                                      "    \"parity\": \"Even\",\r\n"
                                      "    \"time_format\": \"HH:MM:SS.ms (Time Only) (e.g., "
                                      "23:59:59.999)\",\r\n"
                                      "    \"save_mode\": \"Append\",\r\n"
                                      "    \"output_path\": \"C:\\\\Logs/M\\u00fcller "
                                      "\\\"A\\\".csv\",\r\n"
                                      "    \"auto_scroll\": false,\r\n"
                                      "    \"file_format\": \"TXT\",\r\n"
                                      "    \"show_welcome\": false\r\n"
                                      "}");
    }
    void writes_the_exact_layout()
    {
        QFETCH(QByteArray, line_end);
        QFETCH(QByteArray, expected);
        QCOMPARE(write_settings_json(known_settings(), line_end), expected);
    }

    // Each searched text includes the line feed before it and what follows the value, so a match
    // covers the whole line. Not every text starts empty: baud_rate defaults to 9600, as the rows
    // for wrong types show.
    void defaults_write_true_flags_and_empty_texts()
    {
        const QByteArray out = write_settings_json(StoredSettings{}, "\n");
        QVERIFY(out.contains("\n    \"port\": \"\",\n"));
        QVERIFY(out.contains("\n    \"auto_scroll\": true,\n"));
        QVERIFY(out.endsWith("\n    \"show_welcome\": true\n}"));
    }

    void platform_line_ends()
    {
#ifdef Q_OS_WIN
        QCOMPARE(platform_line_end(), QByteArray("\r\n"));
#else
        QCOMPARE(platform_line_end(), QByteArray("\n"));
#endif
    }

    void escapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("quote and backslash")
            << QStringLiteral("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("slash unchanged") << QStringLiteral("/x/y") << QByteArray("\"/x/y\"");
        QTest::newRow("short escapes")
            << QStringLiteral("\t\n\r\b\f") << QByteArray("\"\\t\\n\\r\\b\\f\"");
        // Control characters without a short escape take four hex digits. The zero character comes
        // first to show that it does not end the text early.
        QTest::newRow("other control characters") << QString(QChar(0)) + QChar(0x01) + QChar(0x1F)
                                                  << QByteArray("\"\\u0000\\u0001\\u001f\"");
        QTest::newRow("space and tilde unchanged") << QStringLiteral(" ~") << QByteArray("\" ~\"");
        // 0x7F is ASCII and would pass the byte check in escapes(), so this row is what demands
        // its escape.
        QTest::newRow("delete") << QString(QChar(0x7F)) << QByteArray("\"\\u007f\"");
        // The second letter is given as 00DF in the source but must come out as 00df.
        QTest::newRow("latin-1 in lower-case hex")
            << QStringLiteral("\u00fc\u00DF") << QByteArray("\"\\u00fc\\u00df\"");
        QTest::newRow("beyond latin-1")
            << QStringLiteral("\u20AC\uABCD") << QByteArray("\"\\u20ac\\uabcd\"");
        // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give d83d and its lower ten,
        // 0x200, give de00.
        QTest::newRow("above U+FFFF as a surrogate pair")
            << QStringLiteral("\U0001F600") << QByteArray("\"\\ud83d\\ude00\"");
    }
    void escapes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        StoredSettings s;
        s.port = text;
        const QByteArray out = write_settings_json(s, "\n");
        QVERIFY2(out.contains("    \"port\": " + written + ",\n"), out.constData());
        // The cast matters where char is signed: a byte of 0x80 or more would be negative there
        // and pass the comparison.
        for (const char c : out)
            QVERIFY(static_cast<unsigned char>(c) < 0x80);
        // Reading the text back shows that the escapes are not only spelled as expected but also
        // stand for the same characters.
        QCOMPARE(settings_from_object(*parse_settings_json(out).object, {}).port, text);
    }

    void round_trips_every_member()
    {
        StoredSettings s = known_settings();
        s.port = QStringLiteral("\U0001F600 \x01\x7f\u00e9");
        // This is not the save mode used elsewhere in these tests; it must come back unchanged,
        // because reading does not replace a text it does not know.
        s.save_mode = QStringLiteral("Sometimes");
        const SettingsParse parsed = parse_settings_json(write_settings_json(s));
        // The object is checked first because the lines below dereference it; on failure the
        // parser's own error is printed.
        QVERIFY2(parsed.object, qPrintable(parsed.error));
        // One member for each of the twelve fields, so a new field changes this number as well as
        // the exact layouts above.
        QCOMPARE(parsed.object->size(), 12);
        QVERIFY(settings_from_object(*parsed.object, {}) == s);
        // The object built directly from the settings must equal the parsed one, so both ways of
        // producing it use the same names and types.
        QVERIFY(settings_to_object(s) == *parsed.object);
    }

    void refuses_what_is_not_an_object_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("only white space") << QByteArray(" \n");
        // What follows the three leading bytes is a complete object, so it is the mark alone that
        // causes the refusal.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"port\": \"COM3\"}");
        QTest::newRow("garbage") << QByteArray("port=COM3");
        QTest::newRow("cut short") << QByteArray("{\"port\": \"COM3\"");
        // A complete object at the start is not enough; the rest of the input counts too.
        QTest::newRow("trailing garbage") << QByteArray("{\"port\": \"COM3\"} x");
        // From here on the rows are well-formed JSON whose top level is not an object, and they
        // too must give an error text.
        QTest::newRow("array") << QByteArray("[1, 2]");
        QTest::newRow("number") << QByteArray("42");
        QTest::newRow("string") << QByteArray("\"COM3\"");
        QTest::newRow("null") << QByteArray("null");
    }
    void refuses_what_is_not_an_object()
    {
        QFETCH(QByteArray, bytes);
        const SettingsParse parsed = parse_settings_json(bytes);
        QVERIFY(!parsed.object);
        QVERIFY(!parsed.error.isEmpty());
    }

    // A wrong type spoils only its own member: the parse succeeds and that member takes its
    // default, here 9600 for the text and true for the flags.
    void members_of_the_wrong_type_count_as_missing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("baud_rate");
        QTest::addColumn<bool>("auto_scroll");
        QTest::addColumn<bool>("show_welcome");
        QTest::newRow("number for a text")
            << QByteArray("{\"baud_rate\": 19200}") << "9600" << true << true;
        QTest::newRow("null for a text")
            << QByteArray("{\"baud_rate\": null}") << "9600" << true << true;
        QTest::newRow("text for a flag")
            << QByteArray("{\"auto_scroll\": \"no\", \"show_welcome\": \"no\"}") << "9600" << true
            << true;
        // Zero is not converted to false; if it were, both flags would come out false.
        QTest::newRow("number for a flag")
            << QByteArray("{\"auto_scroll\": 0, \"show_welcome\": 0}") << "9600" << true << true;
        // These values all differ from the defaults, which proves that proper members are really
        // read.
        QTest::newRow("proper types kept")
            << QByteArray(
                   "{\"baud_rate\": \"250000\", \"auto_scroll\": false, \"show_welcome\": false}")
            << "250000" << false << false;
    }
    void members_of_the_wrong_type_count_as_missing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, baud_rate);
        QFETCH(bool, auto_scroll);
        QFETCH(bool, show_welcome);
        const SettingsParse parsed = parse_settings_json(bytes);
        QVERIFY(parsed.object);
        const StoredSettings s = settings_from_object(*parsed.object, StoredSettings{});
        QCOMPARE(s.baud_rate, baud_rate);
        QCOMPARE(s.auto_scroll, auto_scroll);
        QCOMPARE(s.show_welcome, show_welcome);
    }

    // The defaults come from the caller, so time_format must be the label set here and not that of
    // a fresh StoredSettings. The unknown member is ignored, and "even" keeps its lower case.
    void missing_members_take_the_given_defaults()
    {
        StoredSettings defaults;
        defaults.time_format = QStringLiteral("first label");
        const SettingsParse parsed = parse_settings_json("{\"parity\": \"even\", \"extra\": [1]}");
        const StoredSettings s = settings_from_object(*parsed.object, defaults);
        StoredSettings expected = defaults;
        expected.parity = QStringLiteral("even");
        QVERIFY(s == expected);
    }

    void settings_file_load()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config.json"));
        // Nothing has been written yet, and an absent file must be told apart from one that cannot
        // be used.
        QCOMPARE(load_settings_file(path).outcome, SettingsFileLoad::Outcome::Missing);

        QVERIFY(write_all(path, "{\"port\": \"COM3\"}"));
        SettingsFileLoad load = load_settings_file(path);
        QCOMPARE(load.outcome, SettingsFileLoad::Outcome::Loaded);
        QCOMPARE(load.object.value(QStringLiteral("port")).toString(), QStringLiteral("COM3"));

        // An empty file does exist, so it counts as failed and not as missing.
        QVERIFY(write_all(path, ""));
        load = load_settings_file(path);
        QCOMPARE(load.outcome, SettingsFileLoad::Outcome::Failed);
        QVERIFY(!load.error.isEmpty());

        // A folder under the file's name exists but cannot be read as a file, which is also a
        // failure with an error text.
        const QString folder = dir.filePath(QStringLiteral("folder.json"));
        QVERIFY(QDir().mkpath(folder));
        load = load_settings_file(folder);
        QCOMPARE(load.outcome, SettingsFileLoad::Outcome::Failed);
        QVERIFY(!load.error.isEmpty());
    }

    void settings_file_save_replaces_the_whole_file()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config.json"));
        // The old content is much longer than the new, so a save that only wrote over its
        // beginning would leave a tail of x behind.
        QVERIFY(write_all(path, QByteArray(4000, 'x')));
        const QByteArray bytes = write_settings_json(known_settings());
        QCOMPARE(save_settings_file(path, bytes), std::nullopt);
        QCOMPARE(read_all(path), bytes);
        // The folder must hold the settings file alone, with no helper file left over from the
        // save.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"config.json"});
    }

    void failed_save_leaves_the_old_file_intact()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config.json"));
        const QByteArray old_bytes = "{\n    \"port\": \"COM7\"\n}";
        QVERIFY(write_all(path, old_bytes));
        // Declared outside the block so that the result outlives the limit, which ends before the
        // old file is read back.
        std::optional<QString> error;
        {
            // The settings text is far longer than 8 bytes, so the write cannot complete while the
            // limit is in force.
            const FileSizeLimit limit(8);
            error = save_settings_file(path, write_settings_json(known_settings()));
        }
        QVERIFY(error);
        QVERIFY(!error->isEmpty());
        QCOMPARE(read_all(path), old_bytes);
        // A failed save must not leave a partly written file beside the old one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"config.json"});
    }

    void save_into_a_folder_that_is_a_file_fails()
    {
        QTemporaryDir dir;
        QVERIFY(write_all(dir.filePath(QStringLiteral("blocker")), "not a folder"));
        // The parent in this path is a regular file, so nothing can be created below it, and the
        // save must report that in its result.
        const auto error = save_settings_file(dir.filePath(QStringLiteral("blocker/config.json")),
                                              write_settings_json(known_settings()));
        QVERIFY(error);
        QVERIFY(!error->isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSettingsJson)
#include "test_settings_json.moc"
