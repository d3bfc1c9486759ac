/*
 * Runs MQTT publishing for the application, from the dialog to the status label. A start first
 * stops the earlier run, then finds the password in memory, in the keyring or by asking, and
 * launches the publisher on the session journal's folder. From then on the journal's commits wake
 * the publisher, while a timer polls its status for the label and the Debug Console. The
 * AppPublishing object holds what these steps share and is made by the first start or the first
 * opening of the dialog.
 */
#include "gui/app/serial_data_logger_app.h"

#include "core/publish/mqtt_options.h"
#include "core/publish/password_store.h"
#include "gui/app/app_journal.h"
#include "gui/app/app_publishing.h"
#include "gui/dialogs/publishing_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSysInfo>

QString mqtt_password_key(const QString &username, const QString &host, int port)
{
    // User "lab" on host "broker" with port 1883 gives "mqtt:lab@broker:1883". A change to any of
    // the three therefore leads to another entry.
    return QStringLiteral("mqtt:%1@%2:%3").arg(username, host).arg(port);
}

namespace {

QString mqtt_key(const MqttPreferences &p)
{
    return mqtt_password_key(p.username, p.host, p.port);
}

// At the right of the status bar, before the maker's name; the status line keeps its place and
// text.
QLabel *make_publishing_label(QLabel *maker_label)
{
    auto *label = new QLabel(maker_label->parentWidget());
    label->setObjectName(QStringLiteral("mqtt_status_label"));
    label->setProperty("role", QStringLiteral("inverse-dark"));
    auto *layout = static_cast<QHBoxLayout *>(maker_label->parentWidget()->layout());
    // With the maker's label at index 2, the new label takes 2 and pushes it to 3. Asking for the
    // index again puts the spacing at 3, between the two.
    layout->insertWidget(layout->indexOf(maker_label), label);
    layout->insertSpacing(layout->indexOf(maker_label), 12);
    return label;
}

} // namespace

void SerialDataLoggerApp::_start_publishing()
{
    if (!publishing_)
        publishing_ = std::make_unique<AppPublishing>();
    // Comes before the test for enabled, so that switching publishing off also ends a run in
    // progress.
    _stop_publishing();
    const MqttPreferences &p = preferences_.mqtt;
    if (!p.enabled)
        return;
    // A password that is set but empty counts as known, so neither the keyring nor the user is
    // asked.
    if (p.username.isEmpty() || publishing_->password) {
        _launch_publisher(publishing_->password.value_or(QString()));
        return;
    }
    // The keyring may answer late. By then the application can be gone or publishing switched off,
    // so the callback checks both before it touches anything.
    QPointer<SerialDataLoggerApp> self(this);
    services_.passwords->read(mqtt_key(p), [self](const PasswordRead &read) {
        if (!self || !self->preferences_.mqtt.enabled)
            return;
        AppPublishing &publishing = *self->publishing_;
        if (read.outcome == PasswordRead::Outcome::Found) {
            publishing.password = read.password;
        } else if (read.outcome == PasswordRead::Outcome::NoKeyring) {
            publishing.keyring_missing = true;
            const MqttPreferences &p = self->preferences_.mqtt;
            const std::optional<QString> typed = self->services_.prompts->ask_password(
                self->root_, tr("Publishing"),
                tr("No keyring is available to keep the MQTT broker's password.\n\n"
                   "Password for %1 at %2:")
                    .arg(p.username, p.host));
            // The application may have been destroyed while the question was open, so the pointer
            // is tested a second time.
            if (!self)
                return;
            if (!typed) {
                self->_log_to_console(
                    QStringLiteral("MQTT: publishing not started, no password was given."));
                self->_show_publishing_status();
                return;
            }
            publishing.password = *typed;
        }
        // Outcomes other than a found password or a missing keyring leave the password unset, and
        // the launch then uses an empty one.
        self->_launch_publisher(publishing.password.value_or(QString()));
    });
}

void SerialDataLoggerApp::_launch_publisher(const QString &password)
{
    AppPublishing &publishing = *publishing_;
    publishing.status_timer.setInterval(500);
    // The timer outlives a single run and this line is passed at each launch. Without the unique
    // connection, a restart would add a second status call per tick.
    connect(&publishing.status_timer, &QTimer::timeout, this,
            &SerialDataLoggerApp::_show_publishing_status, Qt::UniqueConnection);
    // The publisher works from the journal's folder and is woken by its writer, so without a
    // writing journal there is nothing to start it on.
    if (!journal_ || !journal_->writing()) {
        _log_to_console(
            QStringLiteral("MQTT: publishing needs the session journal, which is off."));
        _show_publishing_status();
        return;
    }
    const MqttOptions options =
        mqtt_options_from(preferences_.mqtt, password, QSysInfo::machineHostName());
    if (const std::optional<QString> error =
            publishing.publisher.start(journal_->folder, options)) {
        _log_to_console(QStringLiteral("MQTT: publishing not started: %1").arg(*error));
        _show_publishing_status();
        return;
    }
    // The callback holds a bare pointer. It stays valid because AppPublishing declares the timer
    // after the publisher: members are destroyed in reverse order, so the link is cut first.
    MqttPublisher *publisher = &publishing.publisher;
    // Tied to an object of the publishing part, so that the link goes with it even while the
    // journal's writer, which outlives it, still reports its last commits.
    publishing.committed =
        connect(journal_->writer.get(), &JournalWriter::committed, &publishing.status_timer,
                [publisher] { publisher->notify_committed(); });
    // _show_publishing_status logs an error only when the publisher's count exceeds this one, so
    // it starts from zero for the new run.
    publishing.errors_told = 0;
    publishing.status_timer.start();
    _show_publishing_status();
}

void SerialDataLoggerApp::_stop_publishing()
{
    if (!publishing_)
        return;
    // The link is cut before the publisher stops, so that later commits no longer notify it.
    // Before the first launch the connection is empty, and disconnecting it does nothing.
    disconnect(publishing_->committed);
    publishing_->status_timer.stop();
    publishing_->publisher.stop();
    // The timer no longer refreshes the label, so the final state is shown here.
    _show_publishing_status();
}

// Called by the timer every 500 ms and directly after each start or stop. The label is made when
// publishing is first enabled and then stays, so switching off later shows "MQTT: off" instead of
// removing it.
void SerialDataLoggerApp::_show_publishing_status()
{
    if (!publishing_)
        return;
    AppPublishing &publishing = *publishing_;
    // Chosen but not running (no password given, no journal): the label says it is off.
    if (!publishing.label && preferences_.mqtt.enabled)
        publishing.label = make_publishing_label(ui_.maker_label);
    if (!publishing.label)
        return;
    const MqttPublisher::Status status = publishing.publisher.status();
    // A fixed locale groups digits alike on each system: 12345 reads "12,345".
    const QLocale english(QLocale::English);
    QString text;
    switch (status.state) {
    case MqttPublisher::State::Connected:
        text = tr("MQTT: connected, %1 sent").arg(english.toString(status.sent));
        break;
    case MqttPublisher::State::Connecting:
    case MqttPublisher::State::Waiting:
        text = tr("MQTT: waiting for broker (%1 queued)").arg(english.toString(status.queued));
        break;
    default:
        text = tr("MQTT: off");
    }
    if (publishing.label->text() != text)
        publishing.label->setText(text);
    // A reason explains a wait or a failure; once connected or stopped it is out of date.
    const bool explains = status.state == MqttPublisher::State::Connecting ||
                          status.state == MqttPublisher::State::Waiting ||
                          status.state == MqttPublisher::State::Failed;
    publishing.label->setToolTip(explains ? status.error : QString());
    // Each new reason once in the Debug Console; a broker that stays away is told of once.
    if (status.error_count > publishing.errors_told) {
        // If the count went from 2 to 5 between two ticks, one line is logged, with the error the
        // status holds now.
        publishing.errors_told = status.error_count;
        _log_to_console(QStringLiteral("MQTT: %1").arg(status.error));
    }
}

void SerialDataLoggerApp::show_publishing()
{
    if (!publishing_)
        publishing_ = std::make_unique<AppPublishing>();
    const QString host_name = QSysInfo::machineHostName();
    PublishingDialog dialog(preferences_.mqtt, publishing_->password.value_or(QString()), host_name,
                            *services_.prompts, root_);
    if (publishing_->keyring_missing)
        dialog.show_keyring_missing();
    // The stored password fills in when the keyring answers; the dialog may be gone by then.
    if (!preferences_.mqtt.username.isEmpty() && !publishing_->password) {
        // The dialog lives on this function's stack. Its guarded pointer turns null when the
        // function returns, and a late answer then skips it.
        QPointer<PublishingDialog> shown(&dialog);
        QPointer<SerialDataLoggerApp> self(this);
        services_.passwords->read(mqtt_key(preferences_.mqtt),
                                  [shown, self](const PasswordRead &read) {
                                      // Noted before the dialog is tested, so the finding is kept
                                      // for the next opening even if this dialog has closed.
                                      if (read.outcome == PasswordRead::Outcome::NoKeyring && self)
                                          self->publishing_->keyring_missing = true;
                                      if (!shown)
                                          return;
                                      if (read.outcome == PasswordRead::Outcome::Found)
                                          shown->set_password(read.password);
                                      else if (read.outcome == PasswordRead::Outcome::NoKeyring)
                                          shown->show_keyring_missing();
                                  });
    }
    // A dialog that is not accepted leaves the preferences and the running publisher as they are.
    if (services_.prompts->exec_dialog(dialog) != QDialog::Accepted)
        return;
    preferences_.mqtt = dialog.preferences();
    _save_preferences();
    const QString password = dialog.password();
    // Set before the restart below, even when empty, so that the start uses this password without
    // going to the keyring.
    publishing_->password = password;
    if (!preferences_.mqtt.username.isEmpty() && !password.isEmpty()) {
        QPointer<SerialDataLoggerApp> self(this);
        // The key comes from the preferences just taken over, so the password is filed under the
        // new login. A failed write costs only the keeping: the copy in memory serves this run.
        services_.passwords->write(
            mqtt_key(preferences_.mqtt), password, [self](const QString &error) {
                if (!self || error.isEmpty())
                    return;
                self->publishing_->keyring_missing = true;
                self->_log_to_console(QStringLiteral("MQTT: the password could not be kept "
                                                     "in a keyring (%1); it will be asked "
                                                     "for at the next start.")
                                          .arg(error));
            });
    }
    _start_publishing();
}
