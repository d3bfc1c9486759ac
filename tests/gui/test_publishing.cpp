// Options → Publishing...: the dialog, the preferences and the keyring behind it, and readings
// from a port reaching a real broker through the journal, with the status bar's label.
#include "gui/app/app_publishing.h"
#include "support/cache_contents.h"
#include "support/file_bytes.h"
#include "support/mqtt_broker.h"
#include "support/mqtt_subscriber.h"
#include "support/pty_rig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSysInfo>
#include <QTest>

namespace {

// Type and object name must both match, and findChild gives null otherwise, so the names passed
// here have to stay the same as those the dialog sets on its widgets.
template <class W> W *field(QWidget &dialog, const char *name)
{
    return dialog.findChild<W *>(QLatin1StringView(name));
}

// Finds the menu item by its visible text, with the "&" of the keyboard mnemonic removed first, so
// "&Options" compares equal to "Options". Gives null when the menu or the item is missing.
QAction *publishing_item(QMainWindow *root)
{
    // An action in the menu bar need not carry a menu, so menu() is tested before its text is
    // compared.
    for (QAction *menu : root->menuBar()->actions())
        if (menu->menu() && QString(menu->text()).remove(u'&') == QStringLiteral("Options"))
            for (QAction *a : menu->menu()->actions())
                if (QString(a->text()).remove(u'&') == QStringLiteral("Publishing..."))
                    return a;
    return nullptr;
}

// Fills the dialog for the broker at `port` and presses OK.
void fill_and_accept(QDialog &d, int port, const QString &user = {}, const QString &password = {})
{
    // Sets these seven fields and leaves the rest as the dialog holds them. The Browse test relies
    // on that: it turns TLS on and fills the file fields before calling this.
    field<QCheckBox>(d, "publishing_enabled")->setChecked(true);
    field<QLineEdit>(d, "publishing_host")->setText(QStringLiteral("127.0.0.1"));
    field<QSpinBox>(d, "publishing_port")->setValue(port);
    field<QLineEdit>(d, "publishing_username")->setText(user);
    field<QLineEdit>(d, "publishing_password")->setText(password);
    field<QLineEdit>(d, "publishing_prefix")->setText(QStringLiteral("lab/scales"));
    field<QLineEdit>(d, "publishing_station")->setText(QStringLiteral("bench-1"));
    // Clicking the real button, instead of calling accept(), takes the dialog through its own
    // checks, the ones that refuse a wildcard in the prefix.
    d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

// Looks the label up anew at each call, because it may not exist until publishing is turned on.
// The "<no label>" answer lets a comparison fail with readable text, and off_by_default expects
// exactly that answer.
QString label_text(QMainWindow *root)
{
    const auto *label = root->findChild<QLabel *>(QStringLiteral("mqtt_status_label"));
    return label ? label->text() : QStringLiteral("<no label>");
}

// An empty result means the label exists and has no tooltip; a missing label gives "<no label>",
// so the two cases cannot be confused.
QString label_tooltip(QMainWindow *root)
{
    const auto *label = root->findChild<QLabel *>(QStringLiteral("mqtt_status_label"));
    return label ? label->toolTip() : QStringLiteral("<no label>");
}

// Matches "MQTT: " anywhere in an entry, so what stands before it on the line does not matter.
QStringList mqtt_console_lines(SerialDataLoggerApp &app)
{
    return entries_in(app.debug_log_cache()).filter(QStringLiteral("MQTT: "));
}

} // namespace

// Each test builds its own fixture, so no preferences, passwords or prompts carry over from one to
// the next. The dialog is driven from the on_dialog callback, which has run by the time
// show_publishing() returns. What depends on a broker's answer arrives through the event loop and
// is awaited with the QTRY macros.
class TestPublishing : public QObject
{
    Q_OBJECT
private slots:
    // Off by default: the menu item opens the dialog, and there is no label beside the status
    // line.
    void off_by_default()
    {
        AppFixture f;
        QAction *item = publishing_item(f.root());
        QVERIFY(item);
        // Lets the event loop run for a moment, so that a label created late would be caught by
        // the next check.
        QTest::qWait(50);
        QCOMPARE(label_text(f.root()), QStringLiteral("<no label>"));
        item->trigger();
        QCOMPARE(f.prompts->dialog_titles, QStringList{QStringLiteral("Publishing")});
    }

    // The defaults as shown; what OK keeps goes to preferences.json, the password to the keyring.
    void the_dialog_keeps_its_options_and_the_password_apart()
    {
        AppFixture f;
        // A check that fails in here returns from the callback alone: the test is marked as
        // failed, but the lines after show_publishing() still run.
        f.prompts->on_dialog = [](QDialog &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Publishing"));
            QVERIFY(!field<QCheckBox>(d, "publishing_enabled")->isChecked());
            QCOMPARE(field<QLineEdit>(d, "publishing_prefix")->text(),
                     QStringLiteral("serial-data-logger"));
            QCOMPARE(field<QLineEdit>(d, "publishing_station")->text(),
                     QSysInfo::machineHostName());
            QCOMPARE(field<QComboBox>(d, "publishing_qos")->currentData().toInt(), 1);
            QVERIFY(!field<QCheckBox>(d, "publishing_console")->isChecked());
            QVERIFY(!field<QCheckBox>(d, "publishing_tls")->isChecked());
            QVERIFY(!field<QCheckBox>(d, "publishing_allow_untrusted")->isChecked());
            QCOMPARE(field<QLineEdit>(d, "publishing_password")->echoMode(), QLineEdit::Password);
            // isHidden() tells whether the note itself was hidden, whatever the state of the
            // widgets around it.
            QVERIFY(field<QLabel>(d, "publishing_keyring_note")->isHidden());
            // A wildcard in the prefix is refused with a clear message; the dialog stays open.
            field<QLineEdit>(d, "publishing_prefix")->setText(QStringLiteral("lab/#"));
            d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            QVERIFY(d.isVisible());
            // Replaces the refused "lab/#" with "lab/scales", so this second OK goes through. Port
            // 1 is chosen for the refused connection awaited at the end.
            fill_and_accept(d, 1, QStringLiteral("logger"), QStringLiteral("pa55-w0rd"));
        };
        f->show_publishing();
        // Exactly one box: the refusal of the wildcard. The second OK must not raise another.
        QCOMPARE(f.prompts->shown.size(), 1);
        QCOMPARE(f.prompts->shown.front().kind, QStringLiteral("error"));
        QVERIFY(f.prompts->shown.front().text.contains(QStringLiteral("\"+\" or \"#\"")));

        const MqttPreferences &p = f->preferences().mqtt;
        QVERIFY(p.enabled);
        QCOMPARE(p.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(p.port, 1);
        QCOMPARE(p.username, QStringLiteral("logger"));
        QCOMPARE(p.topic_prefix, QStringLiteral("lab/scales"));
        QCOMPARE(p.station, QStringLiteral("bench-1"));
        // Searched as raw bytes, so the password would be found under whatever key it was written.
        // The patterns below expect one space after each colon.
        const QByteArray file = read_all(f->preferences_file());
        QVERIFY(file.contains("\"mqtt\": {"));
        QVERIFY(file.contains("\"username\": \"logger\""));
        QVERIFY(!file.contains("pa55-w0rd"));
        // The keyring entry is looked up by user name, host and port, so these three must equal
        // what fill_and_accept typed.
        QCOMPARE(f.passwords->passwords.value(mqtt_password_key("logger", "127.0.0.1", 1)),
                 QStringLiteral("pa55-w0rd"));
        // Nothing listens on port 1: the label says so and the reason is told once.
        QTRY_COMPARE(label_text(f.root()), QStringLiteral("MQTT: waiting for broker (0 queued)"));
        // Also guards the next line, since front() needs a list that is not empty.
        QTRY_COMPARE(mqtt_console_lines(f.app()).size(), 1);
        QVERIFY(mqtt_console_lines(f.app()).front().contains(QStringLiteral("refused")));
    }

    // The TLS files can be typed or chosen with "Browse..."; a chosen one lands in its field and
    // in preferences.json, and a cancelled choice changes nothing.
    void browse_puts_the_chosen_file_in_its_field_data()
    {
        // "name" is the object name of the line edit, "key" its entry under "mqtt" in
        // preferences.json, and "chosen" the file dialog's answer.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("CA file") << "publishing_ca_file"
                                 << "ca_file"
                                 << "/etc/site/ca.pem";
        QTest::newRow("client certificate") << "publishing_client_cert"
                                            << "client_cert"
                                            << "/home/lab/bench-1.crt";
        QTest::newRow("client key") << "publishing_client_key"
                                    << "client_key"
                                    << "/home/lab/bench-1.key";
        // An empty answer stands for a cancelled file dialog. The field and the "ca_file" entry
        // are then both expected to keep the typed "/srv/typed/file.pem".
        QTest::newRow("cancelled") << "publishing_ca_file"
                                   << "ca_file"
                                   << "";
    }
    void browse_puts_the_chosen_file_in_its_field()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(QString, chosen);
        const QString typed = QStringLiteral("/srv/typed/file.pem");
        AppFixture f;
        // Queued before the dialog opens, because the click on Browse inside the callback takes
        // its answer from here.
        f.prompts->open_file_answers.push_back(chosen);
        f.prompts->on_dialog = [&](QDialog &d) {
            auto *edit = d.findChild<QLineEdit *>(name);
            // The button is named after its field: "publishing_ca_file" goes with
            // "publishing_ca_file_browse".
            auto *browse = d.findChild<QPushButton *>(name + QStringLiteral("_browse"));
            QVERIFY(edit && browse);
            // Only with TLS on.
            QVERIFY(!browse->isEnabled());
            // Has to come before the click below, as click() does nothing on a disabled button.
            field<QCheckBox>(d, "publishing_tls")->setChecked(true);
            QVERIFY(browse->isEnabled());
            // A client certificate goes with its key, so all three are filled in.
            for (const char *other :
                 {"publishing_ca_file", "publishing_client_cert", "publishing_client_key"})
                field<QLineEdit>(d, other)->setText(typed);
            browse->click();
            QCOMPARE(edit->text(), chosen.isEmpty() ? typed : chosen);
            fill_and_accept(d, 1883);
        };
        f->show_publishing();
        // The dialog for a file opened where the field's file is, offering every file too.
        QCOMPARE(f.prompts->open_requests.size(), 1);
        // The start is the typed path in every row, since the request was made before the chosen
        // file replaced the text.
        QCOMPARE(f.prompts->open_requests.front().start, typed);
        QVERIFY(f.prompts->open_requests.front().name_filters.contains(
            QStringLiteral("All files (*)")));

        const QString expected = chosen.isEmpty() ? typed : chosen;
        // Parsed from the file on disk, so this proves the value was written and not merely held
        // in memory.
        const QJsonObject mqtt = QJsonDocument::fromJson(read_all(f->preferences_file()))
                                     .object()
                                     .value(QStringLiteral("mqtt"))
                                     .toObject();
        QCOMPARE(mqtt.value(key).toString(), expected);
        QVERIFY(mqtt.value(QStringLiteral("tls")).toBool());
    }

    // Tries a wrong password and then the broker's own in the same open dialog. The answers are
    // collected in a list outside the callback and compared after the dialog has closed.
    void test_connection_reports_the_brokers_answer()
    {
        MqttTestBroker broker({.password = true, .tls = false});
        // start() gives an empty string on success, so a failure shows its text in the comparison.
        QCOMPARE(broker.start(), QString());
        AppFixture f;
        QStringList results;
        f.prompts->on_dialog = [&](QDialog &d) {
            field<QLineEdit>(d, "publishing_host")->setText(QStringLiteral("127.0.0.1"));
            field<QSpinBox>(d, "publishing_port")->setValue(broker.port());
            field<QLineEdit>(d, "publishing_username")->setText(QStringLiteral("logger"));
            for (const char *password : {"wrong", MqttTestBroker::PASSWORD}) {
                field<QLineEdit>(d, "publishing_password")->setText(QString::fromLatin1(password));
                field<QPushButton>(d, "publishing_test")->click();
                QLabel *result = field<QLabel>(d, "publishing_test_result");
                // Waits until the answer has replaced the "Connecting" text. The second round
                // relies on the click having put that text back, or it would read the first
                // round's answer again.
                QTRY_VERIFY(!result->text().startsWith(QStringLiteral("Connecting")));
                results << result->text();
            }
            d.reject();
        };
        f->show_publishing();
        // Comes before the indexing below: a check that fails in the callback leaves it early,
        // with fewer than two results.
        QCOMPARE(results.size(), 2);
        QVERIFY2(results[0].startsWith(QStringLiteral("Could not connect: ")) &&
                     results[0].contains(QStringLiteral("not authorised")),
                 qPrintable(results[0]));
        QCOMPARE(results[1], QStringLiteral("Connected to 127.0.0.1:%1.").arg(broker.port()));
        // Cancel keeps nothing.
        QVERIFY(!f->preferences().mqtt.enabled);
        QVERIFY(f.passwords->passwords.isEmpty());
    }

    // Lines read from a port go through the journal to the broker; the label counts them, and
    // says when the broker is gone.
    void readings_from_the_port_reach_the_broker()
    {
        MqttTestBroker broker;
        QCOMPARE(broker.start(), QString());
        // Named, so the broker keeps its subscription across the restart below.
        MqttTestSubscriber subscriber(QStringLiteral("dashboard"));
        // Subscribed before anything is published, so no reading can be missed. "#" matches every
        // topic below the prefix and station that fill_and_accept types.
        QVERIFY(subscriber.subscribe(broker.port(), QStringLiteral("lab/scales/bench-1/#")));
        PtyRig rig;
        rig.f.prompts->on_dialog = [&](QDialog &d) { fill_and_accept(d, broker.port()); };
        rig.app().show_publishing();
        QTRY_COMPARE(label_text(rig.f.root()), QStringLiteral("MQTT: connected, 0 sent"));

        QVERIFY(rig.connect());
        // Three lines but two readings: "hello" is no measurement, so two messages are awaited.
        QVERIFY(rig.pty.send("+  12.50 kg\r\nhello\r\n-3.25 g\r\n"));
        const QString topic = QStringLiteral("lab/scales/bench-1/measurements");
        QVERIFY(subscriber.wait_for(topic, 2));
        const std::vector<MqttTestSubscriber::Message> got = subscriber.on(topic);
        QCOMPARE(got.size(), std::size_t(2));
        const std::vector<MeasurementRecord> records = records_in(rig.app().data_cache());
        for (int i = 0; i < 2; ++i) {
            const QJsonObject o = got[i].json();
            // Numbered from 1 without a gap: 12.50 kg is 1 and -3.25 g is 2, so "hello" uses up no
            // number.
            QCOMPARE(o.value(QStringLiteral("seq")).toInt(), i + 1);
            QCOMPARE(o.value(QStringLiteral("time")).toString(), records[i].timestamp);
            QCOMPARE(o.value(QStringLiteral("value")).toString(), records[i].value);
            QCOMPARE(o.value(QStringLiteral("unit")).toString(), records[i].unit);
            QCOMPARE(o.value(QStringLiteral("port")).toString(), rig.pty.slave_path());
        }
        QTRY_COMPARE(label_text(rig.f.root()), QStringLiteral("MQTT: connected, 2 sent"));
        // The status line is the program's own as ever.
        QVERIFY(!rig.app().ui().status_label->text().contains(QStringLiteral("MQTT")));

        broker.stop();
        QVERIFY(rig.pty.send("+  1.00 kg\r\n"));
        QTRY_COMPARE(label_text(rig.f.root()),
                     QStringLiteral("MQTT: waiting for broker (1 queued)"));
        QTRY_VERIFY(!mqtt_console_lines(rig.app()).isEmpty());
        QCOMPARE(broker.start(), QString());
        // Three in total, the two from before and the one queued while the broker was down. The 20
        // seconds leave room for the next retry.
        QVERIFY(subscriber.wait_for(topic, 3, 20000));
        QCOMPARE(subscriber.on(topic).back().json().value(QStringLiteral("value")).toString(),
                 QStringLiteral("1.00"));
    }

    // The label's tooltip gives the reason while it explains the wait, and none once connected
    // or turned off.
    void the_tooltip_holds_the_reason_only_while_it_explains()
    {
        MqttTestBroker broker;
        // Started and stopped again: its port is known and refuses.
        QCOMPARE(broker.start(), QString());
        broker.stop();
        AppFixture f;
        f.prompts->on_dialog = [&](QDialog &d) { fill_and_accept(d, broker.port()); };
        f->show_publishing();
        QTRY_VERIFY(label_tooltip(f.root()).contains(QStringLiteral("refused")));
        QCOMPARE(broker.start(), QString());
        // At the next retry, which may be a few seconds away.
        QTRY_COMPARE_WITH_TIMEOUT(label_text(f.root()), QStringLiteral("MQTT: connected, 0 sent"),
                                  20000);
        // Compared without waiting, so the tooltip must already be cleared when the text says
        // connected.
        QCOMPARE(label_tooltip(f.root()), QString());

        broker.stop();
        // A reason has to be showing first, or the empty tooltip at the end would not prove that
        // turning publishing off clears it.
        QTRY_VERIFY(!label_tooltip(f.root()).isEmpty());
        f.prompts->on_dialog = [](QDialog &d) {
            field<QCheckBox>(d, "publishing_enabled")->setChecked(false);
            d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        };
        f->show_publishing();
        // Once publishing has been on, the label stays and reads "off", unlike the fresh start in
        // off_by_default, which has none.
        QCOMPARE(label_text(f.root()), QStringLiteral("MQTT: off"));
        QCOMPARE(label_tooltip(f.root()), QString());
    }

    // Chosen in the preferences but not started for want of a password: the label says so.
    void publishing_without_a_password_shows_as_off()
    {
        // Declared before the fixture, so it is destroyed after it and the directory outlasts the
        // window.
        QTemporaryDir home;
        QDir().mkpath(home.filePath(QStringLiteral(".DuzirazOzuvAzirav")));
        // Written before the fixture exists, for the program to find at its start. It names a user
        // but holds no password, which is what leads to the prompt.
        QVERIFY(write_all(home.filePath(QStringLiteral(".DuzirazOzuvAzirav/preferences.json")),
                          QByteArrayLiteral(R"({"mqtt": {"enabled": true, "host": "127.0.0.1",)"
                                            R"( "port": 1883, "username": "logger"}})")));
        AppFixture::Options options;
        options.home = home.path();
        options.prompts = std::make_shared<FakePrompts>();
        // The password prompt is cancelled.
        options.prompts->password_answers.push_back(std::nullopt);
        AppFixture f(options);
        // Set before the first wait lets the event loop run, so the keyring is already missing
        // when the password is looked for.
        f.passwords->available = false;
        QTRY_COMPARE(f.prompts->shown.size(), 1);
        QCOMPARE(f.prompts->shown.front().kind, QStringLiteral("password"));
        QTRY_COMPARE(label_text(f.root()), QStringLiteral("MQTT: off"));
    }

    // Without a keyring the password is asked for at the start and publishing goes on with it;
    // the dialog says why.
    void without_a_keyring_the_password_is_asked_at_each_start()
    {
        MqttTestBroker broker({.password = true, .tls = false});
        QCOMPARE(broker.start(), QString());
        QTemporaryDir home;
        QDir().mkpath(home.filePath(QStringLiteral(".DuzirazOzuvAzirav")));
        // The port comes from the running broker, so it is started before this file is written.
        QVERIFY(write_all(home.filePath(QStringLiteral(".DuzirazOzuvAzirav/preferences.json")),
                          QStringLiteral(R"({"mqtt": {"enabled": true, "host": "127.0.0.1",)"
                                         R"( "port": %1, "username": "logger"}})")
                              .arg(broker.port())
                              .toUtf8()));
        AppFixture::Options options;
        options.home = home.path();
        options.prompts = std::make_shared<FakePrompts>();
        // The broker demands a password, so the connected label below proves that this answer was
        // used.
        options.prompts->password_answers.push_back(QString::fromLatin1(MqttTestBroker::PASSWORD));
        AppFixture f(options);
        f.passwords->available = false;
        QTRY_COMPARE(label_text(f.root()), QStringLiteral("MQTT: connected, 0 sent"));
        QCOMPARE(f.prompts->shown.size(), 1);
        QCOMPARE(f.prompts->shown.front().kind, QStringLiteral("password"));
        QVERIFY(f.prompts->shown.front().text.contains(QStringLiteral("No keyring")));

        bool note_shown = false;
        f.prompts->on_dialog = [&](QDialog &d) {
            // isVisibleTo() asks whether the note would show along with the dialog, so the answer
            // does not depend on the dialog being on screen.
            note_shown = field<QLabel>(d, "publishing_keyring_note")->isVisibleTo(&d);
            d.reject();
        };
        f->show_publishing();
        // Starts out false, so a callback that never ran fails here too.
        QVERIFY(note_shown);
    }
};

// Supplies main() with the QApplication that widgets need. The .moc include after it is there
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPublishing)
#include "test_publishing.moc"
