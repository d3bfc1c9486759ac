/*
 * Drives a ChoiceBox with synthetic mouse and key events in a window on screen and checks what it
 * shows and what counts as a choice. A test builds a BoxWindow in a given state, sends events to
 * the box or to its popup view, then reads the result back through shown_text(), currentIndex()
 * and the window's choice counter. The window has to be exposed and active before keys are sent,
 * which the BoxWindow constructor waits for. Functions ending in _data supply the rows for the
 * test of the same name, which runs once per row.
 */
#include "gui/widgets/choice_box.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The order matters to the tests: "gbk" and "gb2312" share a first letter and stand next to each
// other, and "ascii" comes first.
const QStringList ENCODINGS{"ascii", "utf-8", "gbk", "gb2312", "latin-1"};

// A shown window holding one box showing a value, counting the user's choices.
struct BoxWindow
{
    explicit BoxWindow(ChoiceBox::State state, const QString &value = QStringLiteral("ascii"))
    {
        auto *layout = new QVBoxLayout(&window);
        box = new ChoiceBox(ENCODINGS, state, &window);
        layout->addWidget(box);
        layout->addWidget(new QLineEdit(&window)); // somewhere else for the focus to be
        // Goes through show_text() rather than an index, so a test can start from a value that is
        // not in ENCODINGS, such as "UTF8" or "Latin1".
        box->show_text(value);
        // QComboBox emits activated for the user's choices only, even when the index stays the
        // same. Calls such as show_text() therefore leave the counter alone.
        QObject::connect(box, &QComboBox::activated, [this] { ++choices; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    // Shuts a popup that a test left open, as the opening test does, before the window and the box
    // it owns are destroyed.
    ~BoxWindow() { box->hidePopup(); }

    QWidget window;
    ChoiceBox *box = nullptr;
    int choices = 0;
};

// Reads the value as assistive technology gets it, which can differ from the painted text. The
// widget must be one for which Qt has an accessible interface.
QString accessible_value(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Value);
}

} // namespace

class TestChoiceBox : public QObject
{
    Q_OBJECT
private slots:
    void read_only_box_opens_like_a_drop_down_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click on the text") << "text";
        QTest::newRow("click on the arrow") << "arrow";
        QTest::newRow("Space") << "space";
        QTest::newRow("F4") << "f4";
        QTest::newRow("Alt+Down") << "alt+down";
    }
    void read_only_box_opens_like_a_drop_down()
    {
        QFETCH(QString, how);
        BoxWindow w(ChoiceBox::State::ReadOnly);
        ChoiceBox *box = w.box;
        // A combo box has a line edit only while it is editable, so a null pointer here shows that
        // the box is truly read-only.
        QVERIFY(!box->lineEdit()); // nothing to select or to place a text cursor in
        QVERIFY(!box->view()->isVisible());
        // Eight pixels from the left edge lies on the text, six from the right edge on the arrow.
        // Both clicks are at half height, so they land inside the box whatever the style's height.
        if (how == "text")
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        else if (how == "arrow")
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
        else if (how == "space")
            QTest::keyClick(box, Qt::Key_Space);
        else if (how == "f4")
            QTest::keyClick(box, Qt::Key_F4);
        else
            QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        // The popup may appear only after further events have run, so the check is repeated until
        // it holds or times out.
        QTRY_VERIFY(box->view()->isVisible());
        QCOMPARE(w.box->shown_text(), QStringLiteral("ascii")); // opening chooses nothing
    }

    void disabled_box_stays_shut()
    {
        BoxWindow w(ChoiceBox::State::ReadOnly);
        w.box->set_state(ChoiceBox::State::Disabled);
        QTest::mouseClick(w.box, Qt::LeftButton, {}, QPoint(8, w.box->height() / 2));
        // That nothing opens cannot be polled for, so a late popup gets 50 ms to show itself
        // before the check.
        QTest::qWait(50);
        QVERIFY(!w.box->view()->isVisible());
        QCOMPARE(w.box->shown_text(), QStringLiteral("ascii"));
    }

    void letter_picks_the_next_value_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("picked");
        QTest::newRow("first value with the letter") << "ascii"
                                                     << "g"
                                                     << "gbk";
        QTest::newRow("next value with the same letter") << "gbk"
                                                         << "g"
                                                         << "gb2312";
        // The search wraps round: after "gb2312" at index 3 come "latin-1", "ascii" and "utf-8",
        // none with a "g", and then "gbk".
        QTest::newRow("back to the first after the last") << "gb2312"
                                                          << "g"
                                                          << "gbk";
        QTest::newRow("from a value outside the list") << "UTF8"
                                                       << "u"
                                                       << "utf-8";
        QTest::newRow("capital letter") << "ascii"
                                        << "L"
                                        << "latin-1";
        // An empty third column means that no value matches: the start value must stay and no
        // choice may be counted.
        QTest::newRow("no value with the letter") << "ascii"
                                                  << "x"
                                                  << "";
    }
    void letter_picks_the_next_value()
    {
        QFETCH(QString, start);
        QFETCH(QString, key);
        QFETCH(QString, picked);
        BoxWindow w(ChoiceBox::State::ReadOnly, start);
        QCOMPARE(w.box->shown_text(), start);
        QTest::keyClicks(w.box, key);
        QCOMPARE(w.box->shown_text(), picked.isEmpty() ? start : picked);
        QCOMPARE(w.box->shown_text(), picked.isEmpty() ? start : picked);
        // One letter that finds a value is exactly one choice, just like picking it from the
        // popup.
        QCOMPARE(w.choices, picked.isEmpty() ? 0 : 1);
    }

    void value_outside_the_list_shows_as_stored()
    {
        BoxWindow w(ChoiceBox::State::ReadOnly);
        // Kept as the picture of the listed "ascii", to compare with the picture of a value
        // outside the list.
        const QImage listed = w.box->grab().toImage();
        w.box->show_text(QStringLiteral("ASCII")); // a hand-edited settings file
        // "ASCII" differs from the listed "ascii" in case alone, so the match is case-sensitive
        // and the box has no current item. The text then has to come from somewhere other than the
        // list.
        QCOMPARE(w.box->currentIndex(), -1);
        QCOMPARE(w.box->shown_text(), QStringLiteral("ASCII"));
        QCOMPARE(accessible_value(w.box), QStringLiteral("ASCII"));
        const QImage unlisted = w.box->grab().toImage();
        QVERIFY(unlisted != listed); // painted, not blank and not the old item
        w.box->show_text(QString());
        QVERIFY(w.box->grab().toImage() != unlisted);
        QVERIFY(w.box->shown_text().isEmpty());

        // A port scan fills the list anew and shows a listed value.
        w.box->show_text(QStringLiteral("COM9"));
        w.box->clear();
        w.box->addItems({QStringLiteral("COM1"), QStringLiteral("COM9")});
        w.box->show_text(QStringLiteral("COM9"));
        // COM9 is second on purpose: filling an empty combo box makes Qt select index 0 by itself,
        // so 1 can only come from show_text() finding the value.
        QCOMPARE(w.box->currentIndex(), 1);
        QCOMPARE(w.box->shown_text(), QStringLiteral("COM9"));
    }

    void choosing_the_shown_value_again_is_a_choice()
    {
        BoxWindow w(ChoiceBox::State::ReadOnly, QStringLiteral("gbk"));
        QTest::keyClick(w.box, Qt::Key_Space);
        QTRY_VERIFY(w.box->view()->isVisible());
        // While the popup is open the keys go to its view. Return accepts the highlighted row,
        // which is still "gbk".
        QTest::keyClick(w.box->view(), Qt::Key_Return);
        QTRY_VERIFY(!w.box->view()->isVisible());
        QCOMPARE(w.choices, 1);
        QCOMPARE(w.box->shown_text(), QStringLiteral("gbk"));
        QTest::keyClick(w.box, Qt::Key_Down); // the arrow keys step through the list
        // One step down from "gbk" at index 2 to index 3. It raises the counter from 1 to 2, so
        // arrow keys count as choices too.
        QCOMPARE(w.box->shown_text(), QStringLiteral("gb2312"));
        QCOMPARE(w.choices, 2);
    }

    // The Baud Rate box turns editable, disabled and back; the others read-only and disabled.
    void state_changes_keep_the_text_and_typing_data()
    {
        // The states travel as int, which QTest can store and print without the enum being
        // registered, and are cast back in the test.
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("then");
        const int normal = int(ChoiceBox::State::Normal);
        const int readonly = int(ChoiceBox::State::ReadOnly);
        const int disabled = int(ChoiceBox::State::Disabled);
        QTest::newRow("editable, disabled, editable") << normal << disabled;
        QTest::newRow("read-only, editable") << readonly << normal;
        QTest::newRow("editable, read-only") << normal << readonly;
        QTest::newRow("read-only, disabled, read-only") << readonly << disabled;
    }
    void state_changes_keep_the_text_and_typing()
    {
        QFETCH(int, first);
        QFETCH(int, then);
        // "Latin1" is not the listed "latin-1", so the text cannot be restored from an index; it
        // must survive each change of state by itself.
        BoxWindow w(ChoiceBox::State(first), QStringLiteral("Latin1"));
        w.box->set_state(ChoiceBox::State(then));
        QCOMPARE(w.box->shown_text(), QStringLiteral("Latin1"));
        QCOMPARE(accessible_value(w.box), QStringLiteral("Latin1"));
        w.box->set_state(ChoiceBox::State(first));
        QCOMPARE(w.box->shown_text(), QStringLiteral("Latin1"));
        // Back in the first state, a line edit must exist for Normal and must not for ReadOnly,
        // the two states the rows start from.
        QCOMPARE(bool(w.box->lineEdit()), first == int(ChoiceBox::State::Normal));
        if (w.box->lineEdit()) {
            // Typing still reaches the shown text through the new line edit.
            w.box->setFocus();
            // With everything selected the typed text replaces "Latin1" instead of being inserted
            // into it.
            w.box->lineEdit()->selectAll();
            QTest::keyClicks(w.box, QStringLiteral("koi8"));
            QCOMPARE(w.box->shown_text(), QStringLiteral("koi8"));
        } else {
            // Read-only again, the box treats the key as a letter search: from the unlisted
            // "Latin1", "a" finds "ascii".
            QTest::keyClicks(w.box, QStringLiteral("a"));
            QCOMPARE(w.box->shown_text(), QStringLiteral("ascii"));
        }
    }
};

QTEST_MAIN(TestChoiceBox)
#include "test_choice_box.moc"
