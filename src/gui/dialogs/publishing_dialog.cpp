/*
 * Lets the user edit the MQTT publishing settings in a form, check them and try them against the
 * broker. The constructor fills the widgets from the given preferences, and preferences() and
 * password() read them back, so the widgets hold the edited copy. OK and the connection test go
 * through the same conversion and check; OK reports an error in a message box, the test in a
 * label. A test runs on a detached thread that touches no widget: it leaves its result in a
 * mutex-guarded TestState, which a timer of the dialog polls.
 */
#include "gui/dialogs/publishing_dialog.h"

#include "core/publish/mqtt_connection.h"
#include "core/publish/mqtt_options.h"
#include "gui/widgets/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>
#include <thread>

// A connection test runs on a thread of its own; the dialog may close before it ends, so what
// it reports lives here, shared.
struct PublishingDialog::TestState
{
    // Guards both fields below: the test thread fills them while the dialog's timer keeps looking
    // at them.
    std::mutex mutex;
    // Set under the same lock as the result, so a reader that sees true also finds the result
    // complete.
    bool done = false;
    MqttTestResult result;
};

namespace {

// `name` becomes the object name, by which the widget can be looked up; `parent` owns the widget,
// so the caller must not delete it.
QLineEdit *line_edit(const char *name, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1StringView(name));
    return edit;
}

QCheckBox *check_box(const char *name, const QString &label, bool checked, QWidget *parent)
{
    auto *box = new QCheckBox(label, parent);
    box->setObjectName(QLatin1StringView(name));
    box->setChecked(checked);
    return box;
}

} // namespace

// Creates the widgets first, then the form rows, then the connections. `prompts` is kept as a
// reference and must outlive the dialog; the preferences are read here for the starting values and
// never written back.
PublishingDialog::PublishingDialog(const MqttPreferences &p, const QString &password,
                                   const QString &host_name, Prompts &prompts, QWidget *parent)
    : QDialog(parent), prompts_(prompts), host_name_(host_name)
{
    setWindowTitle(tr("Publishing"));
    enabled_ =
        check_box("publishing_enabled", tr("&Publish readings to an MQTT broker"), p.enabled, this);
    host_ = line_edit("publishing_host", p.host, this);
    port_ = new QSpinBox(this);
    port_->setObjectName(QStringLiteral("publishing_port"));
    port_->setRange(1, 65535);
    // A stored port outside the range is pulled to the nearer end: 0 shows as 1, and 70000 as
    // 65535.
    port_->setValue(std::clamp(p.port, 1, 65535));
    tls_ = check_box("publishing_tls", tr("Use &TLS"), p.tls, this);
    ca_file_ = line_edit("publishing_ca_file", p.ca_file, this);
    ca_file_->setPlaceholderText(tr("the system's certificate authorities"));
    client_cert_ = line_edit("publishing_client_cert", p.client_cert, this);
    client_key_ = line_edit("publishing_client_key", p.client_key, this);
    allow_untrusted_ =
        check_box("publishing_allow_untrusted",
                  tr("Allow &untrusted certificate (test brokers only)"), p.allow_untrusted, this);
    username_ = line_edit("publishing_username", p.username, this);
    password_ = line_edit("publishing_password", password, this);
    password_->setEchoMode(QLineEdit::Password);
    keyring_note_ =
        new QLabel(tr("No keyring is available: the password is not kept and is asked for at "
                      "each start."),
                   this);
    keyring_note_->setObjectName(QStringLiteral("publishing_keyring_note"));
    keyring_note_->setWordWrap(true);
    keyring_note_->hide();
    prefix_ = line_edit("publishing_prefix", p.topic_prefix, this);
    // An empty station is shown as the host name, and preferences() turns it back. With the host
    // name "lab", an empty setting shows "lab" and, left alone, is returned as empty again.
    station_ = line_edit("publishing_station",
                         p.station.trimmed().isEmpty() ? host_name : p.station, this);
    qos_ = new QComboBox(this);
    qos_->setObjectName(QStringLiteral("publishing_qos"));
    qos_->addItem(tr("0 (at most once)"), 0);
    qos_->addItem(tr("1 (at least once)"), 1);
    // The box offers only 0 and 1, so a stored value other than 0 selects the second entry: a
    // stored 2 shows, and is returned, as 1.
    qos_->setCurrentIndex(p.qos == 0 ? 0 : 1);
    console_ = check_box("publishing_console", tr("Publish &console lines too"), p.console, this);
    test_button_ = new QPushButton(tr("Test &Connection"), this);
    test_button_->setObjectName(QStringLiteral("publishing_test"));
    test_result_ = new QLabel(this);
    test_result_->setObjectName(QStringLiteral("publishing_test_result"));
    test_result_->setWordWrap(true);
    test_result_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *form = new QFormLayout;
    form->addRow(enabled_);
    form->addRow(tr("Broker &host:"), host_);
    form->addRow(tr("P&ort:"), port_);
    form->addRow(tls_);
    const QStringList certificates{tr("Certificates (*.crt *.pem *.cer)"), tr("All files (*)")};
    form->addRow(tr("CA &file:"), with_browse(ca_file_, "publishing_ca_file_browse",
                                              tr("Certificate authority"), certificates));
    form->addRow(tr("Client c&ertificate:"),
                 with_browse(client_cert_, "publishing_client_cert_browse",
                             tr("Client certificate"), certificates));
    form->addRow(tr("Client &key:"),
                 with_browse(client_key_, "publishing_client_key_browse", tr("Client key"),
                             {tr("Keys (*.key *.pem)"), tr("All files (*)")}));
    form->addRow(allow_untrusted_);
    form->addRow(tr("User &name:"), username_);
    form->addRow(tr("Pass&word:"), password_);
    form->addRow(keyring_note_);
    form->addRow(tr("Topic p&refix:"), prefix_);
    form->addRow(tr("&Station name:"), station_);
    form->addRow(tr("&QoS:"), qos_);
    form->addRow(console_);
    auto *test_row = new QHBoxLayout;
    test_row->addWidget(test_button_);
    test_row->addWidget(test_result_, 1);
    form->addRow(test_row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Runs only while a test is under way: test_connection() starts it and show_test_result()
    // stops it.
    test_poll_ = new QTimer(this);
    test_poll_->setInterval(50);
    connect(test_poll_, &QTimer::timeout, this, &PublishingDialog::show_test_result);
    connect(test_button_, &QPushButton::clicked, this, &PublishingDialog::test_connection);
    connect(tls_, &QCheckBox::toggled, this, &PublishingDialog::update_tls_fields);
    connect(buttons, &QDialogButtonBox::accepted, this, &PublishingDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PublishingDialog::reject);
    // The box got its state before toggled() was connected, so the first state is applied by hand.
    // It must come after the rows are built, since with_browse() fills the list of buttons that is
    // switched here.
    update_tls_fields();
}

// Reads the widgets afresh on each call, so it also serves for settings not yet accepted. The
// certificate fields are returned even while TLS is off and they are disabled.
MqttPreferences PublishingDialog::preferences() const
{
    MqttPreferences p;
    p.enabled = enabled_->isChecked();
    p.host = host_->text().trimmed();
    p.port = port_->value();
    p.tls = tls_->isChecked();
    p.ca_file = ca_file_->text().trimmed();
    p.client_cert = client_cert_->text().trimmed();
    p.client_key = client_key_->text().trimmed();
    p.allow_untrusted = allow_untrusted_->isChecked();
    // Taken as typed, unlike the other texts: blanks at either end are kept, as they are in
    // password().
    p.username = username_->text();
    p.topic_prefix = prefix_->text().trimmed();
    // The host name is kept as "the host name", so a renamed computer publishes under its new one.
    p.station = station_->text().trimmed() == host_name_ ? QString() : station_->text().trimmed();
    // The number stored with the entry, not its position in the list.
    p.qos = qos_->currentData().toInt();
    p.console = console_->isChecked();
    return p;
}

QString PublishingDialog::password() const
{
    return password_->text();
}

// Fills the field only while it is empty, so a password already typed or given to the constructor
// is not overwritten.
void PublishingDialog::set_password(const QString &password)
{
    if (password_->text().isEmpty())
        password_->setText(password);
}

void PublishingDialog::show_keyring_missing()
{
    keyring_note_->show();
}

void PublishingDialog::accept()
{
    // Settings that fail the check keep the dialog open with everything typed still in place; only
    // settings that pass reach QDialog::accept().
    const MqttOptions options = mqtt_options_from(preferences(), password(), host_name_);
    if (const QString error = check_mqtt_options(options); !error.isEmpty()) {
        prompts_.show_error(this, tr("Publishing"), error);
        return;
    }
    QDialog::accept();
}

// Disables the fields without clearing them, so switching TLS off and on again loses no path.
void PublishingDialog::update_tls_fields()
{
    for (QWidget *w :
         {static_cast<QWidget *>(ca_file_), static_cast<QWidget *>(client_cert_),
          static_cast<QWidget *>(client_key_), static_cast<QWidget *>(allow_untrusted_)})
        w->setEnabled(tls_->isChecked());
    for (QPushButton *b : browse_buttons_)
        b->setEnabled(tls_->isChecked());
}

// Returns a row that holds the field and its button, ready for the form. The button also joins
// browse_buttons_, through which update_tls_fields() switches it together with the fields.
QWidget *PublishingDialog::with_browse(QLineEdit *field, const char *button_name,
                                       const QString &title, const QStringList &name_filters)
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field, 1);
    // The label's shortcut reaches the field, not the row around it.
    row->setFocusProxy(field);
    auto *button = new QPushButton(tr("Browse..."), row);
    button->setObjectName(QLatin1StringView(button_name));
    layout->addWidget(button);
    browse_buttons_.append(button);
    connect(button, &QPushButton::clicked, this, [this, field, title, name_filters] {
        // The dialog opens where the file named now is, else in the home folder.
        const QString current = field->text().trimmed();
        const QString start = current.isEmpty() ? QDir::homePath() : current;
        const QString chosen = prompts_.ask_open_file(this, {title, start, name_filters});
        // An empty answer means that nothing was chosen: the field keeps its text.
        if (!chosen.isEmpty())
            field->setText(QDir::toNativeSeparators(chosen));
    });
    return row;
}

// Tries the settings as they stand in the form, without accepting them. It returns at once; the
// outcome arrives through show_test_result().
void PublishingDialog::test_connection()
{
    const MqttOptions options = mqtt_options_from(preferences(), password(), host_name_);
    if (const QString error = check_mqtt_options(options); !error.isEmpty()) {
        test_result_->setText(error);
        return;
    }
    // Stays disabled until the result is shown, so there is one test at a time and test_ is not
    // replaced while it is being polled.
    test_button_->setEnabled(false);
    test_result_->setText(
        tr("Connecting to %1:%2...").arg(options.broker.host).arg(options.broker.port));
    // A fresh state for each test, so a result from an earlier one cannot be taken for this one's.
    test_ = std::make_shared<TestState>();
    // The thread holds its own copies; a dialog closed meanwhile just never reads the result.
    std::thread([state = test_, broker = options.broker] {
        // The connection is tried before the lock is taken: otherwise the timer's poll would block
        // the window for as long as the broker takes to answer.
        MqttTestResult result = test_mqtt_connection(broker);
        std::lock_guard lock(state->mutex);
        state->result = std::move(result);
        state->done = true;
    }).detach();
    test_poll_->start();
}

// Called at each tick of the timer. Until the test is done it returns and leaves the timer
// running; test_ is set by then, since the timer starts after it.
void PublishingDialog::show_test_result()
{
    MqttTestResult result;
    {
        std::lock_guard lock(test_->mutex);
        if (!test_->done)
            return;
        // Copied out so that the lock is released before the widgets are updated.
        result = test_->result;
    }
    test_poll_->stop();
    test_button_->setEnabled(true);
    test_result_->setText(result.ok ? result.message
                                    : tr("Could not connect: %1").arg(result.message));
}
