/*
 * Grabs a control once while another widget holds the focus and once while it holds the focus
 * itself, and requires the two pictures to differ at an unchanged size. The data function supplies
 * the names and the test maps them to widgets, so a new name needs an entry in both. The theme
 * goes on before the first row runs, so the pictures are of themed controls.
 */
#include "gui/app/app_startup.h"
#include "gui/panes/line_pane.h"
#include "gui/widgets/choice_box.h"
#include "support/app_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

class TestFocusMarks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(apply_theme(*qApp), std::nullopt); }

    void focused_control_looks_different_data()
    {
        QTest::addColumn<QString>("control");
        for (const char *name :
             {"connect_button", "clear_button", "refresh_button", "browse_button", "data_display",
              "debug_console", "parity_combo", "baud_rate_combo", "file_path_entry"})
            QTest::newRow(name) << name;
    }
    void focused_control_looks_different()
    {
        QFETCH(QString, control);
        AppFixture f;
        auto &a = f.app();
        const std::map<QString, QWidget *> controls{
            {"connect_button", a.ui().connect_button},  {"clear_button", a.ui().clear_button},
            {"refresh_button", a.ui().refresh_button},  {"browse_button", a.ui().browse_button},
            {"data_display", a.ui().data_display},      {"debug_console", a.ui().debug_console},
            {"parity_combo", a.ui().parity_combo},      {"baud_rate_combo", a.ui().baud_rate_combo},
            {"file_path_entry", a.ui().file_path_entry}};
        QWidget *widget = controls.at(control);
        // Its tab has to be in front: a widget on a hidden page cannot get the focus.
        if (widget == a.ui().debug_console)
            a.ui().notebook->setCurrentIndex(1);
        // Has to be another widget than the one under test, or the first picture would already
        // show the mark.
        QWidget *elsewhere = widget == a.ui().file_path_entry
                                 ? static_cast<QWidget *>(a.ui().connect_button)
                                 : a.ui().file_path_entry;
        f.root()->show();
        // hasFocus() is true only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(f.root()));

        elsewhere->setFocus();
        QTRY_VERIFY(elsewhere->hasFocus());
        const QSize size = widget->size();
        const QImage unfocused = widget->grab().toImage();
        widget->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(widget->hasFocus());
        QApplication::processEvents();
        const QImage focused = widget->grab().toImage();

        // Images of different sizes compare unequal, which would pass for a mark.
        QCOMPARE(focused.size(), unfocused.size());
        QVERIFY2(focused != unfocused, "the focus leaves no mark");
        QCOMPARE(widget->size(), size); // the mark moves nothing in the window
    }
};

QTEST_MAIN(TestFocusMarks)
#include "test_focus_marks.moc"
