// The main window's controls line up, with the theme that sets their sizes.
#include "gui/app/app_startup.h"
#include "gui/widgets/choice_box.h"
#include "gui/widgets/toggle_switch.h"
#include "support/app_fixture.h"
#include "support/pty_ports.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <map>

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

    // A drop-down list opens tall enough for all its items: none hides under a scroll arrow,
    // where a click would hit the arrow instead of the item.
    void lists_open_with_every_item_in_view_data()
    {
        QTest::addColumn<QString>("box");
        for (const char *box : {"COM Port", "Baud Rate", "Data Bits", "Stop Bits", "Parity",
                                "Encoding", "Time Format", "Save Mode", "File Format"})
            QTest::newRow(box) << QString::fromLatin1(box);
    }
    void lists_open_with_every_item_in_view()
    {
        QFETCH(QString, box);
        AppFixture::Options options;
        options.ports = std::make_shared<TestPortProvider>(
            QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1"),
                        QStringLiteral("/dev/ttyUSB0")});
        AppFixture f(options);
        f.root()->show();
        QVERIFY(QTest::qWaitForWindowActive(f.root()));
        const auto &ui = f->ui();
        const std::map<QString, ChoiceBox *> boxes{
            {QStringLiteral("COM Port"), ui.com_port_combo},
            {QStringLiteral("Baud Rate"), ui.baud_rate_combo},
            {QStringLiteral("Data Bits"), ui.databits_combo},
            {QStringLiteral("Stop Bits"), ui.stopbits_combo},
            {QStringLiteral("Parity"), ui.parity_combo},
            {QStringLiteral("Encoding"), ui.encoding_combo},
            {QStringLiteral("Time Format"), ui.time_format_combo},
            {QStringLiteral("Save Mode"), ui.save_mode_combo},
            {QStringLiteral("File Format"), ui.file_format_combo}};
        ChoiceBox *combo = boxes.at(box);
        QTRY_VERIFY(combo->count() > 1);

        // As a user opens it: the click on the arrow also gives the box the focus.
        QTest::mouseClick(combo, Qt::LeftButton, {},
                          QPoint(combo->width() - 8, combo->height() / 2));
        QAbstractItemView *view = combo->view();
        QTRY_VERIFY(view->isVisible());
        // Rows are as wide as the widest item's hint, the view clips them at its edge: what
        // counts is that each row is wholly within the view's height.
        const QRect visible = view->viewport()->rect();
        for (int row = 0; row < combo->count(); ++row) {
            const QRect item = view->visualRect(combo->model()->index(row, combo->modelColumn()));
            QVERIFY2(!item.isEmpty() && item.top() >= visible.top() &&
                         item.bottom() <= visible.bottom(),
                     qPrintable(QStringLiteral("%1 at y %2 to %3, the list shows 0 to %4")
                                    .arg(combo->itemText(row))
                                    .arg(item.top())
                                    .arg(item.bottom())
                                    .arg(visible.bottom())));
        }
        combo->hidePopup();
    }
};

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
