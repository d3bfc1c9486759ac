// The pump between the reader thread and the window, fed by real bytes through a pseudo-terminal.
#include "core/serial/line_framer.h"
#include "core/serial/reader_worker.h"
#include "gui/panes/line_pane.h"
#include "support/cache_contents.h"
#include "support/file_bytes.h"
#include "support/pty_rig.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr auto WAIT = std::chrono::milliseconds(5000);

QList<QByteArray> packets_in(const HandoffQueue &queue)
{
    QList<QByteArray> out;
    for (const QueueItem &item : queue.snapshot()) {
        if (item.packet)
            out.append(*item.packet);
    }
    return out;
}

// Random bytes in which no CR is followed by LF, and that are never valid text.
QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 19;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    bytes[0] = char(0xFF);
    for (qsizetype i = 1; i < size; ++i) {
        if (bytes[i] == '\n' && bytes[i - 1] == '\r')
            bytes[i] = 'n';
    }
    return bytes;
}

QueueItem marker(std::uint64_t connection)
{
    return {connection, std::nullopt};
}

} // namespace

class TestQueuePump : public QObject
{
    Q_OBJECT
private slots:
    // The tick armed before Disconnect still hands the queued lines on, then the pump stops.
    void disconnect_with_packets_queued()
    {
        PtyRig rig;
        auto &a = rig.app();
        QVERIFY(rig.connect());
        QVERIFY(rig.pty.send("one\r\ntwo\r\nthree\r\n"));
        // Polling without the event loop keeps the pump from taking them meanwhile.
        QVERIFY(poll_until([&] { return AppTestAccess::data_queue(a).size() == 3; }));

        a.disconnect_serial();
        QCOMPARE(packets_in(AppTestAccess::data_queue(a)),
                 (QList<QByteArray>{"one", "two", "three"}));
        QTRY_VERIFY(AppTestAccess::data_queue(a).empty());
        QVERIFY(rig.f.prompts->shown.isEmpty());

        {
            QCOMPARE(entries_in(a.debug_log_cache()),
                     (QStringList{"[10:30:00.123] RAW → one\n", "[10:30:00.123] RAW → two\n",
                                  "[10:30:00.123] RAW → three\n"}));
        }

        // Stopped: nothing takes what comes now.
        AppTestAccess::data_queue(a).put(
            {a.acquisition().serial_connection()->id(), QByteArray("late")});
        QTest::qWait(300);
        QCOMPARE(AppTestAccess::data_queue(a).size(), size_t(1));
    }

    // Connected and idle, the pump does not tick; the first line after the silence wakes it,
    // and lines keep coming through as before.
    void idle_pump_waits_for_the_next_line()
    {
        PtyRig rig;
        auto &a = rig.app();
        QVERIFY(rig.connect());
        QSignalSpy ticks(&a.acquisition(), &Acquisition::tick_due);
        for (const QByteArray line : {"first", "second"}) {
            ticks.clear();
            QTest::qWait(600);
            QVERIFY2(ticks.size() <= 1, qPrintable(QString::number(ticks.size())));
            const auto handled = a.debug_log_cache().size();
            QVERIFY(rig.pty.send(line + "\r\n"));
            QTRY_VERIFY(a.debug_log_cache().size() == handled + 1);
        }
        QCOMPARE(entries_in(a.debug_log_cache()),
                 (QStringList{"[10:30:00.123] RAW → first\n", "[10:30:00.123] RAW → second\n"}));
        QVERIFY(a.is_running());
    }

    // Input no instrument should send reaches the console cache and pane byte for byte, cut
    // into pieces at the framer's cap; copying the whole pane and saving the log give the same
    // text (the hex of undecodable bytes is kept as the bytes and written out again).
    void hostile_input_arrives_whole_data()
    {
        constexpr qsizetype CAP = LineFramer::DEFAULT_MAX_LINE;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        const QString head = QStringLiteral("[10:30:00.123] RAW \u2192 ");
        QTest::newRow("NUL bytes, ended at last")
            << QByteArray(2 * CAP + 100, '\0') + "\r\n"
            << QStringList{head + QString(CAP, QChar(0)) + u'\n',
                           head + QString(CAP, QChar(0)) + u'\n',
                           head + QString(100, QChar(0)) + u'\n'};
        const QByteArray random = noise(2 * CAP);
        QStringList hex;
        for (const QByteArray &piece : {random.first(CAP), random.sliced(CAP)})
            hex << head + QStringLiteral("UnicodeDecodeError. Raw Hex: ") +
                       QString::fromLatin1(piece.toHex(' ').toUpper()) + u'\n';
        QTest::newRow("random bytes without a line end") << random + "tail" << hex;
        QByteArray digits(CAP + CAP / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < digits.size(); ++i)
            digits[i] = i % 10 == 9 ? ' ' : char('0' + i % 10);
        const QString text = QString::fromLatin1(digits);
        QTest::newRow("one long line of digits and blanks")
            << digits + "\r\n"
            << QStringList{head + text.first(CAP) + u'\n', head + text.sliced(CAP) + u'\n'};
    }

    void hostile_input_arrives_whole()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        PtyRig rig;
        auto &a = rig.app();
        QVERIFY(rig.connect());
        QVERIFY(rig.pty.send(bytes));
        QTRY_VERIFY_WITH_TIMEOUT(a.debug_log_cache().size() == entries.size(), 10000);
        QTest::qWait(200);
        QCOMPARE(entries_in(a.debug_log_cache()), entries);
        const QString all = entries.join(QString());
        QCOMPARE(a.ui().debug_console->toPlainText(), all);
        a.ui().debug_console->selectAll();
        a.ui().debug_console->copy();
        QCOMPARE(QApplication::clipboard()->text(), all);
        const QString path = rig.f.home() + QStringLiteral("/noise.log");
        a._save_debug_log(path);
        QCOMPARE(read_all(path), all.toUtf8());
    }

    // A Disconnect while the pump waits for lines ends it all the same: what is queued later
    // stays queued.
    void disconnect_while_idle_stops_the_pump()
    {
        PtyRig rig;
        auto &a = rig.app();
        QVERIFY(rig.connect());
        QTest::qWait(300);
        a.disconnect_serial();
        QTest::qWait(250);
        AppTestAccess::data_queue(a).put(
            {a.acquisition().serial_connection()->id(), QByteArray("late")});
        QTest::qWait(300);
        QCOMPARE(AppTestAccess::data_queue(a).size(), size_t(1));
        QVERIFY(a.debug_log_cache().isEmpty());
    }

    // The lines the pump hands on after Disconnect do not turn the status line back to
    // "Receiving data..."; the next connection shows measurements again.
    void status_line_stays_disconnected_for_queued_lines()
    {
        PtyRig rig;
        auto &a = rig.app();
        QVERIFY(rig.connect());
        QVERIFY(rig.pty.send("1.5 g\r\n2.5 g\r\n"));
        QVERIFY(poll_until([&] { return AppTestAccess::data_queue(a).size() == 2; }));

        a.ui().disconnect_button->click();
        QTRY_VERIFY(AppTestAccess::data_queue(a).empty());
        QCoreApplication::processEvents();
        QCOMPARE(a.data_cache().size(), size_t(2));
        QCOMPARE(a.ui().status_label->text(), QStringLiteral("Status: Disconnected | Records: 2"));

        QVERIFY(rig.connect());
        QVERIFY(rig.pty.send("3.5 g\r\n"));
        QTRY_COMPARE(a.ui().status_label->text(),
                     QStringLiteral("Status: Receiving data... Last: 3.5 g | Records: 1"));
    }

    void lost_connection_after_queued_lines()
    {
        PtyRig rig;
        auto &a = rig.app();
        QTRY_COMPARE(rig.ports->list_calls(), 2); // the rig's own scan, then the start-up one
        const int scans = rig.ports->list_calls();
        AppTestAccess::data_cache(a).push_back(
            {QStringLiteral("2025-08-15 10:00:00.000"), QStringLiteral("5"), QStringLiteral("kg")});
        AppTestAccess::debug_log_cache(a).append(QStringLiteral("[10:00:00.000] RAW → 5 kg\n"));
        AppTestAccess::set_dirty(a, true);
        const std::vector<MeasurementRecord> data_before = records_in(a.data_cache());
        const QStringList log_before = entries_in(a.debug_log_cache());

        QVERIFY(rig.connect());
        QVERIFY(rig.pty.send("first\r\nsecond\r\nunfinished"));
        QVERIFY(poll_until([&] { return AppTestAccess::data_queue(a).size() == 2; }));
        rig.pty.close_master();
        QVERIFY(a.acquisition().worker_thread()->wait(WAIT));
        QVERIFY(AppTestAccess::data_queue(a).snapshot().back().is_lost_marker());

        struct AtTheBox
        {
            bool seen = false;
            size_t queued = 0;
            bool running = false;
            QStringList form_mismatches;
            QStringList log;
        } at_box;
        rig.f.prompts->on_box = [&](const FakePrompts::Shown &) {
            at_box = {true, AppTestAccess::data_queue(a).size(), a.is_running(),
                      connection_form_mismatches(a, true), entries_in(a.debug_log_cache())};
        };
        QTRY_VERIFY(at_box.seen);

        QCOMPARE(rig.f.prompts->shown.size(), 1);
        QCOMPARE(rig.f.prompts->shown[0].kind, QStringLiteral("warning"));
        QCOMPARE(rig.f.prompts->shown[0].title, QStringLiteral("Connection Lost"));
        QCOMPARE(rig.f.prompts->shown[0].text, QStringLiteral("The serial connection was lost."));
        // Lines first: every packet was taken before the box; the window still connected.
        QCOMPARE(at_box.queued, size_t(0));
        QVERIFY(at_box.running);
        QCOMPARE(at_box.form_mismatches, QStringList{});
        {
            const QStringList expected = log_before + QStringList{"[10:30:00.123] RAW → first\n",
                                                                  "[10:30:00.123] RAW → second\n"};
            QCOMPARE(at_box.log, expected);
        }
        // Then the disconnected form.
        QVERIFY(!a.is_running());
        QCOMPARE(connection_form_mismatches(a, false), QStringList{});
        QVERIFY(a.ui().status_label->text().startsWith(QStringLiteral("Status: Disconnected | ")));
        QVERIFY(!a.acquisition().serial_connection()->is_open());
        // Caches untouched, no new scan.
        QCOMPARE(records_in(a.data_cache()), data_before);
        QCOMPARE(entries_in(a.debug_log_cache()).mid(0, log_before.size()), log_before);
        QVERIFY(a.is_dirty());
        QCOMPARE(rig.ports->list_calls(), scans);
    }

    void items_behind_the_marker_stay_queued()
    {
        PtyRig rig;
        auto &a = rig.app();
        QVERIFY(rig.connect());
        const std::uint64_t id = a.acquisition().serial_connection()->id();
        AppTestAccess::data_queue(a).put_all(
            {{id, QByteArray("before")}, marker(id), {id, QByteArray("behind")}});
        QTRY_COMPARE(rig.f.prompts->shown.size(), 1);
        QVERIFY(!a.is_running());
        QCOMPARE(packets_in(AppTestAccess::data_queue(a)), QList<QByteArray>{"behind"});
        QTest::qWait(250);
        QCOMPARE(AppTestAccess::data_queue(a).size(), size_t(1));
    }

    // As when the pump takes the marker after the user has disconnected already.
    void marker_after_disconnect_warns_and_disconnects_again()
    {
        PtyRig rig;
        auto &a = rig.app();
        QVERIFY(rig.connect());
        a.disconnect_serial();
        AppTestAccess::data_queue(a).put(marker(a.acquisition().serial_connection()->id()));
        QTRY_COMPARE(rig.f.prompts->titles(), QStringList{"Connection Lost"});
        QCOMPARE(connection_form_mismatches(a, false), QStringList{});
        QVERIFY(a.ui().status_label->text().startsWith(QStringLiteral("Status: Disconnected | ")));
    }

    void stale_marker_never_ends_a_new_connection()
    {
        PtyRig rig;
        auto &a = rig.app();
        QVERIFY(rig.connect());
        const std::uint64_t old_id = a.acquisition().serial_connection()->id();
        a.disconnect_serial();
        QTest::qWait(250); // the pump has stopped
        AppTestAccess::data_queue(a).put_all({{old_id, QByteArray("12.50 g")}, marker(old_id)});

        QVERIFY(rig.connect());
        // Handled before the new connection began, so not counted as one of its records.
        QVERIFY(AppTestAccess::data_queue(a).empty());
        QCOMPARE(a.records_received(), 0);
        QVERIFY(a.ui().status_label->text().endsWith(QStringLiteral(" | Records: 0")));
        AppTestAccess::data_queue(a).put(
            marker(old_id)); // even one arriving while the new connection runs
        QTRY_VERIFY(AppTestAccess::data_queue(a).empty());
        QTest::qWait(150);
        QVERIFY(a.is_running());
        QVERIFY(rig.f.prompts->shown.isEmpty());
        QCOMPARE(connection_form_mismatches(a, true), QStringList{});
        QVERIFY(a.debug_log_cache().at(0).endsWith(QStringLiteral("RAW → 12.50 g\n")));
    }

    // A flood is taken in ticks that let the window paint and answer between them, whatever
    // the lines' length; nothing is lost or reordered on the way.
    void a_flood_is_taken_in_ticks_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::newRow("short lines") << 100000 << 12;
        QTest::newRow("long lines") << 400 << 60000;
    }
    void a_flood_is_taken_in_ticks()
    {
        QFETCH(int, count);
        QFETCH(int, size);
        PtyRig rig;
        auto &a = rig.app();
        QVERIFY(rig.connect());
        const std::uint64_t id = a.acquisition().serial_connection()->id();
        std::vector<QueueItem> items;
        for (int i = 0; i < count; ++i) {
            QByteArray packet = QByteArray::number(i) + ' ';
            packet += QByteArray(size - packet.size(), 'x');
            items.push_back({id, packet});
        }
        AppTestAccess::data_queue(a).put_all(std::move(items));
        a.process_queue();
        const qsizetype first_tick = a.debug_log_cache().size();
        QVERIFY(first_tick > 0);
        QVERIFY2(first_tick < count, "one tick took the whole flood");
        QTRY_COMPARE_WITH_TIMEOUT(a.debug_log_cache().size(), qsizetype(count), 120000);
        for (const int i : {0, int(first_tick - 1), int(first_tick), count - 1})
            QVERIFY(a.debug_log_cache().at(i).contains(QStringLiteral("RAW → %1 x").arg(i)));
    }

    // The reader must be stopped before the queue it puts into goes away with the window.
    void window_destroyed_while_reading()
    {
        PtyRig rig;
        QVERIFY(rig.connect());
        const std::shared_ptr<ReaderWorker> worker = rig.app().acquisition().worker_thread();
        QVERIFY(rig.pty.send("a\r\n"));
        delete rig.f.root();
        QVERIFY(rig.f.window_destroyed());
        QVERIFY(!worker->is_alive());
        QVERIFY(rig.pty.send("b\r\n"));
    }

    // Connect, flood, Disconnect, a hundred times over one pseudo-terminal.
    void connect_flood_disconnect_cycles()
    {
        PtyRig rig;
        auto &a = rig.app();
        const int descriptors = open_descriptor_count();
        std::uint64_t previous_id = 0;

        for (int cycle = 0; cycle < 100; ++cycle) {
            QVERIFY2(rig.connect(), qPrintable(QString::number(cycle)));
            const std::uint64_t id = a.acquisition().serial_connection()->id();
            QVERIFY(id > previous_id);
            previous_id = id;
            QByteArray flood;
            for (int n = 0; n < 40; ++n)
                flood += QByteArray("c") + QByteArray::number(cycle) + '-' + QByteArray::number(n) +
                         "\r\n";
            QVERIFY(rig.pty.send(flood));
            QTest::qWait(cycle % 5); // sometimes the pump runs, sometimes not
            a.disconnect_serial();
            for (const QueueItem &item : AppTestAccess::data_queue(a).snapshot()) {
                QCOMPARE(item.connection, id);
                QVERIFY(item.packet &&
                        item.packet->startsWith("c" + QByteArray::number(cycle) + "-"));
            }
        }
        QVERIFY(a.acquisition().worker_thread()->wait(WAIT));
        QTRY_VERIFY(AppTestAccess::data_queue(a).empty());
        QVERIFY(rig.f.prompts->shown.isEmpty());
        // Each session's lock file closes when the journal's thread has ended the session, which
        // on a busy disk may be seconds behind a hundred quick cycles.
        QVERIFY(AppTestAccess::flush_journal(a));
        QTRY_COMPARE(open_descriptor_count(), descriptors);

        {
            // Each connection's lines come in order, and none after a later connection's.
            int last_cycle = -1;
            int last_n = -1;
            for (const QString line : a.debug_log_cache()) {
                const QString text = line.section(QStringLiteral("RAW → c"), 1).trimmed();
                const int cycle = text.section(u'-', 0, 0).toInt();
                const int n = text.section(u'-', 1, 1).toInt();
                QVERIFY2(cycle > last_cycle || (cycle == last_cycle && n == last_n + 1),
                         qPrintable(line));
                if (cycle > last_cycle)
                    QCOMPARE(n, 0);
                last_cycle = cycle;
                last_n = n;
            }
        }
    }
};

QTEST_MAIN(TestQueuePump)
#include "test_queue_pump.moc"
