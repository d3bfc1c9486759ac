/*
 * Opens the version, instructions and contact windows through the application and checks their
 * placement, content, modality and clean-up. The call that opens a window returns after the window
 * has closed, so the checks on an open window run inside the on_dialog hook of the fixture's
 * prompts. A failed check in that hook leaves only the lambda, which is why the tests carry
 * results out in local variables and look at them afterwards. Two further tests call the centring
 * and icon functions directly, without one of these windows. main() sets up the screen before the
 * application object exists.
 */
#include "gui/dialogs/instructions_text.h"
#include "gui/dialogs/secondary_window.h"
#include "gui/widgets/toggle_switch.h"
#include "support/app_fixture.h"
#include "support/offscreen_screen.h"

#include "gui/panes/line_pane.h"
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <map>

namespace {

// The main window where the tests of placement expect it.
bool place_main_window(AppFixture &f, const QRect &geometry)
{
    f.root()->resize(geometry.size());
    f.root()->move(geometry.topLeft());
    f.root()->show();
    // The expected placements are worked out from this geometry, so a main window that ends up
    // elsewhere has to fail here and not as a wrong dialog position later.
    return QTest::qWaitForWindowExposed(f.root()) && f.root()->pos() == geometry.topLeft() &&
           f.root()->size() == geometry.size();
}

// An unknown name throws from at(), so a misspelt data row cannot pass by opening nothing.
void open_window(SerialDataLoggerApp &app, const QString &which)
{
    const std::map<QString, std::function<void()>> openers{
        {QStringLiteral("version"), [&app] { app.show_version_info(); }},
        {QStringLiteral("instructions"), [&app] { app.show_instructions(); }},
        {QStringLiteral("contact"), [&app] { app.show_contact_info(); }}};
    openers.at(which)();
}

// Matches the whole caption as it reads at this moment and returns null when no button has it. A
// button whose caption changes therefore has to be looked up before the change and kept by
// pointer.
QPushButton *button_captioned(QDialog &dialog, const QString &caption)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == caption)
            return button;
    }
    return nullptr;
}

// Through the window system, as a real click: modality applies there, unlike a click sent to a
// widget directly.
void click_in_main_window(AppFixture &f, QWidget *widget)
{
    // The event goes to the top-level window, so the widget's centre is translated to that
    // window's coordinates. The main window must have been shown before, since windowHandle() is
    // null until the native window exists.
    const QPoint at = widget->mapTo(f.root(), widget->rect().center());
    QTest::mouseClick(f.root()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

QString email()
{
    // QStringLiteral takes a string literal, so the macro has to expand to one.
    return QStringLiteral(LOGGER_CONTACT_EMAIL);
}

} // namespace

class TestInfoWindows : public QObject
{
    Q_OBJECT
private slots:
    void window_frame_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("resizable");
        // The positions centre each window on a main window at (100, 50) of 800 by 600. For this
        // one x is 100 + (800 - 280) / 2 = 360 and y is 50 + (600 - 140) / 2 = 280. The
        // instructions are as large as the main window and so land exactly on it.
        QTest::newRow("version") << "version"
                                 << "Version Information" << QRect(360, 280, 280, 140) << false;
        QTest::newRow("instructions") << "instructions"
                                      << "Instructions" << QRect(100, 50, 800, 600) << true;
        QTest::newRow("contact") << "contact"
                                 << "Contact Information" << QRect(350, 275, 300, 150) << false;
    }
    void window_frame()
    {
        QFETCH(QString, which);
        QFETCH(QString, title);
        QFETCH(QRect, geometry);
        QFETCH(bool, resizable);
        AppFixture f;
        QVERIFY(place_main_window(f, QRect(100, 50, 800, 600)));
        // Tells a hook that ran from one that was never called, in which case none of the checks
        // below would have been made.
        bool seen = false;
        // Turns null by itself when the dialog is deleted, so it can be asked after the window is
        // gone.
        QPointer<QDialog> window;
        f.prompts->on_dialog = [&](QDialog &d) {
            seen = true;
            window = &d;
            QCOMPARE(d.windowTitle(), title);
            QVERIFY(d.isVisible());
            QCOMPARE(d.pos(), geometry.topLeft());
            QCOMPARE(d.size(), geometry.size());
            // A window of fixed size has equal minimum and maximum sizes.
            QCOMPARE(d.minimumSize() != d.maximumSize(), resizable);
            QCOMPARE(d.parentWidget(), f.root());
            QVERIFY(d.windowHandle());
            // The window system keeps a dialog above its transient parent, which is a relation
            // between native windows and is checked apart from the widget parent.
            QCOMPARE(d.windowHandle()->transientParent(), f.root()->windowHandle());
            QCOMPARE(d.windowModality(), Qt::ApplicationModal);
            QCOMPARE(QApplication::activeModalWidget(), &d);
        };
        open_window(f.app(), which);
        QVERIFY(seen);
        // The whole list is compared, so a second window opened along the way would fail too.
        QCOMPARE(f.prompts->dialog_titles, QStringList{title});
        QVERIFY2(window.isNull(), "the window is destroyed when it closes");
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
#ifndef Q_OS_WIN
        QVERIFY(f.printed.isEmpty()); // the icon and its failure line are for Windows only
#endif
    }

    void center_toplevel_reads_the_main_window_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        // x is 100 + (800 - 500) / 2 = 250 and y is 50 + (600 - 200) / 2 = 250.
        QTest::newRow("welcome") << QRect(100, 50, 800, 600) << QSize(500, 200) << QPoint(250, 250);
        // (799 - 800) / 2 is -0.5 and has to become -1. Plain integer division in C++ would cut it
        // to 0.
        QTest::newRow("wider than main rounds down")
            << QRect(0, 0, 799, 600) << QSize(800, 600) << QPoint(-1, 0);
        // (500 - 600) / 2 gives -50: a negative position is kept and not pulled back to the
        // screen's edge.
        QTest::newRow("taller than main goes above")
            << QRect(0, 0, 800, 500) << QSize(800, 600) << QPoint(0, -50);
    }
    void center_toplevel_reads_the_main_window()
    {
        QFETCH(QRect, main);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        AppFixture f;
        QVERIFY(place_main_window(f, main));
        // Qt::Dialog makes the child a window of its own, so pos() is in screen coordinates and
        // not relative to the main window.
        QWidget window(f.root(), Qt::Dialog);
        f->center_toplevel(&window, size.width(), size.height());
        QCOMPARE(window.pos(), expected);
        QCOMPARE(window.size(), size);
    }

    void version_content_and_ok()
    {
        AppFixture f;
        f.root()->show();
        bool closed_by_ok = false;
        f.prompts->on_dialog = [&](QDialog &d) {
            const auto labels = d.findChildren<QLabel *>();
            QCOMPARE(labels.size(), 1);
            QLabel *label = labels.first();
            QCOMPARE(label->text(), QStringLiteral("V1.7 (Release in 2025-08)"));
            // A font from a style sheet reaches the widget when it is polished. Without this,
            // font() could still give the inherited one.
            label->ensurePolished();
            QCOMPARE(label->font().family(), QStringLiteral("Segoe UI"));
            QCOMPARE(label->font().pointSize(), 12);
            QVERIFY(label->font().bold());
            QCOMPARE(d.findChildren<QPushButton *>().size(), 1);
            QPushButton *ok = button_captioned(d, QStringLiteral("OK"));
            QVERIFY(ok);
            QCOMPARE(ok->property("role").toString(), QStringLiteral("primary"));
            QVERIFY(label->geometry().bottom() < ok->geometry().top());
            // The tolerance is for integer rounding: a label filling a 280 wide window spans 0 to
            // 279 and has its centre at 139, while half the width is 140.
            QVERIFY(qAbs(label->geometry().center().x() - d.width() / 2) <= 1);
            QVERIFY(qAbs(ok->geometry().center().x() - d.width() / 2) <= 1);
            QTest::mouseClick(ok, Qt::LeftButton);
            // Read here because the dialog no longer exists once show_version_info() has returned.
            // An early exit from the hook leaves the flag false, which fails the test below.
            closed_by_ok = !d.isVisible() && d.result() == QDialog::Accepted;
        };
        f->show_version_info();
        QVERIFY(closed_by_ok);
    }

    void instructions_content_is_read_only()
    {
        AppFixture f;
        f.root()->show();
        bool seen = false;
        f.prompts->on_dialog = [&](QDialog &d) {
            seen = true;
            const auto areas = d.findChildren<QTextEdit *>();
            QCOMPARE(areas.size(), 1);
            QTextEdit *area = areas.first();
            QCOMPARE(area->toPlainText(), instructions_text());
            QVERIFY(area->isReadOnly());
            QVERIFY(area->isEnabled());
            QCOMPARE(area->lineWrapMode(), QTextEdit::WidgetWidth);
            QCOMPARE(area->wordWrapMode(), QTextOption::WordWrap);
            QCOMPARE(area->document()->documentMargin(), 10.0);
            QCOMPARE(area->geometry(), d.rect()); // fills the window
            QVERIFY(d.findChildren<QPushButton *>().isEmpty());

            // The flag alone does not prove that typing is refused, so real keys are sent:
            // letters, and both keys that delete.
            area->setFocus();
            QTest::keyClicks(area, QStringLiteral("typed"));
            QTest::keyClick(area, Qt::Key_Delete);
            QTest::keyClick(area, Qt::Key_Backspace);
            QCOMPARE(area->toPlainText(), instructions_text());

            // Enlarging the window enlarges the text.
            d.resize(1000, 700);
            // Retried because the layout may pass the new size on through a later event.
            QTRY_COMPARE(area->size(), QSize(1000, 700));
        };
        f->show_instructions();
        QVERIFY(seen);
    }

    void contact_content()
    {
        AppFixture f;
        f.root()->show();
        bool seen = false;
        f.prompts->on_dialog = [&](QDialog &d) {
            seen = true;
            QStringList texts;
            for (QLabel *label : d.findChildren<QLabel *>())
                texts << label->text();
            // Comparing the lists fixes the number of labels and their order as well as the words.
            QCOMPARE(texts,
                     (QStringList{QStringLiteral("For questions or suggestions, please contact:"),
                                  email()}));
            auto *email_label = d.findChild<QLabel *>(QStringLiteral("email_label"));
            QVERIFY(email_label);
            email_label->ensurePolished();
            QCOMPARE(email_label->font().family(), QStringLiteral("Segoe UI"));
            QCOMPARE(email_label->font().pointSize(), 10);
            QVERIFY(email_label->font().bold());
            QCOMPARE(email_label->property("role").toString(), QStringLiteral("primary"));
            const auto buttons = d.findChildren<QPushButton *>();
            QCOMPARE(buttons.size(), 1);
            QPushButton *copy = buttons.first();
            QCOMPARE(copy->text(), QStringLiteral("Copy Email"));
            // geometry() is relative to the direct parent, which may be a container inside the
            // dialog. Mapping both to the dialog makes the two rectangles comparable.
            const QRect copy_rect(copy->mapTo(&d, QPoint(0, 0)), copy->size());
            const QRect email_rect(email_label->mapTo(&d, QPoint(0, 0)), email_label->size());
            QVERIFY(email_rect.bottom() < copy_rect.top());
            // Keeps a margin of 10 pixels. In a window of 300 by 150 the button's bottom may be at
            // most 140, and the address may reach to 290 on the right.
            QVERIFY(copy_rect.bottom() <= d.height() - 10);
            QVERIFY(email_rect.right() <= d.width() - 10);
            QVERIFY(qAbs(copy_rect.center().x() - d.width() / 2) <= 1);
            // Opening the window must not touch the clipboard; that is left to the button.
            QVERIFY(f.prompts->clipboard_writes.isEmpty());
        };
        f->show_contact_info();
        QVERIFY(seen);
    }

    void copy_email_twice_reverts_after_the_first_press()
    {
        AppFixture f;
        f.root()->show();
        QElapsedTimer clock;
        // -1 stands for a moment that was not reached. If the hook stops early, reverted keeps it
        // and the check on the times fails.
        qint64 second_press = -1;
        qint64 reverted = -1;
        QString caption_before_second_press;
        f.prompts->on_dialog = [&](QDialog &d) {
            QPushButton *copy = button_captioned(d, QStringLiteral("Copy Email"));
            QVERIFY(copy);
            clock.start();
            QTest::mouseClick(copy, Qt::LeftButton);
            QCOMPARE(copy->text(), QStringLiteral("Copied!"));
            // Well inside the time the caption stays changed. With presses at about 0 and 700 ms,
            // the two timers come due near 1500 and 2200 ms, far enough apart to tell which one
            // put the caption back.
            QTest::qWait(700);
            caption_before_second_press = copy->text();
            QTest::mouseClick(copy, Qt::LeftButton);
            second_press = clock.elapsed();
            QCOMPARE(copy->text(), QStringLiteral("Copied!"));
            QVERIFY(QTest::qWaitFor([copy] { return copy->text() == QStringLiteral("Copy Email"); },
                                    5000));
            reverted = clock.elapsed();
            // The second press's timer comes due later and leaves the caption as it is.
            QTest::qWait(int(second_press + 1600 - clock.elapsed()));
            QCOMPARE(copy->text(), QStringLiteral("Copy Email"));
        };
        f->show_contact_info();
        // Shows that the second press fell while the caption was still changed, without which the
        // case would be two separate presses.
        QCOMPARE(caption_before_second_press, QStringLiteral("Copied!"));
        // The first press's timer did it: the second one cannot have been due yet.
        QVERIFY2(reverted >= 0 && reverted < second_press + 1500,
                 qPrintable(QStringLiteral("second press at %1 ms, caption back at %2 ms")
                                .arg(second_press)
                                .arg(reverted)));
        // The second press copies again even though the caption did not change.
        QCOMPARE(f.prompts->clipboard_writes, (QStringList{email(), email()}));
    }

    // A screen reader hears the caption the button shows: "Copied!", then "Copy Email" again.
    void copy_email_caption_is_the_accessible_name()
    {
        AppFixture f;
        f.root()->show();
        QStringList names;
        f.prompts->on_dialog = [&](QDialog &d) {
            QPushButton *copy = button_captioned(d, QStringLiteral("Copy Email"));
            QVERIFY(copy);
            // The same interface object is asked three times, so a name stored at the first query
            // would show up as a repeated "Copy Email".
            QAccessibleInterface *button = QAccessible::queryAccessibleInterface(copy);
            QVERIFY(button);
            names << button->text(QAccessible::Name);
            QTest::mouseClick(copy, Qt::LeftButton);
            names << button->text(QAccessible::Name);
            // The last name can be read only after the timer has put the caption back.
            QVERIFY(QTest::qWaitFor([copy] { return copy->text() == QStringLiteral("Copy Email"); },
                                    5000));
            names << button->text(QAccessible::Name);
        };
        f->show_contact_info();
        QCOMPARE(names, (QStringList{"Copy Email", "Copied!", "Copy Email"}));
    }

    void copy_email_timer_after_close_touches_nothing()
    {
        AppFixture f;
        f.root()->show();
        QPointer<QPushButton> copy;
        QPointer<QDialog> window;
        f.prompts->on_dialog = [&](QDialog &d) {
            window = &d;
            copy = button_captioned(d, QStringLiteral("Copy Email"));
            QVERIFY(copy);
            QTest::mouseClick(copy, Qt::LeftButton);
            QCOMPARE(copy->text(), QStringLiteral("Copied!"));
            // closed right away, well before the caption's timer is due
        };
        f->show_contact_info();
        // Both pointers must be null before the wait begins, otherwise the timer would still find
        // a live button.
        QVERIFY(window.isNull());
        QVERIFY(copy.isNull());
        QTest::qWait(1700); // the timer's moment passes without a window to touch
        QCOMPARE(f.prompts->clipboard_writes, QStringList{email()});

        // A press with no window open still copies, and reaches for no button.
        f->copy_email();
        // Gives anything the call may have put in the event queue a chance to run before the
        // count.
        QTest::qWait(50);
        QCOMPARE(f.prompts->clipboard_writes, (QStringList{email(), email()}));
    }

    void main_window_keeps_running_behind_and_is_blocked()
    {
        AppFixture f;
        f.root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.root()));
        // Stands in for the queue pump: a timer on the GUI thread that appends to a pane.
        int appended_while_open = 0;
        // At 20 ms a tick, the three that the hook waits for take about 60 ms. They can arrive
        // only if events are still delivered while the window is open.
        QTimer pump;
        pump.setInterval(20);
        connect(&pump, &QTimer::timeout, [&] {
            f->ui().debug_console->appendText(QStringLiteral("[10:30:00.123] RAW → +  12.50 g\n"));
            // Ticks before the window opens or after it closes do not count.
            if (qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                ++appended_while_open;
        });
        pump.start();
        bool toggle_blocked = false;
        f.prompts->on_dialog = [&](QDialog &) {
            QVERIFY(QTest::qWaitFor([&] { return appended_while_open >= 3; }, 5000));
            // The state is compared with its value just before the click, so the test does not
            // depend on how the switch starts.
            const bool before = f->auto_scroll_var();
            click_in_main_window(f, f->ui().auto_scroll_check);
            toggle_blocked = f->auto_scroll_var() == before;
        };
        f->show_instructions();
        pump.stop();
        QVERIFY(appended_while_open >= 3);
        QVERIFY(f->ui().debug_console->lineCount() > appended_while_open);
        QVERIFY2(toggle_blocked, "the main window takes no input while the window is open");
        // The same click at the same place now works. This shows that the earlier one was stopped
        // by the open window and did not simply miss the switch.
        const bool before = f->auto_scroll_var();
        click_in_main_window(f, f->ui().auto_scroll_check);
        QCOMPARE(f->auto_scroll_var(), !before);
    }

    void icon_failure_line_data()
    {
        QTest::addColumn<bool>("file_exists");
        QTest::addColumn<QString>("failure_line");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<bool>("icon_set");
        const QString line = QStringLiteral("Warning: 'Ardvane.ico' not found.");
        // In this row and the next the file is missing; what differs is the line passed in. An
        // empty line means that nothing is printed, and not that a blank line is.
        QTest::newRow("missing file prints the window's line")
            << false << line << QStringList{line} << false;
        QTest::newRow("missing file, silent window")
            << false << QString() << QStringList{} << false;
        QTest::newRow("usable file") << true << line << QStringList{} << true;
    }
    void icon_failure_line()
    {
        QFETCH(bool, file_exists);
        QFETCH(QString, failure_line);
        QFETCH(QStringList, printed);
        QFETCH(bool, icon_set);
        QTemporaryDir dir;
        // The name differs from the one in the failure line, so the printed text has to be the
        // caller's line and cannot be built from the path. save() picks the format by the suffix.
        const QString path = dir.filePath(QStringLiteral("Ardvane.png"));
        if (file_exists) {
            QImage image(32, 32, QImage::Format_ARGB32);
            image.fill(Qt::darkBlue);
            QVERIFY(image.save(path));
        }
        QWidget window;
        QStringList lines;
        set_secondary_window_icon(&window, path, failure_line,
                                  [&lines](const QString &l) { lines << l; });
        QCOMPARE(lines, printed);
        // A widget with no icon of its own reports the application's icon, so a non-null icon is
        // not enough: its cache key has to differ from the application's.
        QCOMPARE(!window.windowIcon().isNull() &&
                     window.windowIcon().cacheKey() != QApplication::windowIcon().cacheKey(),
                 icon_set);
    }
};

// The placements are those of a desktop screen, larger than every window.
int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform and screens when it is
    // constructed.
    if (!use_offscreen_screen(1920, 1200))
        return 2;
    QApplication app(argc, argv);
    TestInfoWindows test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_info_windows.moc"
