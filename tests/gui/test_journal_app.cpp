// The session journal inside the program: what a run leaves on disk, recovery at the next start,
// a journal that cannot be used, retention, and the Sessions window.
#include "core/export/export_encoders.h"
#include "core/export/export_file.h"
#include "gui/dialogs/sessions_window.h"
#include "support/cache_contents.h"
#include "support/file_size_limit.h"
#include "support/journal_fixture.h"
#include "support/pty_rig.h"

#include "gui/panes/line_pane.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

namespace {

// Measurements, a date header, a separator, a text line and an undecodable packet.
const QByteArray RUN_LINES = "+  12.50 kg\r\n2026-12-16\r\n-----\r\nhello\r\n\xff\xfe\r\n"
                             "-3.25 g\r\n  \r\n+ 1000 lb\r\n";
// Eight lines are sent, but the one made of spaces leaves no entry in the console cache.
constexpr int RUN_CONSOLE = 7;
// The readings 12.50 kg, -3.25 g and 1000 lb. The other lines reach the console alone.
constexpr int RUN_MEASUREMENTS = 3;

// The caches as the journal would give them back.
JournalBatch caches_as_batch(SerialDataLoggerApp &app)
{
    // Console lines go in first and measurements after them, so the order across the two kinds is
    // not that of arrival. Compare the result kind by kind, and not by order(). The raw bytes of
    // undecodable packets are not filled in either.
    JournalBatch batch;
    for (const QString &line : entries_in(app.debug_log_cache()))
        batch.add_console(line);
    for (const MeasurementRecord &r : records_in(app.data_cache()))
        batch.add_measurement(r.timestamp, r.value, r.unit);
    return batch;
}

// Takes the texts alone; the raw bytes have to be checked on the batch itself.
QStringList console_of(const JournalBatch &batch)
{
    QStringList out;
    for (const JournalConsoleEntry &e : batch.console())
        out << e.text;
    return out;
}

// Copies the measurements into a list of their own, which can be compared as a whole and does not
// depend on the batch afterwards.
QList<JournalMeasurement> measurements_of(const JournalBatch &batch)
{
    return {batch.measurements().begin(), batch.measurements().end()};
}

// Connects over a pseudo-terminal and waits until the run's lines are in both caches.
bool run_lines(PtyRig &rig, const QByteArray &lines, int console, int measurements)
{
    // Returns false when the connection or the sending fails, without waiting for lines that
    // cannot come.
    if (!rig.connect() || !rig.pty.send(lines))
        return false;
    return QTest::qWaitFor(
        [&] {
            // These are totals in the caches and not the lines of this call. A second run without
            // Clear Data has to pass the sum: after 7 console lines and 3 measurements, one more
            // reading waits for 8 and 4.
            return rig.app().debug_log_cache().size() >= console &&
                   qint64(rig.app().data_cache().size()) >= measurements;
        },
        5000);
}

// The chart's readings once its window is open and has filled in: unit, time and text of each.
QStringList chart_readings(SerialDataLoggerApp &app, qint64 expected)
{
    app.show_live_chart();
    // The chart fills in after its window opens, so the count is awaited. On a timeout the result
    // is empty, and callers check the number of readings to notice it.
    if (!QTest::qWaitFor([&] { return app.chart_model().readings() >= expected; }, 5000))
        return {};
    QStringList out;
    const ChartModel &m = app.chart_model();
    // Goes through one series after the other, so readings are grouped by series and not listed in
    // order of arrival. Two results compare equal only if the series come in the same order too.
    for (qsizetype s = 0; s < m.series_count(); ++s) {
        const ChartSeries &series = m.series(s);
        for (qsizetype i = 0; i < series.size(); ++i)
            out << QStringLiteral("%1 %2 %3")
                       .arg(series.unit())
                       .arg(series.time(i))
                       .arg(series.text(i));
    }
    return out;
}

QByteArray file_bytes(const QString &path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from one that is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Null when the dialog is of another class, which callers have to check before using it.
SessionsWindow *sessions_window_of(QDialog &dialog)
{
    return qobject_cast<SessionsWindow *>(&dialog);
}

} // namespace

// The tests run the whole program over a home folder and look at the journal from outside, through
// a store of their own opened on the same settings folder. A crash is imitated by clearing the
// running state without a Disconnect and letting the fixture go. The next start is then a new
// fixture given the same home.
class TestJournalApp : public QObject
{
    Q_OBJECT
private slots:
    // A run through Connect, the pump and Disconnect leaves exactly the caches on disk, the
    // undecodable packet with its own bytes, and the session marked clean.
    void run_leaves_the_caches_in_the_journal()
    {
        PtyRig rig;
        QVERIFY(run_lines(rig, RUN_LINES, RUN_CONSOLE, RUN_MEASUREMENTS));
        // A successful save while connected is recorded with the session.
        rig.f.prompts->save_file_answers.push_back(rig.f.home() + QStringLiteral("/out.csv"));
        rig.app().save_data_to_file();
        // The cleared dirty state shows that the save went through, which the saved count checked
        // at the end relies on.
        QVERIFY(!rig.app().is_dirty());
        rig.app().disconnect_serial();

        const std::unique_ptr<JournalStore> store = open_store(rig.f.settings_dir());
        QVERIFY(store);
        // The session's end may reach the disk after disconnect_serial() has returned, so the
        // store is asked repeatedly. A read that fails counts as an empty list and is tried again,
        // and the size is tested first because front() needs an element.
        QTRY_VERIFY(store->list_sessions().value_or(std::vector<JournalSessionInfo>{}).size() ==
                        1 &&
                    store->list_sessions()->front().clean_end);
        const JournalSessionInfo s = store->list_sessions()->front();
        QCOMPARE(s.port, rig.pty.slave_path());
        QVERIFY(s.settings.contains(QStringLiteral("9600")));
        const std::optional<JournalBatch> stored = read_session(*store, s.id, 3);
        QVERIFY(stored);
        // Disconnecting leaves the caches filled, so they can still serve as the expected content.
        const JournalBatch cached = caches_as_batch(rig.app());
        QCOMPARE(console_of(*stored), console_of(cached));
        QCOMPARE(measurements_of(*stored), measurements_of(cached));
        // Entry 4 is the fifth line sent, the two bytes that are not valid text. Entry 0 was
        // decodable and therefore carries no raw bytes.
        QCOMPARE(stored->console().at(4).raw, QByteArray("\xff\xfe"));
        QVERIFY(stored->console().at(0).raw.isEmpty());
        // Arrival order across both kinds: the console line of a measurement comes first.
        QCOMPARE(stored->order().at(0), JournalBatch::Kind::Console);
        QCOMPARE(stored->order().at(1), JournalBatch::Kind::Measurement);

        // A reconnect continues the caches' chain.
        QVERIFY(rig.connect());
        rig.app().disconnect_serial();
        // Connecting again begins a second session even though no line arrives in it.
        QTRY_COMPARE(store->list_sessions().value_or(std::vector<JournalSessionInfo>{}).size(),
                     std::size_t(2));
        const std::vector<JournalSessionInfo> listed = *store->list_sessions();
        // The newest session is listed first, so index 0 is the reconnect and points back to the
        // first run. Index 1 is that run, with its 3 measurements recorded as saved.
        QCOMPARE(listed.at(0).previous_session, s.id);
        QCOMPARE(listed.at(1).saved_measurements, qint64(RUN_MEASUREMENTS));
    }

    void recovery_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes restores both caches and panes") << true;
        QTest::newRow("no loads nothing") << false;
    }

    // Killed without the orderly shutdown: the next start in the same home asks, and Yes gives
    // back byte-identical caches and panes while No leaves everything empty.
    void recovery()
    {
        QFETCH(bool, answer);
        QString home;
        QStringList console;
        std::vector<MeasurementRecord> records;
        QString console_pane;
        QString display_pane;
        {
            PtyRig rig;
            QVERIFY(run_lines(rig, RUN_LINES, RUN_CONSOLE, RUN_MEASUREMENTS));
            // A second connection without Clear Data: the caches hold both.
            rig.app().disconnect_serial();
            // The counts are totals over both connections: 7 + 1 console lines and 3 + 1
            // measurements.
            QVERIFY(run_lines(rig, "+ 7 g\r\n", RUN_CONSOLE + 1, RUN_MEASUREMENTS + 1));
            // Caches and panes are copied here because the program that holds them is gone at the
            // end of this block.
            console = entries_in(rig.app().debug_log_cache());
            records = records_in(rig.app().data_cache());
            console_pane = rig.app().ui().debug_console->toPlainText();
            display_pane = rig.app().ui().data_display->toPlainText();
            // The folder has to outlive this fixture, since the next start reads the journal from
            // it.
            home = rig.f.keep_home();
            // The end a crash gives: no Disconnect, no shutdown.
            AppTestAccess::set_running(rig.app(), false);
        }
        QTemporaryDir remove_home(home);
        remove_home.setAutoRemove(true);

        auto prompts = std::make_shared<FakePrompts>();
        // Queued before the fixture is built: the question is asked during start-up, inside the
        // constructor.
        prompts->yes_no_answers.push_back(answer);
        // Stays -1 if the question never comes. 0 means it came before any dialog had been shown.
        int dialogs_at_question = -1;
        prompts->on_box = [&](const FakePrompts::Shown &shown) {
            if (shown.title == u"Recover Data")
                dialogs_at_question = int(prompts->dialog_titles.size());
        };
        AppFixture::Options options;
        options.home = home;
        options.prompts = prompts;
        options.show_welcome = true;
        options.config_json = R"({"show_welcome": true})";
        AppFixture f(options);

        // value(0) gives an empty string when no box was shown, so the comparison fails without
        // reading past the end.
        QCOMPARE(prompts->titles().value(0), QStringLiteral("Recover Data"));
        QCOMPARE(prompts->shown.at(0).kind, QStringLiteral("yes_no"));
        // The middle holds a date and time that vary from run to run, so only the start and the
        // end are compared. The counts are those of both connections together, 4 and 8.
        const QString text = prompts->shown.at(0).text;
        QVERIFY2(text.startsWith(QStringLiteral("The last session ended unexpectedly on ")),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(" with 4 measurements and 8 console lines that were "
                                              "not saved.\n\nRestore them?")),
                 qPrintable(text));
        // The welcome window comes after the answer.
        QCOMPARE(dialogs_at_question, 0);
        // The welcome window may open after the constructor has returned, so it is waited for.
        QTRY_COMPARE(prompts->dialog_titles.size(), 1);

        if (answer) {
            QCOMPARE(entries_in(f->debug_log_cache()), console);
            QCOMPARE(records_in(f->data_cache()), records);
            QCOMPARE(f->ui().debug_console->toPlainText(), console_pane);
            QCOMPARE(f->ui().data_display->toPlainText(), display_pane);
            // Restored data has not been saved to a file yet, so it counts as unsaved work.
            QVERIFY(f->is_dirty());
            QCOMPARE(f->ui().status_label->text(),
                     QStringLiteral(
                         "Status: Restored 4 measurements and 8 console lines. | Records: 4"));
        } else {
            // A refusal leaves the program as after an ordinary start, with nothing that would ask
            // to be saved.
            QVERIFY(f->debug_log_cache().isEmpty());
            QVERIFY(f->data_cache().empty());
            QVERIFY(f->ui().debug_console->toPlainText().isEmpty());
            QVERIFY(!f->is_dirty());
        }
        // Asked once: the session stays in the history without being offered again.
        f.keep_home();
        {
            // A third start in the same home. It runs for both answers, so a No settles the matter
            // as much as a Yes.
            AppFixture::Options again;
            again.home = home;
            AppFixture g(again);
            QVERIFY(!g.prompts->titles().contains(QStringLiteral("Recover Data")));
        }
    }

    // After a restore the next connection continues the restored lines: a second unclean end
    // offers the whole of it, and the chart is filled again each time with the readings' own
    // arrival times.
    void a_restored_run_that_ends_unexpectedly_again_is_offered_whole()
    {
        QString home;
        QStringList chart;
        {
            PtyRig rig;
            QVERIFY(run_lines(rig, RUN_LINES, RUN_CONSOLE, RUN_MEASUREMENTS));
            chart = chart_readings(rig.app(), RUN_MEASUREMENTS);
            // Guards the later comparisons: two empty charts would be equal as well.
            QCOMPARE(chart.size(), RUN_MEASUREMENTS);
            home = rig.f.keep_home();
            AppTestAccess::set_running(rig.app(), false);
        }
        QTemporaryDir remove_home(home);
        remove_home.setAutoRemove(true);

        QStringList console;
        std::vector<MeasurementRecord> records;
        {
            // Declared before the fixture and so destroyed after it, which keeps the terminal open
            // for as long as the program may use it.
            PtyPair pty;
            AppFixture::Options options;
            options.home = home;
            // The new terminal may have another path than the first one, so the program is given a
            // port list that names it.
            options.ports = std::make_shared<TestPortProvider>(QStringList{pty.slave_path()});
            options.prompts = std::make_shared<FakePrompts>();
            options.prompts->yes_no_answers.push_back(true);
            AppFixture f(options);
            QCOMPARE(f->data_cache().size(), std::size_t(RUN_MEASUREMENTS));
            // The strings include each reading's time, so a restore that stamped the readings with
            // the present moment would fail here.
            QCOMPARE(chart_readings(f.app(), RUN_MEASUREMENTS), chart);
            // Fills the port list from the provider before connect_serial() needs a port to open.
            f->populate_com_ports();
            f->connect_serial();
            QVERIFY(f->is_running() && pty.send("+ 8 g\r\n- 9 g\r\n"));
            // 3 restored readings and 2 new ones make 5 in the same cache.
            QTRY_COMPARE(f->data_cache().size(), std::size_t(RUN_MEASUREMENTS + 2));
            // The expected state for the last start covers restored and new lines together.
            console = entries_in(f->debug_log_cache());
            records = records_in(f->data_cache());
            chart = chart_readings(f.app(), RUN_MEASUREMENTS + 2);
            QCOMPARE(chart.size(), RUN_MEASUREMENTS + 2);
            f.keep_home();
            AppTestAccess::set_running(f.app(), false);
        }

        AppFixture::Options options;
        options.home = home;
        options.prompts = std::make_shared<FakePrompts>();
        options.prompts->yes_no_answers.push_back(true);
        AppFixture f(options);
        // 5 is 3 + 2, so the offer spans the restored run and its continuation and not the last
        // connection alone. The console count comes from the copied cache.
        QVERIFY2(
            options.prompts->shown.value(0).text.contains(
                QStringLiteral("with 5 measurements and %1 console lines").arg(console.size())),
            qPrintable(options.prompts->shown.value(0).text));
        QCOMPARE(entries_in(f->debug_log_cache()), console);
        QCOMPARE(records_in(f->data_cache()), records);
        QCOMPARE(chart_readings(f.app(), RUN_MEASUREMENTS + 2), chart);
        f.keep_home();
    }

    // The disk filling up mid-run stops the journal once, with the reason in the Debug Console;
    // every line still reaches the panes and caches, and what was committed stays on disk.
    void a_full_disk_mid_run_turns_the_journal_off_and_logging_goes_on()
    {
        PtyRig rig;
        QVERIFY(run_lines(rig, RUN_LINES, RUN_CONSOLE, RUN_MEASUREMENTS));
        const QString folder = rig.f.settings_dir();
        const std::unique_ptr<JournalStore> store = open_store(folder);
        QVERIFY(store);
        // Waits until the run's 7 lines are committed. The file size read below then includes
        // them, and they are what must survive the full disk.
        QTRY_VERIFY(store->list_sessions().value_or(std::vector<JournalSessionInfo>{}).size() ==
                        1 &&
                    store->list_sessions()->front().console_count == RUN_CONSOLE);
        QByteArray flood;
        // Each line is a valid reading, from 0.25 g to 3999.25 g, so it adds one console line and
        // one measurement.
        for (int i = 0; i < 4000; ++i)
            flood += "+ " + QByteArray::number(i) + ".25 g and a little more text to fill it\r\n";
        // Counts the notices in the cache. Waiting for exactly 1 and asking again later shows that
        // the message is not repeated for further batches.
        const auto said = [&] {
            int n = 0;
            for (const QString &line : entries_in(rig.app().debug_log_cache()))
                n += line.contains(QStringLiteral("Session journal off: ")) ? 1 : 0;
            return n;
        };
        {
            // The limit is set 16384 bytes above the present size of the write-ahead log. The
            // flood is about 187000 bytes of text, so writing it has to run into the limit, while
            // some batches may still fit.
            const qint64 used = QFileInfo(folder + QStringLiteral("/journal.sqlite3-wal")).size();
            // Belongs to this block, so the later steps run without it.
            FileSizeLimit limit(rlim_t(used + 16 * 1024));
            QVERIFY(rig.pty.send(flood));
            QTRY_VERIFY_WITH_TIMEOUT(said() == 1, 10000);
        }
        // Sent after the limit's block has ended: logging goes on, and no second notice appears.
        QVERIFY(rig.pty.send("+ 1 g\r\n"));
        // 3 from the run, 4000 from the flood and 1 sent afterwards, 4004 in all.
        QTRY_COMPARE(rig.app().data_cache().size(), std::size_t(RUN_MEASUREMENTS + 4001));
        QCOMPARE(said(), 1);
        // 7 + 4001 lines received, and the notice itself as one more entry: 4009.
        QCOMPARE(rig.app().debug_log_cache().size(), RUN_CONSOLE + 4001 + 1);
        QVERIFY(rig.app().ui().data_display->toPlainText().contains(QStringLiteral("3999.25 g")));
        const auto kept = store->list_sessions();
        QVERIFY(kept && kept->size() == 1);
        // How many flood lines were committed before the failure depends on timing, so only bounds
        // are checked: at least the 7 from before, and fewer than the 4008 received.
        QVERIFY(kept->front().console_count >= RUN_CONSOLE);
        QVERIFY(kept->front().console_count < RUN_CONSOLE + 4001);
        rig.app().disconnect_serial();
    }

    // A journal that cannot be opened is said once; logging in memory goes on as before.
    void unusable_journal_is_said_once()
    {
        QTemporaryDir home;
        // A folder takes the place of the database file, so opening it as a database fails
        // whatever rights the user has.
        QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/.DuzirazOzuvAzirav/journal.sqlite3")));
        AppFixture::Options options;
        options.home = home.path();
        AppFixture f(options);
        // Nothing is connected yet, so the notice is the only entry.
        const QStringList console = entries_in(f->debug_log_cache());
        QCOMPARE(console.size(), 1);
        QVERIFY2(console.at(0).contains(QStringLiteral("Session journal off: ")),
                 qPrintable(console.at(0)));
        QVERIFY(f->ui().status_label->text().startsWith(
            QStringLiteral("Status: Session journal off: ")));

        // No port is open here, so the running state is set by hand and the packet is passed in
        // directly. process_queue() then brings it into the caches.
        AppTestAccess::set_running(f.app(), true);
        f->_parse_packet("+ 5 kg");
        f->process_queue();
        AppTestAccess::set_running(f.app(), false);
        QCOMPARE(f->data_cache().size(), std::size_t(1));
        // The notice from the start and the line of the packet.
        QCOMPARE(f->debug_log_cache().size(), 2);
        QVERIFY(f->is_dirty());
        // Forgets the boxes shown at start, so that the list below holds what show_sessions()
        // brings up.
        f.prompts->shown.clear();
        f->show_sessions();
        // titles() covers message boxes, while windows are listed in dialog_titles. Without a
        // usable journal the request is answered by a box.
        QCOMPARE(f.prompts->titles(), QStringList{QStringLiteral("Sessions")});
    }

    // Sessions past the age limit go at start, and the Debug Console says how many.
    void retention_removes_old_sessions()
    {
        QTemporaryDir home;
        const QString folder = home.path() + QStringLiteral("/.DuzirazOzuvAzirav");
        QVERIFY(QDir().mkpath(folder));
        {
            // The writer lives in this block and is shut down at its end, so the sessions are
            // complete on disk before the program opens the same folder.
            WriterUnderTest w(folder);
            QVERIFY(!w.open_error);
            for (int n = 0; n < 2; ++n) {
                w.writer.begin_session({});
                w.writer.append(numbered_batch(0, 10));
                w.writer.end_session(true);
            }
            w.writer.shut_down();
        }
        // One day past the limit of 30 days. The sessions were written just now, so the program's
        // clock is moved ahead to make them old.
        const QDateTime later = QDateTime::currentDateTime().addDays(31);
        AppFixture::Options options;
        options.home = home.path();
        options.now = LocalDateTime{later.date().year(),
                                    later.date().month(),
                                    later.date().day(),
                                    later.time().hour(),
                                    later.time().minute(),
                                    0,
                                    0};
        AppFixture f(options);
        // The removal is reported after start-up, so the first entry is waited for before it is
        // read.
        QTRY_VERIFY(!f->debug_log_cache().isEmpty());
        QVERIFY(entries_in(f->debug_log_cache())
                    .at(0)
                    .endsWith(QStringLiteral("Removed 2 sessions older than 30 days\n")));
        const std::unique_ptr<JournalStore> store = open_store(folder);
        // Empty also means that a start without a connection adds no session of its own.
        QVERIFY(store && store->list_sessions() && store->list_sessions()->empty());
    }

    // The window lists the kept sessions newest first, exports one byte for byte as the save
    // of its caches would, and deletes one after a question.
    void sessions_window_lists_exports_and_deletes()
    {
        PtyRig rig;
        QVERIFY(run_lines(rig, RUN_LINES, RUN_CONSOLE, RUN_MEASUREMENTS));
        rig.app().disconnect_serial();
        // What saving the caches gives, for the exports to match.
        const QString expected = rig.f.home() + QStringLiteral("/expected");
        // The writers return an error or nothing, so the negation means success. The files have to
        // be written before Clear Data empties the caches they are made from.
        QVERIFY(!write_measurement_file(expected + ".csv", SaveMode::Overwrite,
                                        MeasurementFormat::Csv, rig.app().data_cache()));
        QVERIFY(!write_measurement_file(expected + ".txt", SaveMode::Overwrite,
                                        MeasurementFormat::Txt, rig.app().data_cache()));
        QVERIFY(!write_log_file(expected + ".log", SaveMode::Overwrite, rig.app().debug_log_cache(),
                                native_log_line_ends()));
        // Empties the caches, so the second session holds a single reading and the waiting below
        // counts from zero.
        rig.app().clear_data_and_display();
        QVERIFY(run_lines(rig, "+ 1 g\r\n", 1, 1));
        rig.app().disconnect_serial();

        const QString dir = rig.f.home();
        const QString csv = dir + QStringLiteral("/past.csv");
        const QString txt = dir + QStringLiteral("/past.txt");
        const QString logfile = dir + QStringLiteral("/past.log");
        // The answers are taken in this order, which has to match the order of the exports in the
        // hook: CSV, TXT, log.
        for (const QString &p : {csv, txt, logfile})
            rig.f.prompts->save_file_answers.push_back(p);
        // For the two delete questions: No first, then Yes.
        rig.f.prompts->yes_no_answers = {false, true};
        QStringList rows;
        rig.f.prompts->on_dialog = [&](QDialog &dialog) {
            SessionsWindow *w = sessions_window_of(dialog);
            QVERIFY(w);
            QTreeWidget *list = w->list();
            // The rows are gathered here and compared after the window has closed. Columns 4 and 5
            // hold the counts of console lines and measurements, 7/3 for the first run and 1/1 for
            // the second.
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                rows << list->topLevelItem(i)->text(4) + u'/' + list->topLevelItem(i)->text(5) +
                            u'/' + list->topLevelItem(i)->text(6) + u'/' +
                            list->topLevelItem(i)->text(7);
            // The older session: the one with the run's lines.
            list->setCurrentItem(list->topLevelItem(1));
            // Set up before the first export starts, so a signal that comes early is recorded as
            // well.
            QSignalSpy finished(w, &SessionsWindow::export_finished);
            for (SessionsWindow::Export kind :
                 {SessionsWindow::Export::Csv, SessionsWindow::Export::Txt,
                  SessionsWindow::Export::Log}) {
                w->export_chosen(kind);
                // wait() notices only signals that arrive after it begins. One that was already
                // recorded is found by the second condition.
                QVERIFY(finished.wait(5000) || !finished.isEmpty());
                // Takes the signal out of the spy, so the next round waits for its own. An empty
                // value means that the export reported no error.
                QVERIFY(!finished.takeFirst().at(0).value<std::optional<QString>>());
            }
            w->delete_chosen(); // No: kept
            QCOMPARE(list->topLevelItemCount(), 2);
            // The older session is selected again, so the second request does not depend on what
            // the refusal left selected.
            list->setCurrentItem(list->topLevelItem(1));
            w->delete_chosen(); // Yes
            QCOMPARE(list->topLevelItemCount(), 1);
            // The row that is left has 1 measurement, so it was the older session that went.
            QCOMPARE(list->topLevelItem(0)->text(5), QStringLiteral("1"));
        };
        rig.app().show_sessions();
        QCOMPARE(rig.f.prompts->dialog_titles, QStringList{QStringLiteral("Sessions")});
        QCOMPARE(rows, (QStringList{QStringLiteral("1/1/No/Yes"), QStringLiteral("7/3/No/Yes")}));

        QCOMPARE(file_bytes(csv), file_bytes(expected + ".csv"));
        QCOMPARE(file_bytes(txt), file_bytes(expected + ".txt"));
        QCOMPARE(file_bytes(logfile), file_bytes(expected + ".log"));
        // Two files that cannot be read would also compare equal, so a known reading is looked for
        // as well.
        QVERIFY(file_bytes(csv).contains("12.50"));
        const QStringList delete_titles = rig.f.prompts->titles().filter(QStringLiteral("Delete"));
        // Both requests asked, including the one that was refused.
        QCOMPARE(delete_titles.size(), 2);
    }
};

QTEST_MAIN(TestJournalApp)
#include "test_journal_app.moc"
