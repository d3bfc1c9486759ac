/*
 * Drives the main window's menu bar as a user would, by triggering actions or sending shortcut
 * keys, and checks what comes of it. Two lookups find a menu and then an item in it by the visible
 * text. Each test builds its own AppFixture, queues any answer a dialog will need in f.prompts
 * before it acts, and afterwards reads there which windows, messages and web pages were asked for.
 * The shortcut tests first show the window and wait until it is active.
 */
#include "support/app_fixture.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {

// The text as shown: the access-key marks are not part of it.
QString shown(const QAction *action)
{
    // text() returns a copy, so the action keeps its marks: "&File" compares as "File". Every
    // ampersand goes, so the titles compared here hold none.
    return action->text().remove(QLatin1Char('&'));
}

// Gives nullptr when no menu bears the title. Entries on the bar without a submenu are passed
// over, because action->menu() is null for them.
QMenu *menu_titled(QMainWindow *root, const QString &title)
{
    for (QAction *action : root->menuBar()->actions()) {
        if (action->menu() && shown(action) == title)
            return action->menu();
    }
    return nullptr;
}

// The first match wins. A missing menu and a missing item both give nullptr, so one QVERIFY on the
// result covers both cases.
QAction *item(QMainWindow *root, const QString &menu, const QString &text)
{
    QMenu *m = menu_titled(root, menu);
    if (!m)
        return nullptr;
    for (QAction *action : m->actions()) {
        if (shown(action) == text)
            return action;
    }
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestMenus : public QObject
{
    Q_OBJECT
private slots:
    void structure()
    {
        AppFixture f;
        QStringList menus;
        for (QAction *action : f.root()->menuBar()->actions())
            menus << shown(action);
        // The program's own menus come first; Help and About stay last, as they were.
        QCOMPARE(menus, (QStringList{QStringLiteral("File"), QStringLiteral("View"),
                                     QStringLiteral("Options"), QStringLiteral("Help"),
                                     QStringLiteral("About")}));

        // A separator has no text, which is why the File list holds an empty QString before Quit.
        // Whole lists are compared, so an added, missing or moved item fails.
        const std::pair<QString, QStringList> expected[] = {
            {QStringLiteral("Options"),
             {QStringLiteral("Reconnect Automatically"), QStringLiteral("Publishing...")}},
            {QStringLiteral("Help"),
             {QStringLiteral("Instructions"), QStringLiteral("Contact Information")}},
            {QStringLiteral("About"), {QStringLiteral("Version"), QStringLiteral("Ardvane")}},
            {QStringLiteral("View"), {QStringLiteral("Live Chart...")}},
            {QStringLiteral("File"),
             {QStringLiteral("Sessions..."), QStringLiteral("Save Data"), QString(),
              QStringLiteral("Quit")}}};
        for (const auto &[title, items] : expected) {
            QMenu *menu = menu_titled(f.root(), title);
            // Stops the test here if the menu is missing, before the pointer is used.
            QVERIFY(menu);
            QVERIFY(!menu->isTearOffEnabled());
            QStringList texts;
            for (QAction *action : menu->actions())
                texts << shown(action);
            QCOMPARE(texts, items);
        }
    }

    void items_open_their_windows_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window_title");
        QTest::newRow("instructions") << "Help"
                                      << "Instructions"
                                      << "Instructions";
        QTest::newRow("contact") << "Help"
                                 << "Contact Information"
                                 << "Contact Information";
        QTest::newRow("version") << "About"
                                 << "Version"
                                 << "Version Information";
    }
    void items_open_their_windows()
    {
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(QString, window_title);
        AppFixture f;
        // The fetched variable hides the helper of the same name, so the :: is needed to reach the
        // function.
        QAction *action = ::item(f.root(), menu, item);
        QVERIFY(action);
        action->trigger();
        // A list of one also proves that the window was opened only once. The two checks after it
        // rule out that the item went to the browser or raised another prompt.
        QCOMPARE(f.prompts->dialog_titles, QStringList{window_title});
        QVERIFY(f.prompts->opened_urls.isEmpty());
        QVERIFY(f.prompts->shown.isEmpty());
    }

    // File > Save Data stands for the Save Data button: enabled exactly when the button is,
    // and Ctrl+S does what a click on it does.
    void save_data_follows_the_button()
    {
        AppFixture f;
        f.root()->show();
        // Qt matches a window's shortcuts only while that window is active, so without this wait
        // the keys sent below could be lost.
        QVERIFY(QTest::qWaitForWindowActive(f.root()));
        QAction *save = item(f.root(), QStringLiteral("File"), QStringLiteral("Save Data"));
        QVERIFY(save);
        QCOMPARE(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QVERIFY(!save->isEnabled());
        // With nothing measured yet the action is disabled, and the shortcut must not get as far
        // as asking for a file name.
        QTest::keyClick(f.root(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(f.prompts->save_requests.isEmpty());

        f->_parse_packet("5 g");
        QVERIFY(f->ui().save_button->isEnabled());
        QVERIFY(save->isEnabled());
        // While running, saving is off although the measurement is still there; once the flag is
        // cleared it comes back. Each change of the flag is followed by an explicit update of the
        // button, and the menu item has to follow.
        AppTestAccess::set_running(f.app(), true);
        f->_update_save_button_state();
        QVERIFY(!save->isEnabled());
        AppTestAccess::set_running(f.app(), false);
        f->_update_save_button_state();
        QVERIFY(save->isEnabled());

        const QString path = f.home() + QStringLiteral("/readings.csv");
        // Queued before the key press, because the save request is answered while the key is being
        // handled.
        f.prompts->save_file_answers.push_back(path);
        QTest::keyClick(f.root(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f.prompts->save_requests.size(), 1);
        QVERIFY(QFile::exists(path));
        QVERIFY(!f->is_dirty());
    }

    // File > Quit (Ctrl+Q) is the window's close: the same question about unsaved data, and
    // Cancel keeps the window.
    void quit_closes_like_the_window_data()
    {
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<int>("answer"); // a YesNoCancel
        QTest::addColumn<bool>("closes");
        // With nothing unsaved no question comes up, so the queued Cancel goes unused and the
        // window closes. The answers travel as int to match the column type and are cast back in
        // the test.
        QTest::newRow("nothing unsaved") << false << int(YesNoCancel::Cancel) << true;
        QTest::newRow("unsaved, Cancel") << true << int(YesNoCancel::Cancel) << false;
        QTest::newRow("unsaved, No") << true << int(YesNoCancel::No) << true;
    }
    void quit_closes_like_the_window()
    {
        QFETCH(bool, unsaved);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        AppFixture f;
        f.root()->show();
        QVERIFY(QTest::qWaitForWindowActive(f.root()));
        QAction *quit = item(f.root(), QStringLiteral("File"), QStringLiteral("Quit"));
        QVERIFY(quit);
        QCOMPARE(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        if (unsaved)
            f->_parse_packet("5 g");
        f.prompts->yes_no_cancel_answers.push_back(YesNoCancel(answer));
        QTest::keyClick(f.root(), Qt::Key_Q, Qt::ControlModifier);
        if (closes) {
            // The QTRY macros keep the event loop turning until the condition holds or time runs
            // out, so the window may go away after the key press has returned.
            QTRY_VERIFY(f.window_destroyed());
        } else {
            QTRY_COMPARE(f.prompts->shown.size(), 1);
            QVERIFY(!f.window_destroyed());
            // The next request asks again.
            quit->trigger();
            QTRY_COMPARE(f.prompts->shown.size(), 2);
            QVERIFY(!f.window_destroyed());
        }
        // The question is asked exactly when there is unsaved data: "unsaved, No" closes the
        // window and still leaves one question on record.
        QCOMPARE(f.prompts->shown.isEmpty(), !unsaved);
        for (const FakePrompts::Shown &shown : std::as_const(f.prompts->shown)) {
            QCOMPARE(shown.kind, QStringLiteral("yes_no_cancel"));
            QCOMPARE(shown.title, QStringLiteral("Quit"));
            QCOMPARE(
                shown.text,
                QStringLiteral("You have unsaved data. Do you want to save it before quitting?"));
        }
    }

    // The key goes to the main window with no menu open, so the shortcut has to work from there.
    void f1_opens_the_instructions()
    {
        AppFixture f;
        f.root()->show();
        QVERIFY(QTest::qWaitForWindowActive(f.root()));
        QTest::keyClick(f.root(), Qt::Key_F1);
        QCOMPARE(f.prompts->dialog_titles, QStringList{QStringLiteral("Instructions")});
    }

    void website_opens_in_the_browser()
    {
        AppFixture f;
        QAction *action = item(f.root(), QStringLiteral("About"), QStringLiteral("Ardvane"));
        QVERIFY(action);
        action->trigger();
        // QStringLiteral takes only a string literal, so LOGGER_WEBSITE_URL has to be a macro that
        // expands to one.
        QCOMPARE(f.prompts->opened_urls, QList<QUrl>{QUrl(QStringLiteral(LOGGER_WEBSITE_URL))});
        QVERIFY(f.prompts->shown.isEmpty());
        QVERIFY(f.prompts->dialog_titles.isEmpty());
    }

    // Calls the method directly instead of going through the menu. The launcher's own error text
    // must come through at the end of the message.
    void website_launcher_failure_is_shown()
    {
        AppFixture f;
        f.prompts->open_url_error = QStringLiteral("no launcher available");
        f->open_about_us_website();
        QCOMPARE(f.prompts->shown.size(), 1);
        QCOMPARE(f.prompts->shown[0].kind, QStringLiteral("error"));
        QCOMPARE(f.prompts->shown[0].title, QStringLiteral("Error"));
        QCOMPARE(f.prompts->shown[0].text,
                 QStringLiteral("Could not open website. Error: no launcher available"));
    }
};

// The .moc file is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMenus)
#include "test_menus.moc"
