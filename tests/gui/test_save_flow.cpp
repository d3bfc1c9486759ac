/*
 * Drives the save side of the window through its controls and checks the result in three places:
 * the bytes on disk, the boxes recorded by the prompts, and the unsaved flag. The tests go from
 * the inside out: first the two writers called directly with a path, then Save Data, which adds
 * the tab, dialog and path decisions in front of them, then Browse alone, and last the handler
 * that rewrites the path when a format is chosen. Save dialogs are answered from a queue filled
 * beforehand, and an empty queue acts as Cancel. The byte constants at the top are the exact
 * expected contents for the two records and two console entries that fill_caches puts in, so the
 * constants and that helper must change together.
 */
#include "gui/widgets/choice_box.h"
#include "support/app_fixture.h"
#include "support/cache_contents.h"
#include "support/file_bytes.h"
#include "support/form.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTest>

#include <unistd.h>

namespace {

// The UTF-8 byte order mark. The tests expect it in front of a table that starts a file, CSV and
// TXT alike, but not in front of rows appended to existing content, nor in the log.
const QByteArray BOM("\xEF\xBB\xBF");
// Each timestamp is a formula cell, ="2025-08-15 10:30:00.123", which spreadsheets show as text
// instead of reformatting it as a date. CSV quoting wraps the cell in quotes and doubles the inner
// ones, hence the run of three at the end. The value keeps its trailing zero (12.50), and a record
// without a unit still ends in a comma, so every row has three fields.
const QByteArray CSV_TABLE("Timestamp,Value,Unit\r\n"
                           "\"=\"\"2025-08-15 10:30:00.123\"\"\",12.50,g\r\n"
                           "\"=\"\"2025-08-15 10:30:01.456\"\"\",-3,\r\n");
// The same rows without the header: what Append adds to a file that already has content.
const QByteArray CSV_ROWS("\"=\"\"2025-08-15 10:30:00.123\"\"\",12.50,g\r\n"
                          "\"=\"\"2025-08-15 10:30:01.456\"\"\",-3,\r\n");
// Tab-separated columns that are also padded: the timestamp to 28 characters, the value
// right-aligned in 15, the unit not at all. For "12.50" that means ten spaces in front. Lines end
// in a bare line feed here, unlike the CSV table.
const QByteArray TXT_TABLE("Timestamp                   \tValue          \tUnit\n"
                           "----------------------------\t---------------\t----\n"
                           "2025-08-15 10:30:00.123     \t          12.50\tg\n"
                           "2025-08-15 10:30:01.456     \t             -3\t\n");
#ifdef Q_OS_WIN
// On Windows each line feed becomes CR LF, including the one inside the second entry, while the
// lone carriage return after "a" stays as it is.
const QByteArray LOG_BYTES("[10:30:00.123] RAW \xE2\x86\x92 +  12.50 g\r\n"
                           "[10:30:01.456] RAW \xE2\x86\x92 a\rb\r\nc\r\n");
#else
// Elsewhere the log is the cached text encoded as UTF-8, byte for byte.
const QByteArray LOG_BYTES("[10:30:00.123] RAW \xE2\x86\x92 +  12.50 g\n"
                           "[10:30:01.456] RAW \xE2\x86\x92 a\rb\nc\n");
#endif

// Measurements and console lines as the line handler would have left them.
void fill_caches(AppFixture &f)
{
    // The second record has a negative value and no unit, so both tables are checked with an empty
    // last column.
    AppTestAccess::data_cache(f.app()) = records_of(
        {{"2025-08-15 10:30:00.123", "12.50", "g"}, {"2025-08-15 10:30:01.456", "-3", ""}});
    // Entries carry their own final newline. The second also holds a carriage return and a newline
    // in the middle, so two entries make three lines in the file.
    AppTestAccess::debug_log_cache(f.app()) =
        entries_of({QString::fromUtf8("[10:30:00.123] RAW \xE2\x86\x92 +  12.50 g\n"),
                    QString::fromUtf8("[10:30:01.456] RAW \xE2\x86\x92 a\rb\nc\n")});
    // Starts every filled test as unsaved; without it, the checks that a failed save or a log save
    // leaves the flag set would prove nothing.
    AppTestAccess::set_dirty(f.app(), true);
}

// Creates or truncates the file and writes without text translation, so the bytes land unchanged.
// The QFile closes at the end of the scope, which flushes them before the code under test opens
// the path. A failed check marks the test as failed but returns only from this helper; the caller
// runs on.
void write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A tab widget with no tabs has no current tab: the one way to make it undeterminable.
void lose_active_tab(AppFixture &f)
{
    // clear() would otherwise emit currentChanged(-1), and the window would react before the test
    // starts. Blocked, the missing tab is first noticed by the call under test.
    const QSignalBlocker blocker(f->ui().notebook);
    f->ui().notebook->clear();
    QCOMPARE(f->ui().notebook->currentIndex(), -1);
}

} // namespace

// Qt Test runs a slot once for each row added by the slot of the same name ending in _data. Each
// run builds its own AppFixture, so no cache, path or recorded prompt carries over from one row to
// the next.
class TestSaveFlow : public QObject
{
    Q_OBJECT
private slots:
    // ---- writers ----

    void measurement_save_reports_and_marks_saved()
    {
        // Calls the writer directly, so neither the tab nor the dialog plays a part, and the file
        // does not exist beforehand.
        AppFixture f;
        fill_caches(f);
        const QString path = f.home() + QStringLiteral("/run1.csv");
        f->_save_parsed_data(path);
        QCOMPARE(read_all(path), BOM + CSV_TABLE);
        QCOMPARE(f.prompts->shown.size(), 1);
        QCOMPARE(f.prompts->shown[0].kind, QStringLiteral("info"));
        QCOMPARE(f.prompts->shown[0].title, QStringLiteral("Success"));
        QCOMPARE(f.prompts->shown[0].text,
                 QStringLiteral("Successfully saved 2 parsed records to\n") + path);
        QVERIFY(!f->is_dirty());
        // Saving does not use up the records: they stay cached and can be saved again.
        QCOMPARE(f->data_cache().size(), size_t(2));
    }

    // The writer reads the Save Mode box's shown text and the File Format value at the moment
    // it runs.
    void mode_and_format_come_from_the_controls_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("after");
        // Overwrite drops the "old" line and starts the file afresh, so the mark and the header
        // are written again.
        QTest::newRow("overwrite TXT") << "Overwrite"
                                       << "TXT" << BOM + TXT_TABLE;
        // The target already has content, so only the rows follow it: no mark and no second header
        // in the middle of the file.
        QTest::newRow("append CSV") << "Append"
                                    << "CSV" << QByteArray("old\n") + CSV_ROWS;
        // A mode that is neither of the known words takes the path that keeps existing content.
        QTest::newRow("odd mode from the settings appends")
            << "Sometimes"
            << "CSV" << QByteArray("old\n") + CSV_ROWS;
    }
    void mode_and_format_come_from_the_controls()
    {
        QFETCH(QString, mode);
        QFETCH(QString, format);
        QFETCH(QByteArray, after);
        AppFixture f;
        fill_caches(f);
        // The neutral extension shows that the table's form comes from the File Format box and not
        // from the file name.
        const QString path = f.home() + QStringLiteral("/run1.dat");
        write_file(path, "old\n");
        f->ui().save_mode_combo->show_text(mode);
        choose(f->ui().file_format_combo, format);
        f->_save_parsed_data(path);
        QCOMPARE(read_all(path), after);
        QCOMPARE(f.prompts->titles(), QStringList{"Success"});
        QVERIFY(!f->is_dirty());
    }

    // A format no table exists for must not empty the file and then report success.
    void unknown_format_leaves_the_file_alone_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("existing file in overwrite mode") << true;
        QTest::newRow("no file yet") << false;
    }
    void unknown_format_leaves_the_file_alone()
    {
        QFETCH(bool, exists);
        AppFixture f;
        fill_caches(f);
        const QString path = f.home() + QStringLiteral("/precious.csv");
        if (exists)
            write_file(path, "precious\n");
        // Overwrite is the mode in which opening the file would already empty it, so the format
        // has to be refused before the file is opened.
        f->ui().save_mode_combo->show_text(QStringLiteral("Overwrite"));
        choose(f->ui().file_format_combo, QStringLiteral("XLS"));
        f->_save_parsed_data(path);
        // Covers both rows: an existing file is still there, and a missing one has not been
        // created empty.
        QCOMPARE(QFile::exists(path), exists);
        if (exists)
            QCOMPARE(read_all(path), QByteArray("precious\n"));
        QCOMPARE(f.prompts->shown.size(), 1);
        QCOMPARE(f.prompts->shown[0].kind, QStringLiteral("error"));
        QCOMPARE(f.prompts->shown[0].title, QStringLiteral("File Error"));
        QCOMPARE(f.prompts->shown[0].text,
                 QStringLiteral(
                     "Could not save file:\nUnknown file format \"XLS\"; choose CSV or TXT."));
        // Nothing was stored, so the measurements must still count as unsaved.
        QVERIFY(f->is_dirty());
    }

    void log_save_leaves_measurements_unsaved()
    {
        AppFixture f;
        fill_caches(f);
        const QString path = f.home() + QStringLiteral("/run1.log");
        // Old content that must be gone afterwards; the Save Mode box is left as it starts.
        write_file(path, "old\n");
        f->_save_debug_log(path);
        QCOMPARE(read_all(path), LOG_BYTES);
        QCOMPARE(f.prompts->shown.size(), 1);
        QCOMPARE(f.prompts->shown[0].kind, QStringLiteral("info"));
        QCOMPARE(f.prompts->shown[0].title, QStringLiteral("Success"));
        QCOMPARE(f.prompts->shown[0].text,
                 QStringLiteral("Successfully saved debug log to\n") + path);
        // The flag speaks for the measurements only. If a log save cleared it, the measurements
        // could be lost without a question.
        QVERIFY(f->is_dirty());
        QCOMPARE(f->debug_log_cache().size(), 2);
    }

    void failures_keep_is_dirty_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("log");
        QTest::addColumn<QString>("error");
        // /proc/version is read-only. An ordinary user is turned away when opening it, while root
        // gets past the permission bits and fails at the write itself, so the expected message
        // depends on who runs the test.
        const char *refused = geteuid() == 0 ? "Input/output error" : "Permission denied";
        // Both writers go through the same rows, so they must report each failure in the same
        // words.
        for (const bool log : {false, true}) {
            const char *writer = log ? "log: " : "measurements: ";
            // Root ignores folder permissions, so this row only runs for other users.
            QTest::addRow("%sread-only folder", writer)
                << "{home}/read-only/out.csv" << log << "Permission denied";
            QTest::addRow("%spath is a folder", writer) << "{home}" << log << "Is a directory";
            QTest::addRow("%sparent is a file", writer)
                << "{home}/file/out.csv" << log << "Not a directory";
            QTest::addRow("%smissing folder", writer)
                << "{home}/missing/out.csv" << log << "No such file or directory";
            // /dev/full opens normally and refuses the data only when it is really written. A
            // writer that checked just the opening, and not the write and flush, would report
            // success here.
            QTest::addRow("%sdisk full", writer) << "/dev/full" << log << "No space left on device";
            QTest::addRow("%swrite refused", writer) << "/proc/version" << log << refused;
        }
    }
    void failures_keep_is_dirty()
    {
        QFETCH(QString, path);
        QFETCH(bool, log);
        QFETCH(QString, error);
        if (path.contains(QStringLiteral("read-only")) && geteuid() == 0)
            QSKIP("root may write into a read-only folder");
        AppFixture f;
        fill_caches(f);
        // An ordinary file where the "parent is a file" row expects a folder.
        write_file(f.home() + QStringLiteral("/file"), "x");
        QVERIFY(QDir(f.home()).mkdir(QStringLiteral("read-only")));
        // Read and execute without write: the folder can be entered, but no file can be created in
        // it.
        QVERIFY(QFile::setPermissions(f.home() + QStringLiteral("/read-only"),
                                      QFile::ReadOwner | QFile::ExeOwner));
        // The rows are made before this run's fixture exists, so they carry a placeholder for its
        // home folder. Paths without it, such as /dev/full, pass through unchanged.
        path.replace(QStringLiteral("{home}"), f.home());
        if (log)
            f->_save_debug_log(path);
        else
            f->_save_parsed_data(path);
        QCOMPARE(f.prompts->shown.size(), 1);
        QCOMPARE(f.prompts->shown[0].kind, QStringLiteral("error"));
        QCOMPARE(f.prompts->shown[0].title, QStringLiteral("File Error"));
        // The system's own wording follows the fixed first line, so the user learns the actual
        // cause.
        QCOMPARE(f.prompts->shown[0].text, QStringLiteral("Could not save file:\n") + error);
        QVERIFY(f->is_dirty());
        // Both caches survive a failed save, so the user can try again with another path.
        QCOMPARE(f->data_cache().size(), size_t(2));
        QCOMPARE(f->debug_log_cache().size(), 2);
    }

    // ---- Save Data ----

    void undetermined_tab_shows_error_and_no_dialog()
    {
        AppFixture f;
        fill_caches(f);
        // With data and a usable path in place, the missing tab is the only thing left that can
        // stop the save.
        f->ui().file_path_entry->setText(f.home() + QStringLiteral("/run1.csv"));
        lose_active_tab(f);
        f->save_data_to_file();
        QCOMPARE(f.prompts->shown.size(), 1);
        QCOMPARE(f.prompts->shown[0].kind, QStringLiteral("error"));
        QCOMPARE(f.prompts->shown[0].title, QStringLiteral("Error"));
        QCOMPARE(f.prompts->shown[0].text, QStringLiteral("Could not determine active tab."));
        // The tab is checked before the dialog, so the user is not asked for a file that could not
        // be written.
        QVERIFY(f.prompts->save_requests.isEmpty());
        QVERIFY(!QFile::exists(f.home() + QStringLiteral("/run1.csv")));
        QVERIFY(f->is_dirty());
    }

    // The path test comes before the data test: with no path, nothing is said at all.
    void cancelled_dialog_with_empty_path_does_nothing_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("filled");
        QTest::newRow("data tab with data") << 0 << true;
        QTest::newRow("console tab with lines") << 1 << true;
        QTest::newRow("data tab, nothing to save") << 0 << false;
        QTest::newRow("console tab, nothing to save") << 1 << false;
    }
    void cancelled_dialog_with_empty_path_does_nothing()
    {
        QFETCH(int, tab);
        QFETCH(bool, filled);
        AppFixture f;
        if (filled)
            fill_caches(f);
        f->ui().notebook->setCurrentIndex(tab);
        f->save_data_to_file();
        // The dialog does open, even with nothing to save; what ends the save is the path still
        // being empty after it.
        QCOMPARE(f.prompts->save_requests.size(), 1);
        QVERIFY(f.prompts->shown.isEmpty());
        QCOMPARE(f->output_filepath(), QString());
        // fill_caches sets the flag and an unfilled fixture starts without it, so the flag is
        // expected to equal the row's "filled" value.
        QCOMPARE(f->is_dirty(), filled);
    }

    // A cancelled dialog keeps the path already shown and saves the active tab's data there,
    // whatever the extension says, unless it names the other tab's kind of file.
    void cancelled_dialog_saves_to_the_shown_path_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("message");
        // The flag expected after the save: cleared by a table, still set after a log.
        QTest::addColumn<bool>("dirty");
        QTest::newRow("data tab") << 0 << "run1.csv" << BOM + CSV_TABLE
                                  << "Successfully saved 2 parsed records to\n"
                                  << false;
        // .dat belongs to neither tab, so it does not stop the save, and the format box still
        // decides that the content is CSV.
        QTest::newRow("data tab, CSV table into a .dat")
            << 0 << "run1.dat" << BOM + CSV_TABLE << "Successfully saved 2 parsed records to\n"
            << false;
        QTest::newRow("console tab")
            << 1 << "run1.log" << LOG_BYTES << "Successfully saved debug log to\n"
            << true;
        QTest::newRow("console tab, no extension")
            << 1 << "run1" << LOG_BYTES << "Successfully saved debug log to\n"
            << true;
    }
    void cancelled_dialog_saves_to_the_shown_path()
    {
        QFETCH(int, tab);
        QFETCH(QString, name);
        QFETCH(QByteArray, after);
        QFETCH(QString, message);
        QFETCH(bool, dirty);
        AppFixture f;
        fill_caches(f);
        const QString path = f.home() + QLatin1Char('/') + name;
        f->ui().file_path_entry->setText(path);
        f->ui().notebook->setCurrentIndex(tab);
        f->save_data_to_file();
        QCOMPARE(f.prompts->save_requests.size(), 1);
        QCOMPARE(f->ui().file_path_entry->text(), path);
        QCOMPARE(read_all(path), after);
        QCOMPARE(f.prompts->titles(), QStringList{"Success"});
        QCOMPARE(f.prompts->shown[0].text, message + path);
        QCOMPARE(f->is_dirty(), dirty);
    }

    // After Cancel, the path shown may still name the other tab's file: the log must not land on
    // the measurements' table, nor the table on the log. Nothing is written and nothing is said.
    void cancelled_dialog_leaves_the_other_tabs_file_alone_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mode");
        QTest::newRow("console tab, CSV shown") << 1 << "run1.csv"
                                                << "Overwrite";
        // The upper-case extension must be recognised too. The format box still stands at CSV, so
        // .txt counts as a table file whatever format is chosen.
        QTest::newRow("console tab, TXT shown, Append") << 1 << "run1.TXT"
                                                        << "Append";
        QTest::newRow("data tab, log shown") << 0 << "run1.log"
                                             << "Overwrite";
        // Append would not destroy the log, but it would mix table rows into it, so it is held
        // back as well.
        QTest::newRow("data tab, log shown, Append") << 0 << "run1.log"
                                                     << "Append";
    }
    void cancelled_dialog_leaves_the_other_tabs_file_alone()
    {
        QFETCH(int, tab);
        QFETCH(QString, name);
        QFETCH(QString, mode);
        AppFixture f;
        fill_caches(f);
        const QString path = f.home() + QLatin1Char('/') + name;
        write_file(path, "the other tab's file\n");
        f->ui().file_path_entry->setText(path);
        f->ui().save_mode_combo->show_text(mode);
        f->ui().notebook->setCurrentIndex(tab);
        f->save_data_to_file();
        // The dialog was offered and cancelled; the refusal comes only after that.
        QCOMPARE(f.prompts->save_requests.size(), 1);
        QVERIFY(f.prompts->shown.isEmpty());
        QCOMPARE(read_all(path), QByteArray("the other tab's file\n"));
        QCOMPARE(f->output_filepath(), path);
        QVERIFY(f->is_dirty());
    }

    // A file the user picked in the dialog is their choice, whatever its extension.
    void chosen_file_of_the_other_kind_is_written()
    {
        // The same pairing, console tab and .csv, is refused when the path is merely left over
        // from before a cancelled dialog. Here the queued answer makes it an explicit choice.
        AppFixture f;
        fill_caches(f);
        const QString chosen = f.home() + QStringLiteral("/console.csv");
        f.prompts->save_file_answers.push_back(chosen);
        f->ui().notebook->setCurrentIndex(1);
        f->save_data_to_file();
        QCOMPARE(read_all(chosen), LOG_BYTES);
        QCOMPARE(f.prompts->titles(), QStringList{"Success"});
    }

    // The platform dialog has already asked about replacing the file; Append still appends.
    void chosen_path_replaces_the_entry_and_is_written()
    {
        AppFixture f;
        fill_caches(f);
        const QString old_path = f.home() + QStringLiteral("/old.csv");
        const QString chosen = f.home() + QStringLiteral("/chosen.csv");
        // The file already holds a complete table, so the final check shows the mark and header
        // once, followed by the two rows a second time.
        write_file(chosen, BOM + CSV_TABLE);
        f->ui().file_path_entry->setText(old_path);
        f->ui().save_mode_combo->show_text(QStringLiteral("Append"));
        f.prompts->save_file_answers.push_back(chosen);
        f->save_data_to_file();
        QCOMPARE(f->ui().file_path_entry->text(), chosen);
        QVERIFY(!QFile::exists(old_path));
        QCOMPARE(read_all(chosen), BOM + CSV_TABLE + CSV_ROWS);
        QCOMPARE(f.prompts->shown[0].text,
                 QStringLiteral("Successfully saved 2 parsed records to\n") + chosen);
        QVERIFY(!f->is_dirty());
    }

    // The data test comes after the dialog, so the chosen path stays in the entry.
    void nothing_to_save_warns_after_the_dialog_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("text");
        QTest::newRow("data tab") << 0 << "No parsed data to save.";
        QTest::newRow("console tab") << 1 << "No debug log data to save.";
    }
    // Each tab looks only at its own cache: data waiting on the other tab neither prevents the
    // warning nor gets written in its place.
    void nothing_to_save_warns_after_the_dialog()
    {
        QFETCH(int, tab);
        QFETCH(QString, text);
        AppFixture f;
        // Only the other tab's cache holds something.
        if (tab == 0)
            AppTestAccess::debug_log_cache(f.app()) =
                entries_of({QStringLiteral("[10:30:00.123] RAW \u2192 x\n")});
        else
            AppTestAccess::data_cache(f.app()) =
                records_of({{"2025-08-15 10:30:00.123", "1", "g"}});
        const QString path = f.home() + QStringLiteral("/run1.csv");
        f.prompts->save_file_answers.push_back(path);
        f->ui().notebook->setCurrentIndex(tab);
        f->save_data_to_file();
        QCOMPARE(f.prompts->save_requests.size(), 1);
        QCOMPARE(f->output_filepath(), path);
        QCOMPARE(f.prompts->shown.size(), 1);
        QCOMPARE(f.prompts->shown[0].kind, QStringLiteral("warning"));
        QCOMPARE(f.prompts->shown[0].title, QStringLiteral("Warning"));
        QCOMPARE(f.prompts->shown[0].text, text);
        // The warning comes before the file is opened, so no empty file is left at the chosen
        // path.
        QVERIFY(!QFile::exists(path));
    }

    // ---- Browse ----

    void dialog_request_data()
    {
        QTest::addColumn<int>("tab"); // -1: cannot be determined
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("filters");
        const QStringList csv{"CSV files (*.csv)", "All files (*.*)"};
        const QStringList txt{"Text files (*.txt)", "All files (*.*)"};
        const QStringList log{"Log files (*.log)", "All files (*.*)"};
        QTest::newRow("data tab, CSV") << 0 << "CSV"
                                       << "csv" << csv;
        QTest::newRow("data tab, TXT") << 0 << "TXT"
                                       << "txt" << txt;
        // The format is compared exactly: lower-case "csv" is not "CSV", and whatever is not "CSV"
        // gets the text filter.
        QTest::newRow("data tab, odd format offers text") << 0 << "csv"
                                                          << "txt" << txt;
        QTest::newRow("console tab ignores the format") << 1 << "CSV"
                                                        << "log" << log;
        QTest::newRow("console tab with TXT") << 1 << "TXT"
                                              << "log" << log;
        // Browse only picks a path, so it falls back to the data tab here, where Save Data stops
        // with an error.
        QTest::newRow("undetermined tab counts as data tab") << -1 << "CSV"
                                                             << "csv" << csv;
        QTest::newRow("undetermined tab, TXT") << -1 << "TXT"
                                               << "txt" << txt;
    }
    void dialog_request()
    {
        QFETCH(int, tab);
        QFETCH(QString, format);
        QFETCH(QString, suffix);
        QFETCH(QStringList, filters);
        AppFixture f;
        // The format is chosen before the path is set, because choosing it can rewrite the
        // extension of a path already in the entry.
        choose(f->ui().file_format_combo, format);
        if (tab < 0)
            lose_active_tab(f);
        else
            f->ui().notebook->setCurrentIndex(tab);
        f->ui().file_path_entry->setText(QStringLiteral("/keep/this.csv"));
        f->select_output_file();
        QCOMPARE(f.prompts->save_requests.size(), 1);
        const SaveDialogRequest &request = f.prompts->save_requests[0];
        // The name is built from the fixture's clock and has no extension; the suffix is handed to
        // the dialog separately.
        QCOMPARE(request.initial_name, QStringLiteral("Ardvane_Log_2025-08-15_10-30-00"));
        QCOMPARE(request.default_suffix, suffix);
        QCOMPARE(request.name_filters, filters);
        // No answer was queued, so the dialog counts as cancelled and the entry must keep its
        // text.
        QCOMPARE(f->ui().file_path_entry->text(), QStringLiteral("/keep/this.csv"));
        QVERIFY(f.prompts->shown.isEmpty());
    }

    void dialog_name_follows_the_clock()
    {
        AppFixture f;
        // The last moment of a second: the fraction is cut off, not rounded, or the name would
        // jump to the next day. The single-digit month and day also show the zero padding.
        f.now = {2026, 1, 2, 23, 59, 59, 999999};
        f.prompts->save_file_answers.push_back(QStringLiteral("/tmp/x.txt"));
        f->select_output_file();
        QCOMPARE(f.prompts->save_requests[0].initial_name,
                 QStringLiteral("Ardvane_Log_2026-01-02_23-59-59"));
        // The picked path is taken as it is, although the format box still says CSV.
        QCOMPARE(f->ui().file_path_entry->text(), QStringLiteral("/tmp/x.txt"));
    }

    // ---- format watcher ----

    void user_choice_rewrites_the_extension()
    {
        AppFixture f;
        f->ui().file_path_entry->setText(QStringLiteral("C:/data/run1.csv"));
        // Emitting the signal plays the user's pick; its index decides the extension, 1 for .txt
        // and 0 for .csv.
        emit f->ui().file_format_combo->activated(1); // TXT
        QCOMPARE(f->ui().file_path_entry->text(), QStringLiteral("C:/data/run1.txt"));
        emit f->ui().file_format_combo->activated(0); // CSV
        QCOMPARE(f->ui().file_path_entry->text(), QStringLiteral("C:/data/run1.csv"));
    }

    void choosing_the_shown_format_again_still_applies()
    {
        AppFixture f;
        // The precondition of this test: CSV is already shown, so picking it again changes nothing
        // in the box, and a handler that waited for a change would miss it.
        QCOMPARE(f->ui().file_format_combo->shown_text(), QStringLiteral("CSV"));
        f->ui().file_path_entry->setText(QStringLiteral("C:/data/run1.log"));
        // setText() does not emit textEdited, so the signal is sent by hand to make the path count
        // as typed by the user.
        emit f->ui().file_path_entry->textEdited(f->ui().file_path_entry->text());
        emit f->ui().file_format_combo->activated(0);
        QCOMPARE(f->ui().file_path_entry->text(), QStringLiteral("C:/data/run1.csv"));
    }

    void watcher_leaves_the_path_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("tab");
        // An empty entry must not turn into a bare ".txt".
        QTest::newRow("empty entry stays empty") << "" << 0;
        // On the console tab the path names a log, which the table format has no say in.
        QTest::newRow("console tab") << "C:/data/run1.log" << 1;
        QTest::newRow("undetermined tab") << "C:/data/run1.log" << -1;
    }
    void watcher_leaves_the_path()
    {
        QFETCH(QString, path);
        QFETCH(int, tab);
        AppFixture f;
        f->ui().file_path_entry->setText(path);
        // The tab has to be settled before the format is chosen, because the handler looks at it
        // at that moment.
        if (tab < 0)
            lose_active_tab(f);
        else
            f->ui().notebook->setCurrentIndex(tab);
        choose(f->ui().file_format_combo, QStringLiteral("TXT"));
        QCOMPARE(f->ui().file_path_entry->text(), path);
    }

    void log_path_follows_the_format_back_on_the_data_tab()
    {
        AppFixture f;
        f->ui().notebook->setCurrentIndex(1);
        f.prompts->save_file_answers.push_back(QStringLiteral("C:/data/run1.log"));
        f->select_output_file();
        QCOMPARE(f->ui().file_path_entry->text(), QStringLiteral("C:/data/run1.log"));
        f->ui().notebook->setCurrentIndex(0);
        // Going back to the data tab does not touch the path by itself; only the format choice
        // that follows does.
        QCOMPARE(f->ui().file_path_entry->text(), QStringLiteral("C:/data/run1.log"));
        emit f->ui().file_format_combo->activated(0);
        QCOMPARE(f->ui().file_path_entry->text(), QStringLiteral("C:/data/run1.csv"));
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSaveFlow)
#include "test_save_flow.moc"
