#include "support/app_fixture.h"
#include "support/cache_contents.h"

#include "gui/panes/line_pane.h"
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

bool at_end(LinePane *pane)
{
    const QScrollBar *bar = pane->verticalScrollBar();
    return bar->maximum() > 0 && bar->value() == bar->maximum();
}

void feed(AppFixture &f, int measurements)
{
    for (int i = 0; i < measurements; ++i)
        f->_parse_packet(QByteArray::number(i) + " g");
}

// The invariant the user sees: the console is the log cache joined, the display one line per
// record.
void check_panes_match_caches(AppFixture &f)
{
    QCOMPARE(f->ui().debug_console->toPlainText(),
             entries_in(f->debug_log_cache()).join(QString()));
    QString display;
    for (const MeasurementRecord &r : f->data_cache())
        display += u"["_s + r.timestamp + u"] --> "_s + r.value + u' ' + r.unit + u'\n';
    QCOMPARE(f->ui().data_display->toPlainText(), display);
}

} // namespace

class TestPanes : public QObject
{
    Q_OBJECT
private slots:
    // Nobody needs to flush by hand: the next turn of the event loop brings the panes up to
    // date, whoever appended.
    void event_loop_brings_panes_up_to_date()
    {
        AppFixture f;
        feed(f, 5);
        f->_log_to_console(u"ab\ncd"_s);
        QCoreApplication::processEvents();
        check_panes_match_caches(f);
        QCOMPARE(entries_in(f->debug_log_cache()).last(), u"[10:30:00.123] RAW \u2192 ab\ncd\n"_s);
        // One cache entry, two pane lines, only the first with the time.
        QVERIFY(f->ui().debug_console->toPlainText().endsWith(u"RAW \u2192 ab\ncd\n"_s));
    }

    // A lone CR or LF inside a received line is one cache entry shown over two pane lines.
    void line_breaks_inside_a_line()
    {
        AppFixture f;
        f->_parse_packet("ab\rcd");
        f->_parse_packet("ef\ngh 5 g");
        f->_flush_panes();
        QCOMPARE(entries_in(f->debug_log_cache()),
                 (QStringList{u"[10:30:00.123] RAW \u2192 ab\rcd\n"_s,
                              u"[10:30:00.123] RAW \u2192 ef\ngh 5 g\n"_s}));
        QCOMPARE(f->ui().debug_console->lineCount(), 4 + 1);
        QCOMPARE(f->ui().debug_console->line(1), u"cd"_s);
        QCOMPARE(f->ui().debug_console->line(3), u"gh 5 g"_s);
    }

    // Under a flood each pane takes everything pending in one insert.
    // Only scrolling waits for the flush: whatever reads a pane mid-tick (a box, a save) sees
    // every line handled so far.
    void panes_hold_each_line_as_soon_as_it_is_handled()
    {
        AppFixture f;
        feed(f, 50);
        f->_parse_packet("\xff");
        check_panes_match_caches(f);
        QCOMPARE(f->ui().debug_console->lineCount(), 51 + 1);
        QCOMPARE(f->ui().data_display->lineCount(), 50 + 1);
    }

    void console_always_follows_display_only_with_auto_scroll()
    {
        AppFixture f;
        f.root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.root()));
        feed(f, 200);
        f->_flush_panes();
        QVERIFY(at_end(f->ui().data_display));
        QVERIFY(at_end(f->ui().debug_console));

        // The user scrolls both panes up and turns Auto-scroll off.
        f->ui().data_display->verticalScrollBar()->setValue(0);
        f->ui().debug_console->verticalScrollBar()->setValue(0);
        f->ui().auto_scroll_check->setChecked(false);
        feed(f, 50);
        QCoreApplication::processEvents();
        QCOMPARE(f->ui().data_display->verticalScrollBar()->value(), 0);
        QVERIFY(at_end(f->ui().debug_console));
        check_panes_match_caches(f);

        // Turning it on scrolls nothing by itself; the next measurement does.
        f->ui().auto_scroll_check->setChecked(true);
        QCoreApplication::processEvents();
        QCOMPARE(f->ui().data_display->verticalScrollBar()->value(), 0);
        feed(f, 1);
        QCoreApplication::processEvents();
        QVERIFY(at_end(f->ui().data_display));
    }

    void clear_while_stopped_asks_nothing()
    {
        AppFixture f;
        f->ui().notebook->setCurrentIndex(1);
        feed(f, 3);
        f->_flush_panes();
        feed(f, 2); // still pending: dropped with the rest
        QVERIFY(f->is_dirty());
        f->clear_data_and_display();
        QCoreApplication::processEvents();
        QVERIFY(f.prompts->shown.isEmpty());
        QVERIFY(f->data_cache().empty());
        QVERIFY(f->debug_log_cache().isEmpty());
        QVERIFY(f->ui().data_display->toPlainText().isEmpty());
        QVERIFY(f->ui().debug_console->toPlainText().isEmpty());
        QCOMPARE(f->records_received(), 0);
        QVERIFY(!f->is_dirty());
        QCOMPARE(f->ui().status_label->text(),
                 u"Status: Display and cache cleared. | Records: 0"_s);
        QVERIFY(!f->ui().save_button->isEnabled());
        f->ui().notebook->setCurrentIndex(0);
        QVERIFY(!f->ui().save_button->isEnabled());
    }

    void clear_with_empty_panes_still_reports()
    {
        AppFixture f;
        f->clear_data_and_display();
        QCOMPARE(f->ui().status_label->text(),
                 u"Status: Display and cache cleared. | Records: 0"_s);
    }

    void clear_while_running_cancelled_changes_nothing()
    {
        AppFixture f;
        feed(f, 2);
        AppTestAccess::set_running(f.app(), true);
        f->update_status(u"Connected to COM3"_s, u"success"_s);
        f.prompts->ok_cancel_answers = {false};
        QString console_during_question;
        f.prompts->on_box = [&f, &console_during_question](const FakePrompts::Shown &) {
            console_during_question = f->ui().debug_console->toPlainText();
        };
        f->clear_data_and_display();
        QCOMPARE(f.prompts->shown.size(), 1);
        QCOMPARE(f.prompts->shown[0].kind, u"ok_cancel"_s);
        QCOMPARE(f.prompts->shown[0].title, u"Clear Data"_s);
        QCOMPARE(f.prompts->shown[0].text,
                 u"This will clear both displays and the internal cache. Continue?"_s);
        // The panes were current while the question was open.
        QCOMPARE(console_during_question, entries_in(f->debug_log_cache()).join(QString()));
        QCOMPARE(f->data_cache().size(), size_t(2));
        QCOMPARE(f->debug_log_cache().size(), 2);
        QCOMPARE(f->records_received(), 2);
        QVERIFY(f->is_dirty());
        QCOMPARE(f->ui().status_label->text(), u"Status: Connected to COM3 | Records: 2"_s);
        QCoreApplication::processEvents();
        check_panes_match_caches(f);
        AppTestAccess::set_running(f.app(), false);
    }

    // Lines that arrive while the question is open are cleared with the rest; acquisition
    // goes on and the next measurement counts from one.
    void clear_while_running_confirmed()
    {
        AppFixture f;
        feed(f, 2);
        AppTestAccess::set_running(f.app(), true);
        f.prompts->ok_cancel_answers = {true};
        f.prompts->on_box = [&f](const FakePrompts::Shown &) { f->_parse_packet("9 g"); };
        f->clear_data_and_display();
        QCoreApplication::processEvents();
        QVERIFY(f->data_cache().empty());
        QVERIFY(f->debug_log_cache().isEmpty());
        QVERIFY(f->ui().data_display->toPlainText().isEmpty());
        QVERIFY(f->ui().debug_console->toPlainText().isEmpty());
        QCOMPARE(f->ui().status_label->text(),
                 u"Status: Display and cache cleared. | Records: 0"_s);
        f.prompts->on_box = nullptr;
        f->_parse_packet("4 g");
        QCoreApplication::processEvents();
        QCOMPARE(f->records_received(), 1);
        check_panes_match_caches(f);
        AppTestAccess::set_running(f.app(), false);
    }

    // Typing, pasting, cutting, deleting and dropping change nothing; selecting and copying
    // still work.
    void panes_are_read_only_but_copyable()
    {
        AppFixture f;
        f.root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.root()));
        feed(f, 2);
        QCoreApplication::processEvents();
        f->ui().notebook->setCurrentIndex(0);
        for (LinePane *pane : {f->ui().data_display, f->ui().debug_console}) {
            f->ui().notebook->setCurrentIndex(pane == f->ui().data_display ? 0 : 1);
            const QString before = pane->toPlainText();
            QApplication::clipboard()->setText(u"pasted"_s);
            pane->setFocus();
            QTest::keyClicks(pane, u"typed"_s);
            QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(pane, Qt::Key_Delete);
            QTest::keyClick(pane, Qt::Key_Backspace);
            QTest::keyClick(pane, Qt::Key_X, Qt::ControlModifier);
            QMimeData dropped;
            dropped.setText(u"dropped"_s);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton,
                            Qt::NoModifier);
            QApplication::sendEvent(pane->viewport(), &drop);
            QCOMPARE(pane->toPlainText(), before);

            QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QApplication::clipboard()->text(), before);
        }
    }
};

QTEST_MAIN(TestPanes)
#include "test_panes.moc"
