/*
 * Checks what happens between a request to close the main window and its destruction: whether the
 * quit question comes up, where each answer leads and whether the settings get written. Tests
 * create unsaved state through AppTestAccess or a pseudo-terminal and queue the answers before
 * calling close(), because the sequence goes on later from the event loop. They then poll until
 * the window is gone, or wait a fixed time to show that it stays. config.json serves as evidence:
 * untouched fixture bytes mean that the close didn't go through, a full set of members that it
 * did.
 */
#include "core/serial/serial_port.h"
#include "support/app_fixture.h"
#include "support/pty_ports.h"

#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

const QByteArray FIXTURE_CONFIG = "{\n    \"show_welcome\": false\n}";
const QString QUIT_TEXT =
    QStringLiteral("You have unsaved data. Do you want to save it before quitting?");

// The fallback text is neither the fixture's content nor JSON, so a file that can't be opened
// fails both kinds of check instead of passing for an empty one.
QByteArray settings_bytes(const AppFixture &f)
{
    QFile file(f.settings_dir() + QStringLiteral("/config.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The fixture's file has one member and a completed save writes 12, so the count alone tells
// whether a save took place.
bool settings_written(const AppFixture &f)
{
    return QJsonDocument::fromJson(settings_bytes(f)).object().size() == 12;
}

// The "Quit" questions asked so far; other boxes (from a save, say) are not counted.
int questions(const AppFixture &f)
{
    // count_if returns a wider signed type, and QCOMPARE wants both sides to have the same type as
    // the int literals used below.
    return int(
        std::count_if(f.prompts->shown.cbegin(), f.prompts->shown.cend(),
                      [](const FakePrompts::Shown &s) { return s.kind == "yes_no_cancel"; }));
}

// Not a pure query: it delivers pending deletions and may itself destroy the window. Once it
// returns true, don't reach for the application or its controls through the fixture.
bool destroyed_after_deferred_deletes(const AppFixture &f)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return f.window_destroyed();
}

} // namespace

class TestShutdown : public QObject
{
    Q_OBJECT
private slots:
    void closes_without_asking_when_nothing_is_unsaved_data()
    {
        QTest::addColumn<bool>("console_lines");
        QTest::newRow("nothing received") << false;
        QTest::newRow("only console lines") << true;
    }
    void closes_without_asking_when_nothing_is_unsaved()
    {
        QFETCH(bool, console_lines);
        AppFixture f;
        // Console lines go into their own cache and the dirty flag stays unset, so they must not
        // bring up the question.
        if (console_lines)
            AppTestAccess::debug_log_cache(f.app()).append(
                QStringLiteral("[10:30:00.123] RAW \u2192 hello\n"));
        f.root()->close();
        QVERIFY(!destroyed_after_deferred_deletes(f)); // the close is only requested
        // Has to come before anything runs the event loop; it shows that the settings aren't
        // written inside close() itself.
        QCOMPARE(settings_bytes(f), FIXTURE_CONFIG);
        QTRY_VERIFY(destroyed_after_deferred_deletes(f));
        QCOMPARE(f.prompts->shown.size(), 0);
        QVERIFY(settings_written(f));
        QCOMPARE(f.printed, QStringList());
    }

    void unsaved_data_answered_no_discards_and_closes()
    {
        AppFixture f;
        AppTestAccess::data_cache(f.app()).push_back({QStringLiteral("2025-08-15 10:30:00.123"),
                                                      QStringLiteral("12.50"),
                                                      QStringLiteral("g")});
        // Pushing a row straight into the cache bypasses the normal receiving path, so the flag is
        // set by hand.
        AppTestAccess::set_dirty(f.app(), true);
        f.prompts->yes_no_cancel_answers = {YesNoCancel::No};
        f.root()->close();
        QTRY_VERIFY(destroyed_after_deferred_deletes(f));
        QCOMPARE(f.prompts->shown.size(), 1);
        QCOMPARE(f.prompts->shown[0].kind, QStringLiteral("yes_no_cancel"));
        QCOMPARE(f.prompts->shown[0].title, QStringLiteral("Quit"));
        QCOMPARE(f.prompts->shown[0].text, QUIT_TEXT);
        // "No" must go straight on to closing without asking for a file name.
        QVERIFY(f.prompts->save_requests.isEmpty());
        QVERIFY(settings_written(f));
    }

    void unsaved_data_close_called_off_data()
    {
        QTest::addColumn<YesNoCancel>("answer");
        QTest::newRow("Cancel (also Escape and the box's close button)") << YesNoCancel::Cancel;
        // No save_file_answers are queued for this row, which stands for the cancelled dialog.
        // Nothing has been saved, so the close is called off just as with Cancel.
        QTest::newRow("Yes, but the save dialog was cancelled") << YesNoCancel::Yes;
    }
    void unsaved_data_close_called_off()
    {
        QFETCH(YesNoCancel, answer);
        AppFixture f;
        AppTestAccess::data_cache(f.app()).push_back({QStringLiteral("2025-08-15 10:30:00.123"),
                                                      QStringLiteral("12.50"),
                                                      QStringLiteral("g")});
        AppTestAccess::set_dirty(f.app(), true);
        f->ui().baud_rate_combo->show_text(
            QStringLiteral("19200")); // a change that a settings write would keep
        f.prompts->yes_no_cancel_answers = {answer};
        f.root()->close();
        QTRY_COMPARE(questions(f), 1);
        QTest::qWait(250); // long enough for any further deferred step
        QVERIFY(!destroyed_after_deferred_deletes(f));
        // Calling off the close must leave the data marked unsaved, or the next close would
        // discard it without asking.
        QVERIFY(f->is_dirty());
        QVERIFY(!f->is_running());
        QVERIFY(f->ui().connect_button->isEnabled());
        QCOMPARE(settings_bytes(f), FIXTURE_CONFIG);
        QCOMPARE(questions(f), 1);

        // The next close request starts the whole sequence again.
        f.prompts->yes_no_cancel_answers = {YesNoCancel::No};
        // This works only if the called-off close has left its pending state; otherwise the
        // request would be ignored and the question count would stay at 1.
        f.root()->close();
        QTRY_VERIFY(destroyed_after_deferred_deletes(f));
        QCOMPARE(questions(f), 2);
        // The baud rate changed before the first attempt is written now, which shows that the
        // unchanged file above was no accident.
        QVERIFY(settings_bytes(f).contains("\"baud_rate\": \"19200\""));
    }

    void close_request_while_one_is_pending_is_ignored_data()
    {
        QTest::addColumn<bool>("while_asking");
        QTest::newRow("second click within 100 ms") << false;
        QTest::newRow("close request while the question is open") << true;
    }
    void close_request_while_one_is_pending_is_ignored()
    {
        QFETCH(bool, while_asking);
        AppFixture f;
        AppTestAccess::set_dirty(f.app(), true);
        // Two answers for one expected question: a second question, asked wrongly, would still be
        // answered and then show up in the count.
        f.prompts->yes_no_cancel_answers = {YesNoCancel::Cancel, YesNoCancel::Cancel};
        if (while_asking) {
            f.prompts->on_box = [&f](const FakePrompts::Shown &) {
                // Closes again from inside the open question. The condition limits this to the
                // first one, so a faulty second question can't set off further closes.
                if (questions(f) == 1)
                    f.root()->close();
            };
        }
        f.root()->close();
        // Both requests are made before the event loop runs again, so the first is certain to be
        // still pending.
        if (!while_asking)
            f.root()->close();
        QTRY_COMPARE(questions(f), 1);
        QTest::qWait(350); // a second sequence would have asked again by now
        QCOMPARE(questions(f), 1);
        QVERIFY(!destroyed_after_deferred_deletes(f));
        QCOMPARE(settings_bytes(f), FIXTURE_CONFIG);
    }

    // Needs the save flow and the export writers.
    void unsaved_data_answered_yes_saves_then_closes()
    {
        // Declared before the fixture and therefore destroyed after it, so the target folder
        // exists as long as the application does.
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("measurements.csv"));
        AppFixture f;
        f->ui().notebook->setCurrentIndex(0);
        AppTestAccess::data_cache(f.app()).push_back({QStringLiteral("2025-08-15 10:30:00.123"),
                                                      QStringLiteral("12.50"),
                                                      QStringLiteral("g")});
        AppTestAccess::set_dirty(f.app(), true);
        f.prompts->yes_no_cancel_answers = {YesNoCancel::Yes};
        f.prompts->save_file_answers = {target};
        f.root()->close();
        QTRY_COMPARE(questions(f), 1);
        // Checked without waiting: the file name is asked for in the same step that receives the
        // Yes.
        QCOMPARE(f.prompts->save_requests.size(), 1);
        QTRY_VERIFY(destroyed_after_deferred_deletes(f));
        QVERIFY(QFile::exists(target));
        QVERIFY(settings_written(f));
    }

    // Needs the serial connection, the reader worker and the line handler.
    void close_while_connected_data()
    {
        QTest::addColumn<bool>("measurement");
        QTest::addColumn<YesNoCancel>("answer");
        QTest::addColumn<bool>("closes");
        // Cancel is queued although no question is expected. If one were asked, the window would
        // stay open and the row would fail.
        QTest::newRow("nothing unsaved") << false << YesNoCancel::Cancel << true;
        QTest::newRow("unsaved, Cancel") << true << YesNoCancel::Cancel << false;
        QTest::newRow("unsaved, No") << true << YesNoCancel::No << true;
    }
    void close_while_connected()
    {
        QFETCH(bool, measurement);
        QFETCH(YesNoCancel, answer);
        QFETCH(bool, closes);
        // The terminal pair is declared before the fixture so that it outlives the application
        // holding the other end open.
        PtyPair pty;
        QVERIFY(pty.ok());
        auto port = std::make_shared<TestPortProvider>(QStringList{pty.slave_path()});
        AppFixture::Options options;
        options.ports = port;
        AppFixture f(options);
        f->ui().com_port_combo->show_text(pty.slave_path());
        f->connect_serial();
        QVERIFY(f->is_running());
        if (measurement) {
            QVERIFY(pty.send("+  12.50 g\r\n"));
            // The line arrives through the reader some time later. Closing before the flag is set
            // would test the case with nothing unsaved.
            QTRY_VERIFY(f->is_dirty());
        }
        f.prompts->yes_no_cancel_answers = {answer};
        f.root()->close();
        QVERIFY(!f->is_running()); // the request disconnects at once
        if (closes) {
            QTRY_VERIFY(destroyed_after_deferred_deletes(f));
            QVERIFY(settings_written(f));
        } else {
            QTRY_COMPARE(questions(f), 1);
            QTest::qWait(250);
            QVERIFY(!destroyed_after_deferred_deletes(f));
            // Cancel keeps the window but doesn't restore the connection, so the buttons must
            // offer connecting again.
            QVERIFY(!f->is_running());
            QVERIFY(f->ui().connect_button->isEnabled());
            QVERIFY(!f->ui().disconnect_button->isEnabled());
            QCOMPARE(settings_bytes(f), FIXTURE_CONFIG);
        }
        // Being connected is no reason to ask; the question depends on unsaved data alone.
        QCOMPARE(questions(f), measurement ? 1 : 0);
    }
};

QTEST_MAIN(TestShutdown)
#include "test_shutdown.moc"
