// The main window's controls line up, with the theme that sets their sizes.
#include "gui/app/app_startup.h"
#include "gui/widgets/choice_box.h"
#include "gui/widgets/toggle_switch.h"
#include "support/app_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

QRect in_window(QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(apply_theme(*qApp), std::nullopt); }

    // At the narrowest the window allows and at a wide one.
    void rows_line_up_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrowest") << 0;
        QTest::newRow("wide") << 1400;
    }
    void rows_line_up()
    {
        QFETCH(int, width);
        AppFixture f;
        f.root()->resize(width, 680);
        f.root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.root()));
        const auto &ui = f->ui();

        // The File Path entry has room before Browse and the height of the row's buttons.
        const QRect entry = in_window(ui.file_path_entry);
        const QRect browse = in_window(ui.browse_button);
        QVERIFY2(
            browse.left() - entry.right() - 1 >= 5,
            qPrintable(QStringLiteral("%1 px between").arg(browse.left() - entry.right() - 1)));
        for (QWidget *w :
             {static_cast<QWidget *>(ui.browse_button), static_cast<QWidget *>(ui.save_button),
              static_cast<QWidget *>(ui.save_mode_combo),
              static_cast<QWidget *>(ui.file_format_combo)}) {
            QCOMPARE(in_window(w).top(), entry.top());
            QCOMPARE(in_window(w).height(), entry.height());
        }

        // The Time Format box starts where the boxes of the column above start, and with the
        // switch it reaches as far right as the row above.
        const QRect time_format = in_window(ui.time_format_combo);
        QCOMPARE(time_format.left(), in_window(ui.com_port_combo).left());
        QCOMPARE(time_format.left(), in_window(ui.databits_combo).left());
        QCOMPARE(in_window(ui.auto_scroll_check).right(), in_window(ui.encoding_combo).right());
        QVERIFY(time_format.right() < in_window(ui.auto_scroll_check).left());
    }
};

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
