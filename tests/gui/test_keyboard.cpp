// The main window by keyboard alone: access keys, tab switching, the focus after Connect and
// Disconnect.
#include "gui/panes/line_pane.h"
#include "gui/widgets/choice_box.h"
#include "support/pty_rig.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Sends synthetic key presses to the main window and checks where the focus, the current tab and
// the connection state end up. Test rows name a control as text, and field() turns that name into
// a widget of the window built for that row. Tests that depend on the focus call show_active()
// first, because Qt reports no focus widget while the application has no active window. Each test
// function builds its own AppFixture or PtyRig on the stack, so every row starts with a new
// window.
QString without_marks(QString text)
{
    // The parameter is a copy, so remove() leaves the caller's string alone. It drops every
    // ampersand: "&File" gives "File".
    return text.remove(QLatin1Char('&'));
}

// The map is rebuilt on each call because its pointers belong to the window of the given app. An
// unknown name makes at() throw. "notebook" gives the tab bar, not the tab widget around it.
QWidget *field(SerialDataLoggerApp &a, const QString &name)
{
    const std::map<QString, QWidget *> fields{{"com_port_combo", a.ui().com_port_combo},
                                              {"baud_rate_combo", a.ui().baud_rate_combo},
                                              {"parity_combo", a.ui().parity_combo},
                                              {"time_format_combo", a.ui().time_format_combo},
                                              {"file_path_entry", a.ui().file_path_entry},
                                              {"connect_button", a.ui().connect_button},
                                              {"data_display", a.ui().data_display},
                                              {"notebook", a.ui().notebook->tabBar()}};
    return fields.at(name);
}

// Activation is only a request to the window system, so this waits for it and returns false on a
// timeout. Callers have to check the result before they rely on the focus.
bool show_active(QWidget *window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT
private slots:
    // Every label of the window and every menu has its own letter; Alt+H is the Help menu.
    void access_keys_are_unique()
    {
        AppFixture f;
        QMap<int, QString> owners;
        // A failed check returns from the lambda only: the test is marked as failed, the loops go
        // on, and the first owner keeps the key.
        const auto claim = [&owners](const QString &text) {
            const QKeySequence keys = QKeySequence::mnemonic(text);
            QVERIFY2(!keys.isEmpty(), qPrintable(text + QStringLiteral(" has no access key")));
            const int key = keys[0].toCombined();
            QVERIFY2(!owners.contains(key),
                     qPrintable(text + QStringLiteral(" shares its key with ") + owners[key]));
            owners[key] = text;
        };
        for (QLabel *label : f.root()->findChildren<QLabel *>()) {
            // Qt gives a label's mnemonic an effect only when the label has a buddy, so other
            // labels need no letter.
            if (label->buddy())
                claim(label->text());
        }
        QStringList menus;
        for (QAction *action : f.root()->menuBar()->actions()) {
            claim(action->text());
            menus << without_marks(action->text());
            // A new map for each menu: item letters must differ within their own menu, but may
            // repeat a letter used by a label or another menu.
            QMap<int, QString> items;
            for (QAction *item : action->menu()->actions()) {
                if (item->isSeparator())
                    continue;
                const QKeySequence keys = QKeySequence::mnemonic(item->text());
                QVERIFY2(!keys.isEmpty(), qPrintable(item->text()));
                QVERIFY2(!items.contains(keys[0].toCombined()), qPrintable(item->text()));
                items[keys[0].toCombined()] = item->text();
            }
        }
        QCOMPARE(menus, (QStringList{"File", "View", "Options", "Help", "About"}));
        const QList<QAction *> bar = f.root()->menuBar()->actions();
        // The comparison of the menu names above has to pass first: it ensures that positions 3
        // and 4 exist, as value() would give null beyond the end.
        QCOMPARE(QKeySequence::mnemonic(bar.value(3)->text()), QKeySequence(Qt::ALT | Qt::Key_H));
        QCOMPARE(QKeySequence::mnemonic(bar.value(4)->text()), QKeySequence(Qt::ALT | Qt::Key_A));
        // Catches a label that lost its buddy: the loop would skip it without a failure and leave
        // 14 owners.
        QCOMPARE(owners.size(), 15); // ten labels, five menus
    }

    void label_keys_reach_their_boxes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("label");
        QTest::newRow("Alt+I: File Path") << int(Qt::Key_I) << "file_path_entry"
                                          << "File Path:";
        QTest::newRow("Alt+R: Parity") << int(Qt::Key_R) << "parity_combo"
                                       << "Parity:";
        QTest::newRow("Alt+P: COM Port") << int(Qt::Key_P) << "com_port_combo"
                                         << "COM Port:";
        QTest::newRow("Alt+T: Time Format") << int(Qt::Key_T) << "time_format_combo"
                                            << "Time Format:";
    }
    void label_keys_reach_their_boxes()
    {
        QFETCH(int, key);
        QFETCH(QString, target);
        QFETCH(QString, label);
        AppFixture f;
        QVERIFY(show_active(f.root()));
        // The focus starts on a control that is no row's target, so reaching the box can only be
        // the work of the key.
        f->ui().connect_button->setFocus();
        QTest::keyClick(f->ui().connect_button, Qt::Key(key), Qt::AltModifier);
        QWidget *expected = field(f.app(), target);
        QWidget *focused = QApplication::focusWidget();
        // The focus may also sit in a direct child of the box, which counts as reaching it.
        QVERIFY(focused == expected || (focused && focused->parentWidget() == expected));
        // The letter is marked, not shown: the label reads as before.
        QLabel *owner = nullptr;
        for (QLabel *l : f.root()->findChildren<QLabel *>()) {
            if (l->buddy() == expected)
                owner = l;
        }
        QVERIFY(owner);
        QCOMPARE(without_marks(owner->text()), label);
    }

    // From any control of the window, forward and back, past the last tab to the first.
    void tab_keys_switch_from_anywhere_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int ctrl = int(Qt::ControlModifier);
        const int ctrl_shift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Tab in the path entry")
            << "file_path_entry" << int(Qt::Key_Tab) << ctrl;
        QTest::newRow("Ctrl+Tab in the Data Display") << "data_display" << int(Qt::Key_Tab) << ctrl;
        QTest::newRow("Ctrl+Tab on the tab bar") << "notebook" << int(Qt::Key_Tab) << ctrl;
        QTest::newRow("Ctrl+PgDown in the baud box")
            << "baud_rate_combo" << int(Qt::Key_PageDown) << ctrl;
        QTest::newRow("Ctrl+PgUp on a button") << "connect_button" << int(Qt::Key_PageUp) << ctrl;
        // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift. This row and the next send
        // one form each, and both must step back.
        QTest::newRow("Ctrl+Shift+Tab in a box")
            << "parity_combo" << int(Qt::Key_Backtab) << ctrl_shift;
        QTest::newRow("Ctrl+Shift+Tab as Tab with Shift")
            << "file_path_entry" << int(Qt::Key_Tab) << ctrl_shift;
    }
    void tab_keys_switch_from_anywhere()
    {
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        AppFixture f;
        QVERIFY(show_active(f.root()));
        QWidget *widget = field(f.app(), start);
        widget->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(widget->hasFocus() || widget->isAncestorOf(QApplication::focusWidget()));
        QStringList tabs;
        // One expected list serves both directions. From index 0 of two tabs, forward goes 0, 1, 0
        // with the wrap on the second press; back goes 0, 1, 0 with the wrap on the first.
        for (int press = 0; press < 2; ++press) {
            // Looked up again for each press, because a tab switch can hide the focused widget and
            // move the focus. The window itself takes the key when nothing has the focus.
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : f.root();
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            tabs << f->ui().notebook->tabText(f->ui().notebook->currentIndex());
        }
        QCOMPARE(tabs, (QStringList{"Debug Console", "Data Display"}));
        QVERIFY(f.prompts->shown.isEmpty());
    }

    // Space on Connect, then Space on Disconnect: each time the focus lands on the other button,
    // so a second Space undoes the first instead of reaching Clear Data.
    void focus_moves_to_the_other_connection_button()
    {
        PtyRig rig;
        auto &a = rig.app();
        QVERIFY(show_active(rig.f.root()));
        // A marker for Clear Data: this one line must still be the only one in the cache after
        // three presses of Space.
        AppTestAccess::debug_log_cache(a).append(QStringLiteral("[10:29:00.000] RAW → kept\n"));
        a.ui().connect_button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(a.ui().connect_button->hasFocus());

        QTest::keyClick(a.ui().connect_button, Qt::Key_Space);
        // Checked without waiting, so the click has to connect and move the focus before
        // keyClick() returns.
        QVERIFY(a.is_running());
        QCOMPARE(QApplication::focusWidget(), a.ui().disconnect_button);

        // Sent to whatever has the focus, not to a named button, so the key follows the path a
        // user's second Space would take.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(!a.is_running());
        QCOMPARE(QApplication::focusWidget(), a.ui().connect_button);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(a.is_running());
        QCOMPARE(a.debug_log_cache().size(), 1);
        QVERIFY(rig.f.prompts->shown.isEmpty());
    }

    // A disconnect the user did not start from the button (a lost port) leaves the focus where
    // the user is working.
    void disconnect_elsewhere_keeps_the_focus()
    {
        PtyRig rig;
        auto &a = rig.app();
        QVERIFY(show_active(rig.f.root()));
        QVERIFY(rig.connect());
        a.ui().file_path_entry->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(a.ui().file_path_entry->hasFocus());
        // Called directly, with no button pressed, to stand for a disconnect that comes from
        // elsewhere.
        a.disconnect_serial();
        QCOMPARE(QApplication::focusWidget(), a.ui().file_path_entry);
        // Shows that the disconnect took effect, so the focus did not stay merely because nothing
        // happened.
        QVERIFY(a.ui().connect_button->isEnabled());
    }
};

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
