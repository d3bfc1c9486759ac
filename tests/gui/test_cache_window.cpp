// A long run with the journal on keeps only the newest entries of each cache in memory and reads
// the older ones back from the journal: every reader of the caches sees the same lines as in a
// run that keeps everything.
#include "core/export/export_encoders.h"
#include "core/export/export_file.h"
#include "gui/dialogs/sessions_window.h"
#include "support/app_fixture.h"
#include "support/cache_contents.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/journal_fixture.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Far fewer entries than a block holds: all that is committed and whole blocks old goes.
constexpr std::size_t WINDOW = 100;

// Lines of every kind the caches store differently: plain measurements with a long tail, Latin-1
// and UTF-8 text, undecodable packets (kept as hex) and long values.
QByteArray packet(int n)
{
    const QByteArray number = QByteArray::number(n);
    switch (n % 5) {
    case 0:
        return "+  " + number + ".50 g " + QByteArray(120, 'x').replace('x', "pad ").left(120);
    case 1:
        return "\xe9\x87\x8d\xe9\x87\x8f " + number + " kg";
    case 2:
        return QByteArray(48, char(0xff)) + number;
    case 3:
        return "caf\xc3\xa9 " + number +
               " \xc2\xb0"
               "C";
    default:
        return "- " + number + QByteArray(300, '7') + " lb";
    }
}

// The pump's way: the packets are queued, a tick handles them, and the batch goes to the journal.
void feed(AppFixture &f, int first, int count)
{
    HandoffQueue &queue = AppTestAccess::data_queue(f.app());
    for (int n = first; n < first + count; ++n) {
        queue.put({0, packet(n)});
        // A tick stops when its time is up (a slow build may take several for 2,000 lines).
        if ((n - first) % 2000 == 1999 || n + 1 == first + count)
            while (!queue.empty())
                f->process_queue();
    }
}

// Waits until the writer has committed what was handed over and its report has been taken in.
bool settle(AppFixture &f)
{
    if (!AppTestAccess::flush_journal(f.app()))
        return false;
    QTest::qWait(50);
    QCoreApplication::processEvents();
    return true;
}

struct Saved
{
    QByteArray csv;
    QByteArray txt;
    QByteArray log;
};

Saved save_all(AppFixture &f, const QString &name)
{
    const QString base = f.home() + u'/' + name;
    Saved saved;
    const auto bytes = [](const QString &path) { return read_all(path); };
    if (!write_measurement_file(base + ".csv", SaveMode::Overwrite, MeasurementFormat::Csv,
                                f->data_cache()))
        saved.csv = bytes(base + ".csv");
    if (!write_measurement_file(base + ".txt", SaveMode::Overwrite, MeasurementFormat::Txt,
                                f->data_cache()))
        saved.txt = bytes(base + ".txt");
    if (!write_log_file(base + ".log", SaveMode::Overwrite, f->debug_log_cache(),
                        native_log_line_ends()))
        saved.log = bytes(base + ".log");
    return saved;
}

AppFixture::Options windowed(const QString &home = {})
{
    AppFixture::Options options;
    options.cache_window = WINDOW;
    options.home = home;
    return options;
}

// The same lines in a run that keeps every entry in memory (no journal), for comparison.
struct Reference
{
    AppFixture f;
    Reference(int first, int count)
    {
        AppTestAccess::silence_journal(f.app());
        feed(f, first, count);
    }
};

} // namespace

class TestCacheWindow : public QObject
{
    Q_OBJECT
private slots:
    // After a flood the older entries are out of memory, and the caches, the exports and the
    // chart still give exactly what a run that kept everything gives.
    void a_flood_reads_back_as_it_was_sent()
    {
        AppFixture f(windowed());
        AppTestAccess::begin_journal_session(f.app());
        feed(f, 0, 30000);
        QVERIFY(settle(f));
        QVERIFY(f->debug_log_cache().dropped() > 0);
        QVERIFY(f->data_cache().dropped() > 0);
        // Never beyond the window.
        QVERIFY(f->debug_log_cache().size() - f->debug_log_cache().dropped() >= qsizetype(WINDOW));

        Reference all(0, 30000);
        QCOMPARE(all.f->debug_log_cache().dropped(), 0);
        QVERIFY(f->debug_log_cache().memory_used() < all.f->debug_log_cache().memory_used() / 2);
        QCOMPARE(entries_in(f->debug_log_cache()), entries_in(all.f->debug_log_cache()));
        QCOMPARE(records_in(f->data_cache()), records_in(all.f->data_cache()));
        const Saved got = save_all(f, u"got"_s);
        const Saved expected = save_all(all.f, u"expected"_s);
        QVERIFY(!expected.csv.isEmpty() && !expected.log.isEmpty());
        QCOMPARE(got.csv, expected.csv);
        QCOMPARE(got.txt, expected.txt);
        QCOMPARE(got.log, expected.log);

        // The chart reads the whole cache by index.
        f->show_live_chart();
        QTRY_COMPARE_WITH_TIMEOUT(f->chart_model().readings(), qint64(f->data_cache().size()),
                                  10000);
        QCOMPARE(f->debug_log_cache().read_error(), QString());
        QCOMPARE(f->data_cache().read_error(), QString());
    }

    // Clear Data forgets what was dropped; a new flood starts at index 0 of a new session, and
    // reconnecting without a clear continues the caches across sessions.
    void clear_data_and_reconnect()
    {
        AppFixture f(windowed());
        AppTestAccess::set_running(f.app(), true);
        f.prompts->ok_cancel_answers.push_back(true);
        AppTestAccess::begin_journal_session(f.app());
        feed(f, 0, 20000);
        QVERIFY(settle(f));
        QVERIFY(f->debug_log_cache().dropped() > 0);
        f->clear_data_and_display();
        QCOMPARE(f->debug_log_cache().size(), 0);
        QCOMPARE(f->debug_log_cache().dropped(), 0);
        QCOMPARE(f->data_cache().dropped(), std::size_t(0));

        feed(f, 100000, 15000);
        // A reconnect: the next session continues the caches.
        AppTestAccess::end_journal_session(f.app());
        AppTestAccess::begin_journal_session(f.app());
        feed(f, 200000, 15000);
        QVERIFY(settle(f));
        AppTestAccess::set_running(f.app(), false);
        QVERIFY(f->debug_log_cache().dropped() > 15000);
        QCOMPARE(AppTestAccess::sessions_read_back(f.app()).size(), std::size_t(2));

        Reference expected(100000, 15000);
        feed(expected.f, 200000, 15000);
        QCOMPARE(entries_in(f->debug_log_cache()), entries_in(expected.f->debug_log_cache()));
        QCOMPARE(records_in(f->data_cache()), records_in(expected.f->data_cache()));
    }

    // The Sessions window refuses to delete a session the caches read back from; the cleared
    // one from before goes.
    void a_session_read_back_is_not_deleted()
    {
        AppFixture f(windowed());
        AppTestAccess::begin_journal_session(f.app());
        feed(f, 0, 20000);
        QVERIFY(settle(f));
        AppTestAccess::end_journal_session(f.app());
        QVERIFY(settle(f));
        const std::vector<qint64> held = AppTestAccess::sessions_read_back(f.app());
        QCOMPARE(held.size(), std::size_t(1));

        f.prompts->yes_no_answers = {true};
        f.prompts->shown.clear();
        f.prompts->on_dialog = [&](QDialog &dialog) {
            auto *w = qobject_cast<SessionsWindow *>(&dialog);
            QVERIFY(w);
            QCOMPARE(w->list()->topLevelItemCount(), 1);
            w->list()->setCurrentItem(w->list()->topLevelItem(0));
            w->delete_chosen();
            QCOMPARE(w->list()->topLevelItemCount(), 1);
        };
        f->show_sessions();
        QCOMPARE(f.prompts->titles().filter(u"Delete Session"_s).size(), 1);
        QVERIFY(f.prompts->shown.back().text.contains(u"Clear Data"_s));
        QCOMPARE(f.prompts->yes_no_answers.size(), 1); // never asked
        const auto store = open_store(f.settings_dir());
        QVERIFY(store && store->session(held.front()));
        QCOMPARE(f->debug_log_cache().at(0), entries_in(f->debug_log_cache()).front());
    }

    // A restored run is dropped like a live one once the restore is done, and a connection
    // after it continues the same caches.
    void recovery_of_a_long_run()
    {
        QString home;
        QStringList console;
        std::vector<MeasurementRecord> records;
        {
            AppFixture f(windowed());
            AppTestAccess::begin_journal_session(f.app());
            feed(f, 0, 20000);
            QVERIFY(settle(f));
            console = entries_in(f->debug_log_cache());
            records = records_in(f->data_cache());
            home = f.keep_home();
        }
        QTemporaryDir remove_home(home);
        remove_home.setAutoRemove(true);
        // The first run ended in order; make it look like a crash for the start to offer it.
        {
            const auto store = open_store(home + u"/.DuzirazOzuvAzirav"_s);
            QVERIFY(store);
            QSqlQuery(store->database()).exec(u"UPDATE sessions SET clean_end = 0"_s);
        }
        AppFixture::Options options = windowed(home);
        options.prompts = std::make_shared<FakePrompts>();
        options.prompts->yes_no_answers.push_back(true);
        AppFixture f(options);
        QCOMPARE(options.prompts->titles().value(0), u"Recover Data"_s);
        QVERIFY(f->debug_log_cache().dropped() > 0);
        QVERIFY(f->data_cache().dropped() > 0);
        QCOMPARE(entries_in(f->debug_log_cache()), console);
        QCOMPARE(records_in(f->data_cache()), records);

        AppTestAccess::begin_journal_session(f.app());
        feed(f, 20000, 20000);
        QVERIFY(settle(f));
        QVERIFY(f->debug_log_cache().dropped() > qsizetype(console.size()));
        Reference all(0, 40000);
        QCOMPARE(entries_in(f->debug_log_cache()), entries_in(all.f->debug_log_cache()));
        QCOMPARE(records_in(f->data_cache()), records_in(all.f->data_cache()));
        f.keep_home();
    }

    // Retention at start removes sessions past the age limit, but not one whose lines the
    // caches were just restored from and now read back.
    void retention_keeps_a_session_read_back()
    {
        QString home;
        QStringList console;
        {
            AppFixture f(windowed());
            AppTestAccess::begin_journal_session(f.app());
            feed(f, 0, 50);
            QVERIFY(settle(f));
            AppTestAccess::end_journal_session(f.app());
            f->clear_data_and_display(); // the next session starts a chain of its own
            AppTestAccess::begin_journal_session(f.app());
            feed(f, 50, 20000);
            QVERIFY(settle(f));
            console = entries_in(f->debug_log_cache());
            home = f.keep_home();
        }
        QTemporaryDir remove_home(home);
        remove_home.setAutoRemove(true);
        qint64 restored = 0;
        {
            const auto store = open_store(home + u"/.DuzirazOzuvAzirav"_s);
            QVERIFY(store);
            const auto sessions = store->list_sessions();
            QVERIFY(sessions && sessions->size() == 2);
            restored = sessions->front().id; // newest first
            // Both sessions two and a half months older than the fixture's clock, and the newest
            // ended as in a crash.
            const qint64 old = QDateTime(QDate(2025, 6, 1), QTime(10, 0)).toMSecsSinceEpoch();
            QSqlQuery q(store->database());
            QVERIFY(q.exec(u"UPDATE sessions SET started_ms = %1, last_commit_ms = %1, "
                           "ended_ms = %1"_s.arg(old)));
            QVERIFY(q.exec(u"UPDATE sessions SET clean_end = 0 WHERE id = %1"_s.arg(restored)));
        }
        AppFixture::Options options = windowed(home);
        options.prompts = std::make_shared<FakePrompts>();
        options.prompts->yes_no_answers.push_back(true);
        AppFixture f(options);
        QCOMPARE(options.prompts->titles().value(0), u"Recover Data"_s);
        QVERIFY(f->debug_log_cache().dropped() > 0);
        QTest::qWait(50); // retention runs once the event loop does
        QCoreApplication::processEvents();

        const auto store = open_store(f.settings_dir());
        QVERIFY(store);
        const auto left = store->list_sessions();
        QVERIFY(left);
        QCOMPARE(left->size(), std::size_t(1));
        QCOMPARE(left->front().id, restored);
        const QStringList now = entries_in(f->debug_log_cache());
        QVERIFY(now.size() > console.size());
        QCOMPARE(now.mid(0, console.size()), console);
        QCOMPARE(now.filter(u"Removed 1 sessions older than 30 days"_s).size(), 1);
        f.keep_home();
    }

    // The journal failing mid-run: nothing more leaves memory, and nothing is lost.
    void the_journal_failing_mid_run()
    {
        AppFixture f(windowed());
        AppTestAccess::begin_journal_session(f.app());
        feed(f, 0, 20000);
        QVERIFY(settle(f));
        QVERIFY(f->debug_log_cache().dropped() > 0);
        int fed = 20000;
        {
            // Neither the file nor its write-ahead log may grow much further.
            const QString file = f.settings_dir() + u"/journal.sqlite3"_s;
            const qint64 largest =
                std::max(QFileInfo(file).size(), QFileInfo(file + u"-wal"_s).size());
            FileSizeLimit limit(rlim_t(largest + 16 * 1024));
            for (; fed < 80000 && !AppTestAccess::journal_off(f.app()); fed += 5000) {
                feed(f, fed, 5000);
                QTest::qWait(600);
            }
            QTRY_VERIFY_WITH_TIMEOUT(AppTestAccess::journal_off(f.app()), 10000);
        }
        const qsizetype dropped = f->debug_log_cache().dropped();
        const std::size_t dropped_records = f->data_cache().dropped();
        feed(f, fed, 20000);
        QTest::qWait(600);
        QCoreApplication::processEvents();
        QCOMPARE(f->debug_log_cache().dropped(), dropped);
        QCOMPARE(f->data_cache().dropped(), dropped_records);

        Reference all(0, fed + 20000);
        QStringList got = entries_in(f->debug_log_cache());
        got.removeIf([](const QString &line) { return line.contains(u"Session journal off: "_s); });
        QCOMPARE(got, entries_in(all.f->debug_log_cache()));
        QCOMPARE(records_in(f->data_cache()), records_in(all.f->data_cache()));
        QCOMPARE(f->debug_log_cache().read_error(), QString());
    }

    // Entries that cannot be read back make Save Data fail like a write that failed: the file
    // is not written with holes, and the measurements stay unsaved.
    void a_save_that_cannot_read_back_fails()
    {
        AppFixture f(windowed());
        AppTestAccess::begin_journal_session(f.app());
        feed(f, 0, 20000);
        QVERIFY(settle(f));
        AppTestAccess::end_journal_session(f.app());
        QVERIFY(settle(f));
        QVERIFY(f->data_cache().dropped() > 0);
        {
            const auto store = open_store(f.settings_dir());
            QVERIFY(store);
            QVERIFY(store->delete_session(AppTestAccess::sessions_read_back(f.app()).front()));
        }
        const QString path = f.home() + u"/out.csv"_s;
        f.prompts->save_file_answers.push_back(path);
        f->save_data_to_file();
        QCOMPARE(f.prompts->titles().value(0), u"File Error"_s);
        QVERIFY2(f.prompts->shown.value(0).text.startsWith(
                     u"Could not save file:\nCould not read the session journal: "_s),
                 qPrintable(f.prompts->shown.value(0).text));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(f->is_dirty());
    }
};

QTEST_MAIN(TestCacheWindow)
#include "test_cache_window.moc"
