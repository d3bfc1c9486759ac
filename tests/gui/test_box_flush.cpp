#include "support/app_fixture.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

// Every box shows the window as it is: the status line of the latest measurement, which waits
// for the flush, is already there when a box opens, whichever flow opens it and although the
// event loop has not turned since the line arrived.
class TestBoxFlush : public QObject
{
    Q_OBJECT
private slots:
    void status_line_is_current_at_every_box_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("box_title");
        QTest::newRow("connect without a port") << "connect"
                                                << "Connection Error";
        QTest::newRow("clear while running") << "clear"
                                             << "Clear Data";
        QTest::newRow("save succeeds") << "save"
                                       << "Success";
        QTest::newRow("save fails") << "save_fails"
                                    << "File Error";
    }

    void status_line_is_current_at_every_box()
    {
        QFETCH(QString, flow);
        QFETCH(QString, box_title);
        AppFixture f;
        QTemporaryDir out;
        QString status_at_box;
        f.prompts->on_box = [&](const FakePrompts::Shown &shown) {
            if (shown.title == box_title)
                status_at_box = f->ui().status_label->text();
        };

        f->_parse_packet("12.50 g");
        if (flow == u"connect") {
            f->ui().com_port_combo->show_text(QString());
            f->connect_serial();
        } else if (flow == u"clear") {
            AppTestAccess::set_running(f.app(), true);
            f->clear_data_and_display();
            AppTestAccess::set_running(f.app(), false);
        } else {
            const QString folder =
                flow == u"save" ? out.path() : out.path() + QStringLiteral("/missing");
            f->ui().file_path_entry->setText(folder + QStringLiteral("/data.csv"));
            f->save_data_to_file(); // the dialog is cancelled: the File Path is used
        }
        QCOMPARE(f.prompts->titles().value(0), box_title);
        QCOMPARE(status_at_box,
                 QStringLiteral("Status: Receiving data... Last: 12.50 g | Records: 1"));
    }
};

QTEST_MAIN(TestBoxFlush)
#include "test_box_flush.moc"
