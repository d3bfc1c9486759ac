#pragma once

#include "core/publish/mqtt_publisher.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

class QLabel;

// The application's side of publishing: the publisher of the run, its label at the right of the
// status bar, and the password while the program runs.
struct AppPublishing
{
    MqttPublisher publisher;
    QPointer<QLabel> label;
    QTimer status_timer;
    QMetaObject::Connection committed;
    // Known once read from the keyring or typed in; asked for again at the next start when no
    // keyring keeps it.
    std::optional<QString> password;
    bool keyring_missing = false;
    quint64 errors_told = 0;
};

// The keyring entry of a broker login.
QString mqtt_password_key(const QString &username, const QString &host, int port);
