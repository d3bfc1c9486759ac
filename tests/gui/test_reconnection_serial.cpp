// Reconnect Automatically: a port that goes away while connected and comes back, played by
// pseudo-terminals behind stable device names.
#include "core/serial/reader_worker.h"
#include "support/cache_contents.h"
#include "support/pty_rig.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(PortIdentity)

namespace {

const QString USB0 = QStringLiteral("/dev/ttyUSB0");
const QString USB1 = QStringLiteral("/dev/ttyUSB1");
// Where a device that is unplugged leads: opening it fails.
const QString GONE = QStringLiteral("/nonexistent/tty");

// The application connected, with Reconnect Automatically on, to "/dev/ttyUSB0", which is a
// pseudo-terminal that can be unplugged and replaced.
struct ReconnectRig
{
    explicit ReconnectRig(const PortIdentity &adapter = {USB0, {}, {}, {}}, int retry_ms = 20)
        : ports(std::make_shared<TestPortProvider>(QStringList{USB0})),
          f(AppFixture::Options{false, {}, ports, {}, {}, {}})
    {
        ports->set_adapters({adapter});
        ports->route(USB0, pty->slave_path());
        f->set_reconnect_automatically(true);
        AppTestAccess::set_retry_period(f.app(), retry_ms);
        f->ui().baud_rate_combo->show_text(QStringLiteral("19200"));
    }

    SerialDataLoggerApp &app() { return f.app(); }
    HandoffQueue &queue() { return AppTestAccess::data_queue(f.app()); }

    // After the start-up scan, which selects the port: left for later, it would run while
    // connected.
    bool connect()
    {
        if (!QTest::qWaitFor([this] { return ports->list_calls() > 0; }))
            return false;
        f->connect_serial();
        return f->is_running();
    }

    bool queued(const QByteArray &packet)
    {
        for (const QueueItem &item : queue().snapshot()) {
            if (item.packet == packet)
                return true;
        }
        return false;
    }

    // Sends the lines and waits until the reader has queued the last one, then unplugs the
    // terminal and waits for the reader to end; the queue is left for the pump.
    bool send_and_unplug(const QByteArray &bytes, const QByteArray &last_line)
    {
        if (!pty->send(bytes) || !poll_until([&] { return queued(last_line); }))
            return false;
        const std::shared_ptr<ReaderWorker> reader = f->acquisition().worker_thread();
        pty->close_master();
        ports->route(USB0, GONE);
        return reader->wait(std::chrono::milliseconds(5000)) &&
               queue().snapshot().back().is_lost_marker();
    }

    // A fresh terminal behind `device`, as an adapter that is plugged in again.
    void plug_in(const QString &device)
    {
        pty = std::make_unique<PtyPair>();
        ports->route(device, pty->slave_path());
    }

    std::unique_ptr<PtyPair> pty = std::make_unique<PtyPair>();
    std::shared_ptr<TestPortProvider> ports;
    AppFixture f;
};

QString status_style(SerialDataLoggerApp &a)
{
    return a.ui().status_label->property("status").toString();
}

QStringList console_lines(SerialDataLoggerApp &a)
{
    QStringList lines;
    for (const QString &entry : entries_in(a.debug_log_cache()))
        lines << entry.section(QStringLiteral("RAW → "), 1).chopped(1);
    return lines;
}

} // namespace

class TestReconnectionSerial : public QObject
{
    Q_OBJECT
private slots:
    void lost_port_comes_back_data()
    {
        QTest::addColumn<PortIdentity>("adapter");
        QTest::addColumn<QString>("returns_as");
        QTest::addColumn<PortIdentity>("listed_on_return");

        const PortIdentity ftdi{USB0, QStringLiteral("A10K3XQ"), 0x0403, 0x6001};
        const PortIdentity ch340{USB0, {}, 0x1a86, 0x7523};
        QTest::newRow("same name") << ftdi << USB0 << ftdi;
        QTest::newRow("another name, same serial number")
            << ftdi << USB1 << PortIdentity{USB1, QStringLiteral("A10K3XQ"), 0x0403, 0x6001};
        QTest::newRow("another name, same vendor and product ids")
            << ch340 << USB1 << PortIdentity{USB1, {}, 0x1a86, 0x7523};
    }
    void lost_port_comes_back()
    {
        QFETCH(PortIdentity, adapter);
        QFETCH(QString, returns_as);
        QFETCH(PortIdentity, listed_on_return);
        ReconnectRig rig(adapter);
        auto &a = rig.app();
        rig.f.now = {2025, 8, 15, 21, 4, 13, 500000};
        QVERIFY(rig.connect());
        const std::uint64_t lost_id = a.acquisition().serial_connection()->id();
        QSignalSpy reconnected(&a.acquisition(), &Acquisition::reconnected);

        // Lost: no box, everything kept, the form still connected, the port tried again.
        QVERIFY(rig.send_and_unplug("first\r\nsecond\r\n12.5 kg\r\nunfinished", "12.5 kg"));
        rig.ports->set_names({});
        rig.ports->set_adapters({});
        QTRY_VERIFY(a.acquisition().is_waiting());
        QCOMPARE(a.ui().status_label->text(),
                 QStringLiteral("Status: Connection lost at 21:04:13. Waiting for /dev/ttyUSB0 "
                                "to come back... | Records: 1"));
        QCOMPARE(status_style(a), QStringLiteral("warning"));
        QVERIFY(a.is_running());
        QCOMPARE(connection_form_mismatches(a, true), QStringList{});
        QCOMPARE(console_lines(a), (QStringList{"first", "second", "12.5 kg"}));
        const int attempts_before = rig.ports->open_requests().size();
        QTRY_VERIFY(rig.ports->open_requests().size() >= attempts_before + 2);
        QVERIFY(a.acquisition().is_waiting());

        // Back: read at once, under the name it came back with.
        rig.f.now = {2025, 8, 15, 21, 4, 20, 100000};
        rig.ports->set_names({returns_as});
        rig.ports->set_adapters({listed_on_return});
        rig.plug_in(returns_as);
        QTRY_VERIFY(!a.acquisition().is_waiting());
        QCOMPARE(reconnected.size(), 1);
        const std::uint64_t new_id = a.acquisition().serial_connection()->id();
        QCOMPARE(reconnected[0],
                 (QList<QVariant>{QVariant::fromValue(lost_id), QVariant::fromValue(new_id)}));
        QCOMPARE(a.ui().status_label->text(),
                 QStringLiteral("Status: Reconnected to %1 at 21:04:20 (7 s without data) | "
                                "Records: 1")
                     .arg(returns_as));
        QCOMPARE(status_style(a), QStringLiteral("success"));
        const PortSettings used = rig.ports->open_requests().last();
        QCOMPARE(used.device, returns_as);
        QCOMPARE(used.baud_rate, 19200);

        QVERIFY(rig.pty->send("after\r\n13.0 kg\r\n"));
        QTRY_COMPARE(a.records_received(), 2);
        QCOMPARE(console_lines(a), (QStringList{"first", "second", "12.5 kg", "after", "13.0 kg"}));
        QVERIFY(rig.f.prompts->shown.isEmpty());
        QCOMPARE(connection_form_mismatches(a, true), QStringList{});
        QCOMPARE(a.port_var(), USB0);
    }

    void disconnect_ends_the_waiting()
    {
        ReconnectRig rig;
        auto &a = rig.app();
        QVERIFY(rig.connect());
        QVERIFY(rig.send_and_unplug("first\r\n", "first"));
        QTRY_VERIFY(a.acquisition().is_waiting());

        a.disconnect_serial();
        QVERIFY(!a.acquisition().is_waiting());
        QVERIFY(!a.is_running());
        QCOMPARE(connection_form_mismatches(a, false), QStringList{});
        QVERIFY(a.ui().status_label->text().startsWith(QStringLiteral("Status: Disconnected | ")));
        QTRY_VERIFY(!a.acquisition().worker_alive());

        // Coming back now changes nothing.
        const int attempts = rig.ports->open_requests().size();
        rig.plug_in(USB0);
        QTest::qWait(200);
        QCOMPARE(rig.ports->open_requests().size(), attempts);
        QVERIFY(!a.is_running());
        QVERIFY(rig.f.prompts->shown.isEmpty());
        QCOMPARE(console_lines(a), QStringList{"first"});
    }

    // The port reappears just as the user presses Disconnect: Disconnect wins, and the port
    // the attempt opened is closed again.
    void port_returns_as_disconnect_is_pressed_data()
    {
        QTest::addColumn<bool>("opened_before_disconnect");
        QTest::newRow("while the port opens") << false;
        QTest::newRow("opened, not yet taken up") << true;
    }
    void port_returns_as_disconnect_is_pressed()
    {
        QFETCH(bool, opened_before_disconnect);
        ReconnectRig rig;
        auto &a = rig.app();
        QVERIFY(rig.connect());
        QVERIFY(rig.send_and_unplug("first\r\n", "first"));
        QTRY_VERIFY(a.acquisition().is_waiting());
        QSignalSpy reconnected(&a.acquisition(), &Acquisition::reconnected);

        rig.ports->hold_opens(true);
        rig.plug_in(USB0);
        QTRY_COMPARE(rig.ports->held_opens(), 1);
        const std::shared_ptr<SerialConnection> attempt = AppTestAccess::reopen_attempt(a);
        QVERIFY(attempt);
        if (opened_before_disconnect) {
            rig.ports->hold_opens(false);
            // Without the event loop, so the window has not heard of it yet.
            QVERIFY(poll_until(
                [&] { return attempt->open_phase() == SerialConnection::OpenPhase::Opened; }));
        }
        a.disconnect_serial();
        rig.ports->hold_opens(false);

        QTRY_VERIFY(!a.acquisition().worker_alive());
        QVERIFY(!attempt->is_open());
        QTest::qWait(100);
        QCOMPARE(reconnected.size(), 0);
        QVERIFY(!a.is_running());
        QCOMPARE(connection_form_mismatches(a, false), QStringList{});
        QVERIFY(a.ui().status_label->text().startsWith(QStringLiteral("Status: Disconnected | ")));
        // Closed for good: Connect can take the port again.
        QVERIFY(rig.connect());
        QVERIFY(rig.pty->send("again\r\n"));
        QTRY_COMPARE(console_lines(a), (QStringList{"first", "again"}));
        QVERIFY(rig.f.prompts->shown.isEmpty());
    }

    // The close stops the waiting, waits for an attempt under way, and asks about the unsaved
    // measurement as always.
    void shutdown_while_waiting_data()
    {
        QTest::addColumn<bool>("attempt_under_way");
        QTest::newRow("between attempts") << false;
        QTest::newRow("an attempt under way") << true;
    }
    void shutdown_while_waiting()
    {
        QFETCH(bool, attempt_under_way);
        ReconnectRig rig;
        auto &a = rig.app();
        QVERIFY(rig.connect());
        QVERIFY(rig.send_and_unplug("12.5 kg\r\n", "12.5 kg"));
        QTRY_VERIFY(a.acquisition().is_waiting());
        if (attempt_under_way) {
            rig.ports->hold_opens(true);
            QTRY_COMPARE(rig.ports->held_opens(), 1);
        }
        rig.f.prompts->yes_no_cancel_answers = {YesNoCancel::No};

        rig.f.root()->close();
        QVERIFY(!a.acquisition().is_waiting());
        QVERIFY(!a.is_running());
        const int attempts = rig.ports->open_requests().size();
        if (attempt_under_way) {
            QTest::qWait(300);
            QVERIFY(!rig.f.window_destroyed());
            QVERIFY(rig.f.prompts->shown.isEmpty());
            rig.ports->hold_opens(false);
        }
        QTRY_VERIFY(rig.f.window_destroyed());
        QCOMPARE(rig.f.prompts->titles(), QStringList{"Quit"});
        QCOMPARE(rig.ports->open_requests().size(), attempts);
    }

    // Switched on and off again: the box and the Disconnect of old, and no retries.
    void option_off_keeps_the_lost_connection_box()
    {
        ReconnectRig rig;
        auto &a = rig.app();
        rig.f->set_reconnect_automatically(false);
        QVERIFY(rig.connect());
        QVERIFY(rig.send_and_unplug("first\r\nsecond\r\n", "second"));
        QTRY_COMPARE(rig.f.prompts->titles(), QStringList{"Connection Lost"});
        QCOMPARE(rig.f.prompts->shown[0].text, QStringLiteral("The serial connection was lost."));
        QVERIFY(!a.is_running());
        QVERIFY(!a.acquisition().is_waiting());
        QCOMPARE(connection_form_mismatches(a, false), QStringList{});
        QVERIFY(a.ui().status_label->text().startsWith(QStringLiteral("Status: Disconnected | ")));
        rig.plug_in(USB0);
        QTest::qWait(200);
        QCOMPARE(rig.ports->open_requests().size(), 1);
        QCOMPARE(console_lines(a), (QStringList{"first", "second"}));
    }

    // Every line sent before each loss arrives once, in order, and nothing is left behind.
    void lose_and_return_200_times_leaks_nothing()
    {
        ReconnectRig rig({USB0, {}, {}, {}}, 5);
        auto &a = rig.app();
        QVERIFY(rig.connect());
        QTest::qWait(150); // the start-up scan has passed
        const int threads = thread_count();
        const int descriptors = open_descriptor_count();

        QStringList sent;
        for (int cycle = 0; cycle < 200; ++cycle) {
            const QByteArray line = "line " + QByteArray::number(cycle);
            sent << QString::fromLatin1(line);
            QVERIFY2(rig.send_and_unplug(line + "\r\n", line), line.constData());
            rig.plug_in(USB0);
            a.process_queue(); // the lines, then the marker
            QVERIFY2(a.acquisition().is_waiting(), line.constData());
            QVERIFY2(QTest::qWaitFor([&] { return !a.acquisition().is_waiting(); }, 5000),
                     line.constData());
        }

        QVERIFY(QTest::qWaitFor(
            [&] { return thread_count() <= threads && open_descriptor_count() <= descriptors; },
            5000));
        // Fewer is fine (a file the start-up had open may close meanwhile); more would be a leak.
        QVERIFY(thread_count() <= threads);
        QVERIFY(open_descriptor_count() <= descriptors);
        QCOMPARE(console_lines(a), sent);
        QVERIFY(rig.f.prompts->shown.isEmpty());
        QVERIFY(a.is_running());
    }
};

QTEST_MAIN(TestReconnectionSerial)
#include "test_reconnection_serial.moc"
