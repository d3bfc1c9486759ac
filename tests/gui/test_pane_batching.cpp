#include "support/app_fixture.h"
#include "support/cache_contents.h"

#include "gui/panes/line_pane.h"
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

// The status line and the panes are brought up to date in batches; whatever the user can see
// after the batch must be what line-by-line updates would have left.
class TestPaneBatching : public QObject
{
    Q_OBJECT
private slots:
    void status_line_ends_as_the_last_update_left_it_data()
    {
        QTest::addColumn<bool>("status_after_measurement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a later status stays")
            << true << u"Status: Connected to COM3 | Records: 1"_s;
        QTest::newRow("a later measurement shows")
            << false << u"Status: Receiving data... Last: 5 g | Records: 1"_s;
    }
    void status_line_ends_as_the_last_update_left_it()
    {
        QFETCH(bool, status_after_measurement);
        QFETCH(QString, expected);
        AppFixture f;
        if (!status_after_measurement)
            f->update_status(u"Connected to COM3"_s, u"success"_s);
        f->_parse_packet("5 g");
        if (status_after_measurement)
            f->update_status(u"Connected to COM3"_s, u"success"_s);
        f->_flush_panes();
        QCOMPARE(f->ui().status_label->text(), expected);
        QCoreApplication::processEvents();
        QCOMPARE(f->ui().status_label->text(), expected);
    }

    // Lines still queued at Disconnect are recorded, but the status line keeps Disconnect's
    // message (with their count) instead of claiming that the closed port still sends.
    void disconnect_keeps_its_status_line_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("measurement handled after Disconnect") << 0 << 2;
        QTest::newRow("measurement waiting for the flush at Disconnect") << 1 << 0;
        QTest::newRow("both") << 1 << 1;
    }
    void disconnect_keeps_its_status_line()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        AppFixture f;
        for (int i = 0; i < before; ++i)
            f->_parse_packet("5 g");
        f->disconnect_serial();
        for (int i = 0; i < after; ++i)
            f->_parse_packet("6 g");
        QCoreApplication::processEvents();
        f->_flush_panes();
        QCOMPARE(f->data_cache().size(), size_t(before + after));
        QCOMPARE(f->ui().data_display->lineCount(), before + after + 1);
        QCOMPARE(f->ui().status_label->text(),
                 u"Status: Disconnected | Records: %1"_s.arg(before + after));
        QCOMPARE(f->ui().status_label->property("status").toString(), u"danger"_s);
    }

    // Nobody has to flush: the next turn of the event loop shows the measurement.
    void event_loop_shows_the_measurement()
    {
        AppFixture f;
        f->_parse_packet("5 g");
        QCoreApplication::processEvents();
        QCOMPARE(f->ui().status_label->text(),
                 u"Status: Receiving data... Last: 5 g | Records: 1"_s);
    }

    void clear_drops_a_waiting_measurement_status()
    {
        AppFixture f;
        f->_parse_packet("5 g");
        f->clear_data_and_display();
        QCoreApplication::processEvents();
        QCOMPARE(f->ui().status_label->text(),
                 u"Status: Display and cache cleared. | Records: 0"_s);
    }

    // A long run handled within one batch: the panes hold every line once, in order.
    void long_batches_keep_every_line_in_order()
    {
        AppFixture f;
        const int lines = 4500;
        for (int i = 0; i < lines; ++i)
            f->_parse_packet(i % 3 ? QByteArray::number(i) + " g" : "OK " + QByteArray::number(i));
        f->_flush_panes();
        QCOMPARE(f->debug_log_cache().size(), lines);
        QCOMPARE(f->ui().debug_console->toPlainText(),
                 entries_in(f->debug_log_cache()).join(QString()));
        QCOMPARE(f->ui().debug_console->lineCount(), lines + 1);
        QString display;
        for (const MeasurementRecord &r : f->data_cache())
            display += u"["_s + r.timestamp + u"] --> "_s + r.value + u' ' + r.unit + u'\n';
        QCOMPARE(f->ui().data_display->toPlainText(), display);
        QCOMPARE(
            f->ui().status_label->text(),
            u"Status: Receiving data... Last: 4499 g | Records: %1"_s.arg(f->data_cache().size()));
    }
};

QTEST_MAIN(TestPaneBatching)
#include "test_pane_batching.moc"
