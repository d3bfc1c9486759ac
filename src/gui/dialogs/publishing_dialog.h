#pragma once

#include "core/settings/preferences.h"

#include <QDialog>

class Prompts;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

// Options → Publishing...: the broker, the login, the topics and what to publish, and a button
// that tries the connection. The password is shown masked and handed back to the app, which
// keeps it in the keyring.
class PublishingDialog : public QDialog
{
    Q_OBJECT
public:
    PublishingDialog(const MqttPreferences &preferences, const QString &password,
                     const QString &host_name, Prompts &prompts, QWidget *parent = nullptr);

    MqttPreferences preferences() const;
    QString password() const;
    void set_password(const QString &password);
    // Says that no keyring is available, so the password is asked for at each start.
    void show_keyring_missing();

    void accept() override;

private:
    void test_connection();
    void show_test_result();
    void update_tls_fields();
    // A "Browse..." button beside `field` that puts the chosen file into it.
    QWidget *with_browse(QLineEdit *field, const char *button_name, const QString &title,
                         const QStringList &name_filters);

    Prompts &prompts_;
    QString host_name_;
    QCheckBox *enabled_;
    QLineEdit *host_;
    QSpinBox *port_;
    QCheckBox *tls_;
    QLineEdit *ca_file_;
    QLineEdit *client_cert_;
    QLineEdit *client_key_;
    QList<QPushButton *> browse_buttons_;
    QCheckBox *allow_untrusted_;
    QLineEdit *username_;
    QLineEdit *password_;
    QLabel *keyring_note_;
    QLineEdit *prefix_;
    QLineEdit *station_;
    QComboBox *qos_;
    QCheckBox *console_;
    QPushButton *test_button_;
    QLabel *test_result_;
    QTimer *test_poll_;
    struct TestState;
    std::shared_ptr<TestState> test_;
};
