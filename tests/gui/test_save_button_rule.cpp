#include "gui/widgets/choice_box.h"
#include "support/app_fixture.h"
#include "support/form.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSaveButtonRule : public QObject
{
    Q_OBJECT
private slots:
    void disabled_at_start_on_both_tabs()
    {
        AppFixture f;
        QVERIFY(!f->ui().save_button->isEnabled());
        QCOMPARE(f->ui().file_format_combo->state(), ChoiceBox::State::ReadOnly);
        f->ui().notebook->setCurrentIndex(1);
        QVERIFY(!f->ui().save_button->isEnabled());
        f->ui().notebook->setCurrentIndex(0);
        QVERIFY(!f->ui().save_button->isEnabled());
    }

    // Console lines only: something to save on the console tab, nothing on the display tab.
    void follows_the_active_tab()
    {
        AppFixture f;
        choose(f->ui().file_format_combo, u"TXT"_s); // first: a format change may rewrite the path
        f->ui().file_path_entry->setText(u"/tmp/out.csv"_s);
        f->_parse_packet("OK");
        f->_parse_packet("----");
        f->_update_save_button_state(); // as the disconnect does
        QVERIFY(!f->ui().save_button->isEnabled());
        f->ui().notebook->setCurrentIndex(1);
        QVERIFY(f->ui().save_button->isEnabled());
        QCOMPARE(f->ui().file_format_combo->state(), ChoiceBox::State::Disabled);
        QVERIFY(!f->ui().file_format_combo->isEnabled());
        f->ui().notebook->setCurrentIndex(0);
        QVERIFY(!f->ui().save_button->isEnabled());
        QCOMPARE(f->ui().file_format_combo->state(), ChoiceBox::State::ReadOnly);
        QVERIFY(f->ui().file_format_combo->isEnabled());
        // Neither the format nor the path is touched by switching tabs.
        QCOMPARE(f->file_format_var(), u"TXT"_s);
        QCOMPARE(f->ui().file_format_combo->shown_text(), u"TXT"_s);
        QCOMPARE(f->output_filepath(), u"/tmp/out.csv"_s);
    }

    void disabled_on_both_tabs_while_running()
    {
        AppFixture f;
        f->_parse_packet("5 g");
        QVERIFY(f->ui().save_button->isEnabled());
        AppTestAccess::set_running(f.app(), true);
        f->_update_save_button_state(); // as a successful connect does
        QVERIFY(!f->ui().save_button->isEnabled());
        f->ui().notebook->setCurrentIndex(1);
        QVERIFY(!f->ui().save_button->isEnabled());
        AppTestAccess::set_running(f.app(), false);
        f->_update_save_button_state();
        QVERIFY(f->ui().save_button->isEnabled());
    }

    // A new console line alone does not re-evaluate the button.
    void console_line_does_not_re_evaluate()
    {
        AppFixture f;
        f->ui().notebook->setCurrentIndex(1);
        f->_parse_packet("OK");
        QVERIFY(!f->ui().save_button->isEnabled());
    }

    // No tab to tell: nothing to save, and the File Format box keeps its state.
    void undetermined_tab()
    {
        AppFixture f;
        f->_parse_packet("5 g");
        f->ui().notebook->clear();
        QCOMPARE(f->ui().notebook->currentIndex(), -1);
        f->ui().save_button->setEnabled(true);
        f->ui().file_format_combo->set_state(ChoiceBox::State::ReadOnly);
        f->_on_tab_change(-1);
        QVERIFY(!f->ui().save_button->isEnabled());
        QCOMPARE(f->ui().file_format_combo->state(), ChoiceBox::State::ReadOnly);
    }
};

QTEST_MAIN(TestSaveButtonRule)
#include "test_save_button_rule.moc"
