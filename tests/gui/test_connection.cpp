// Port scan, Connect and Disconnect, with pseudo-terminals opened through Qt's serial port.
#include "core/serial/reader_worker.h"
#include "gui/widgets/choice_box.h"
#include "support/pty_rig.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// Makes Parity usable as a QTest column type, which parity_text_data() needs for
// addColumn<Parity>() and parity_text() for its comparison.
Q_DECLARE_METATYPE(Parity)

namespace {

// Returns the item texts in the order of the list, so a comparison also catches a changed order.
// An empty box gives an empty list.
QStringList items_of(ChoiceBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Builds the whole text of the "Connection Failed" prompt, line breaks included, since the test
// compares it exactly. The error goes last, after the port's name.
QString failure_text(const QString &port, const QString &error)
{
    return QStringLiteral("Failed to open port ") + port +
           QStringLiteral(".\nCheck parameters.\n\nSystem Error: ") + error;
}

} // namespace

// Checks the life of a connection from the port list to the disconnect. Tests that open nothing
// use an AppFixture with a TestPortProvider that hands out chosen names or an error; those that
// need a working port use a PtyRig. Both record prompts and open requests, so a test can tell
// whether an attempt was refused before or after the port was asked for. Expected outcomes are
// read from the app's state, its status label and its form together.
class TestConnection : public QObject
{
    Q_OBJECT
private slots:
    // An empty list_error means that listing works, and an empty config leaves the app's
    // configuration untouched. The selected column is checked twice, against the app's port
    // variable and against the text in the box.
    void port_scan_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("list_error");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("printed");

        // Deliberately not sorted, so a scan that reordered the names would fail the first row.
        const QStringList two{"/dev/ttyUSB1", "/dev/ttyUSB0"};
        QTest::newRow("ports in the order listed, first selected")
            << two << "" << QByteArray() << two << "/dev/ttyUSB1" << QStringList{};
        QTest::newRow("remembered port listed")
            << two << "" << QByteArray(R"({"port": "/dev/ttyUSB0"})") << two << "/dev/ttyUSB0"
            << QStringList{};
        // A remembered port that is not in the list gives way to the first listed one and is not
        // added to the items.
        QTest::newRow("remembered port not listed")
            << two << "" << QByteArray(R"({"port": "COM9"})") << two << "/dev/ttyUSB1"
            << QStringList{};
        QTest::newRow("remembered port empty")
            << two << "" << QByteArray(R"({"port": ""})") << two << "/dev/ttyUSB1" << QStringList{};
        // With no ports the box holds one placeholder item, which also becomes the selected text.
        // The connect test below checks that it is refused.
        QTest::newRow("no port") << QStringList{} << "" << QByteArray()
                                 << QStringList{"No COM ports found"} << "No COM ports found"
                                 << QStringList{};
        // Two names are supplied along with the error: the error wins, none of the names is
        // listed, and the reason is printed.
        QTest::newRow("listing fails")
            << two << "access denied" << QByteArray() << QStringList{"Error scanning ports"}
            << "Error scanning ports" << QStringList{"Could not populate COM ports: access denied"};
    }

    void port_scan()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, list_error);
        QFETCH(QByteArray, config);
        // The provider takes an optional error, so the empty string of the table is turned into
        // nullopt, meaning that listing succeeds.
        auto ports = std::make_shared<TestPortProvider>(
            names, list_error.isEmpty() ? std::nullopt : std::optional<QString>(list_error));
        AppFixture f(AppFixture::Options{false, {}, ports, {}, {}, {}});
        // Must come before the scan, which looks up the remembered port in the configuration. The
        // parsed object replaces the configuration data as a whole.
        if (!config.isEmpty())
            AppTestAccess::config_data(f.app()) = QJsonDocument::fromJson(config).object();
        f->populate_com_ports();
        QTEST(items_of(f->ui().com_port_combo), "items");
        QTEST(f->port_var(), "selected");
        QTEST(f->ui().com_port_combo->shown_text(), "selected");
        QTEST(f.printed, "printed");
    }

    void refresh_selects_the_remembered_port_again()
    {
        auto ports = std::make_shared<TestPortProvider>(QStringList{"/dev/ttyS0", "/dev/ttyS1"});
        AppFixture f(AppFixture::Options{false, {}, ports, {}, {}, {}});
        AppTestAccess::config_data(f.app()) = QJsonObject{{"port", "/dev/ttyS1"}};
        f->populate_com_ports();
        QCOMPARE(f->port_var(), QStringLiteral("/dev/ttyS1"));
        // Changes the box alone; the configuration still says ttyS1. That is why the refresh goes
        // back to ttyS1 instead of keeping ttyS0.
        f->ui().com_port_combo->show_text(QStringLiteral("/dev/ttyS0")); // the user's choice
        f->ui().refresh_button->click();
        QCOMPARE(f->port_var(), QStringLiteral("/dev/ttyS1"));
        // Now the remembered ttyS1 is gone from the list, so the next refresh falls back to the
        // first name, ttyS2.
        ports->set_names({"/dev/ttyS2"});
        f->ui().refresh_button->click();
        QCOMPARE(f->port_var(), QStringLiteral("/dev/ttyS2"));
    }

    void refuses_a_placeholder_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("list_error");
        // Empty leaves the text that the scan selected, so the placeholder itself is tried. As ""
        // is taken for that, "<empty>" stands for clearing the box.
        QTest::addColumn<QString>("typed");

        QTest::newRow("no port listed") << QStringList{} << ""
                                        << "";
        QTest::newRow("listing failed") << QStringList{"/dev/ttyS0"} << "boom"
                                        << "";
        QTest::newRow("empty text") << QStringList{"/dev/ttyS0"} << ""
                                    << "<empty>";
        // The text is refused for containing "Error" anywhere, even inside something shaped like a
        // device path.
        QTest::newRow("text containing Error") << QStringList{"/dev/ttyS0"} << ""
                                               << "/dev/myError0";
    }

    void refuses_a_placeholder()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, list_error);
        QFETCH(QString, typed);
        auto ports = std::make_shared<TestPortProvider>(
            names, list_error.isEmpty() ? std::nullopt : std::optional<QString>(list_error));
        AppFixture f(AppFixture::Options{false, {}, ports, {}, {}, {}});
        f->populate_com_ports();
        if (!typed.isEmpty())
            f->ui().com_port_combo->show_text(typed == "<empty>" ? QString() : typed);
        // Taken after the scan and before the attempt, since a refusal must leave the status line
        // exactly as it was.
        const QString status = f->ui().status_label->text();

        f->connect_serial();

        QCOMPARE(f.prompts->shown.size(), 1);
        QCOMPARE(f.prompts->shown[0].kind, QStringLiteral("error"));
        QCOMPARE(f.prompts->shown[0].title, QStringLiteral("Connection Error"));
        QCOMPARE(f.prompts->shown[0].text, QStringLiteral("Please select a valid COM port."));
        // No open request was recorded, so the refusal came before the port provider was asked to
        // open anything.
        QVERIFY(ports->open_requests().isEmpty());
        QVERIFY(!f->is_running());
        QVERIFY(!f->acquisition().serial_connection());
        QVERIFY(!f->acquisition().worker_thread());
        QCOMPARE(f->ui().status_label->text(), status);
        // An empty list means that the form's controls match the given state, here false for not
        // connected.
        QCOMPARE(connection_form_mismatches(f.app(), false), QStringList{});
    }

    void connect_failure_data()
    {
        // Empty keeps the pseudo-terminal's port, so that only the setting under test can make the
        // attempt fail.
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<QString>("data_bits");
        QTest::addColumn<QString>("stop_bits");
        QTest::addColumn<QString>("error");
        // Tells at which stage the attempt fails: false when a setting is rejected before any open
        // request, true when the request is made and opening fails.
        QTest::addColumn<bool>("opened");

        QTest::newRow("baud with a decimal point")
            << ""
            << "96.5"
            << "8"
            << "1"
            << R"(the baud rate "96.5" is not a whole number)" << false;
        QTest::newRow("baud with letters")
            << ""
            << "abc"
            << "8"
            << "1"
            << R"(the baud rate "abc" is not a whole number)" << false;
        QTest::newRow("empty baud") << ""
                                    << ""
                                    << "8"
                                    << "1"
                                    << "the baud rate is empty" << false;
        QTest::newRow("data bits from a bad settings file")
            << ""
            << "9600"
            << "9"
            << "1"
            << "9 data bits are not possible: the port takes 5, 6, 7 or 8" << false;
        QTest::newRow("stop bits from a bad settings file")
            << ""
            << "9600"
            << "8"
            << "3"
            << "3 stop bits are not possible: the port takes 1, 1.5 or 2" << false;
        // Unlike 3 stop bits, 1.5 is a valid setting. It passes the form's checks and is turned
        // down only on opening, hence true in the last column.
        QTest::newRow("1.5 stop bits the system cannot do")
            << ""
            << "9600"
            << "8"
            << "1.5"
            << "1.5 stop bits are not supported on this system" << true;
        QTest::newRow("device that is gone") << "/dev/no-such-serial-device"
                                             << "9600"
                                             << "8"
                                             << "1"
                                             << "No such file or directory" << true;
    }

    // Also after an earlier connection, which must stay as it was.
    void connect_failure()
    {
        QFETCH(QString, port);
        QFETCH(QString, baud);
        QFETCH(QString, data_bits);
        QFETCH(QString, stop_bits);
        QFETCH(QString, error);
        QFETCH(bool, opened);
        PtyRig rig;
        auto &a = rig.app();
        QVERIFY(rig.connect());
        // The app still holds the closed connection and its worker after disconnecting. They are
        // remembered here to show that a failed attempt does not replace them.
        a.disconnect_serial();
        const auto earlier_connection = a.acquisition().serial_connection();
        const auto earlier_worker = a.acquisition().worker_thread();
        // A successful connect sets the count to 0, so a 4 that survives shows that the failed
        // attempt did not get that far. The status is updated next so that the label is rewritten
        // with this count.
        AppTestAccess::set_records_received(a, 4);
        a.update_status(QStringLiteral("Disconnected"), QStringLiteral("danger"));
        const QString status = a.ui().status_label->text();
        // The rig's first connect has already made a request, so the later check compares against
        // this number and not against zero.
        const qsizetype open_requests = rig.ports->open_requests().size();

        if (!port.isEmpty())
            a.ui().com_port_combo->show_text(port);
        a.ui().baud_rate_combo->show_text(baud);
        a.ui().databits_combo->show_text(data_bits);
        a.ui().stopbits_combo->show_text(stop_bits);
        a.connect_serial();

        QCOMPARE(rig.f.prompts->shown.size(), 1);
        QCOMPARE(rig.f.prompts->shown[0].kind, QStringLiteral("error"));
        QCOMPARE(rig.f.prompts->shown[0].title, QStringLiteral("Connection Failed"));
        // The prompt names the port that the form holds: the pseudo-terminal's, or the missing
        // device typed above.
        QCOMPARE(rig.f.prompts->shown[0].text, failure_text(a.port_var(), error));
        QCOMPARE(rig.ports->open_requests().size(), open_requests + (opened ? 1 : 0));
        QVERIFY(!a.is_running());
        QCOMPARE(a.acquisition().serial_connection(), earlier_connection);
        QCOMPARE(a.acquisition().worker_thread(), earlier_worker);
        QCOMPARE(a.records_received(), 4);
        QCOMPARE(a.ui().status_label->text(), status);
        QCOMPARE(connection_form_mismatches(a, false), QStringList{});
    }

    void connect_and_disconnect()
    {
        PtyRig rig;
        auto &a = rig.app();
        // The spaces around the number check that the baud rate is trimmed before it is converted;
        // the request below must carry 19200.
        a.ui().baud_rate_combo->show_text(QStringLiteral(" 19200 "));
        // A count left from before, which connecting has to reset to 0.
        AppTestAccess::set_records_received(a, 12);

        QVERIFY(rig.connect());

        QVERIFY(rig.f.prompts->shown.isEmpty());
        // value(0) gives default settings if no request was recorded, so the comparisons below
        // fail cleanly instead of reading past the end.
        const PortSettings opened = rig.ports->open_requests().value(0);
        QCOMPARE(opened.device, rig.pty.slave_path());
        QCOMPARE(opened.baud_rate, 19200);
        QCOMPARE(opened.data_bits, 8);
        QCOMPARE(opened.parity, Parity::None);
        QCOMPARE(opened.stop_bits, StopBits::One);
        QVERIFY(a.acquisition().serial_connection() &&
                a.acquisition().serial_connection()->is_open());
        QCOMPARE(a.acquisition().serial_connection()->device(), rig.pty.slave_path());
        QVERIFY(a.acquisition().worker_thread() && a.acquisition().worker_thread()->is_alive());
        QCOMPARE(a.records_received(), 0);
        QCOMPARE(a.ui().status_label->text(),
                 QStringLiteral("Status: Connected to %1 | Records: 0").arg(rig.pty.slave_path()));
        QCOMPARE(connection_form_mismatches(a, true), QStringList{});

        // Set directly, without data from the port, so that the count in the status after
        // disconnecting is known: it keeps the 3 and is not reset.
        AppTestAccess::set_records_received(a, 3);
        a.ui().disconnect_button->click();

        QVERIFY(!a.is_running());
        QCOMPARE(a.ui().status_label->text(), QStringLiteral("Status: Disconnected | Records: 3"));
        QCOMPARE(connection_form_mismatches(a, false), QStringList{});
        // The worker runs in its own thread and may still be finishing after the click. Waiting
        // for it, for at most five seconds, has to come before asking whether the port is closed.
        QVERIFY(a.acquisition().worker_thread()->wait(std::chrono::milliseconds(5000)));
        QVERIFY(!a.acquisition().serial_connection()->is_open());
        QVERIFY(
            a.acquisition().serial_connection()); // still held until the next connect replaces it
    }

    void reconnects_to_the_same_port()
    {
        PtyRig rig;
        auto &a = rig.app();
        QVERIFY(rig.connect());
        const auto first = a.acquisition().serial_connection();
        a.disconnect_serial();
        QVERIFY(rig.connect());
        QVERIFY(a.acquisition().serial_connection() != first);
        // That the two differ does not say which is newer. The higher id shows that the second
        // connection was made after the first.
        QVERIFY(a.acquisition().serial_connection()->id() > first->id());
        QVERIFY(!first->is_open());
        QVERIFY(rig.f.prompts->shown.isEmpty());
    }

    void disconnect_when_nothing_runs()
    {
        AppFixture f;
        // Disconnecting without a connection is allowed: it raises no prompt and still leaves the
        // status and the form in the disconnected state.
        f->disconnect_serial();
        QVERIFY(!f->is_running());
        QCOMPARE(f->ui().status_label->text(), QStringLiteral("Status: Disconnected | Records: 0"));
        QCOMPARE(connection_form_mismatches(f.app(), false), QStringList{});
        QVERIFY(f.prompts->shown.isEmpty());
    }

    void parity_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Parity>("parity");
        QTest::newRow("None") << "None" << Parity::None;
        QTest::newRow("Even") << "Even" << Parity::Even;
        QTest::newRow("Odd") << "Odd" << Parity::Odd;
        QTest::newRow("Mark") << "Mark" << Parity::Mark;
        QTest::newRow("Space") << "Space" << Parity::Space;
        // The match is case-sensitive, and a text that matches no parity counts as None instead of
        // failing the connect.
        QTest::newRow("lower-case even from the settings file") << "even" << Parity::None;
    }

    void parity_text()
    {
        QFETCH(QString, text);
        PtyRig rig;
        // Set before connecting, because the settings are read from the form at that moment.
        rig.app().ui().parity_combo->show_text(text);
        QVERIFY(rig.connect());
        QTEST(rig.ports->open_requests().value(0).parity, "parity");
        // The box keeps the text as given: "even" is still shown although the port was opened with
        // no parity.
        QCOMPARE(rig.app().ui().parity_combo->shown_text(), text);
    }

    void save_button_disabled_from_the_moment_of_connecting()
    {
        PtyRig rig;
        auto &a = rig.app();
        // Both caches get an entry, so there is something to save on either tab. Without that, a
        // disabled button would prove nothing about the connection.
        AppTestAccess::data_cache(a).push_back({QStringLiteral("2025-08-15 10:29:00.000"),
                                                QStringLiteral("1.00"), QStringLiteral("g")});
        AppTestAccess::debug_log_cache(a).append(QStringLiteral("[10:29:00.000] RAW → 1.00 g\n"));
        // The caches were filled directly, so the button's state has to be worked out again by
        // hand.
        a._update_save_button_state();
        QVERIFY(a.ui().save_button->isEnabled());
        QVERIFY(rig.connect());
        QVERIFY(!a.ui().save_button->isEnabled());
        // Changing the tab must not bring the button back while the connection is running.
        a.ui().notebook->setCurrentIndex(1);
        QVERIFY(!a.ui().save_button->isEnabled());
        a.disconnect_serial();
        // The second tab is still the current one, so it is the disconnect alone that enables the
        // button again.
        QVERIFY(a.ui().save_button->isEnabled());
    }
};

QTEST_MAIN(TestConnection)
#include "test_connection.moc"
