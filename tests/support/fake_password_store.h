/*
 * Keeps passwords in a map and calls done before read or write returns, so a caller gets its
 * answer without an event loop running.
 */
#pragma once

#include "core/publish/password_store.h"

#include <QMap>

// A keyring in memory, or no keyring at all; answers at once.
class FakePasswordStore final : public PasswordStore
{
public:
    bool available = true;
    QMap<QString, QString> passwords;

    void read(const QString &key, std::function<void(const PasswordRead &)> done) override
    {
        // The missing keyring is tested first: with available false, even a stored key gives
        // NoKeyring.
        if (!available)
            done({PasswordRead::Outcome::NoKeyring, {}, QStringLiteral("no keyring here")});
        else if (passwords.contains(key))
            done({PasswordRead::Outcome::Found, passwords.value(key), {}});
        else
            done({PasswordRead::Outcome::NotFound, {}, {}});
    }
    void write(const QString &key, const QString &password,
               std::function<void(const QString &)> done) override
    {
        // A refused write leaves the map untouched; an empty text reports success.
        if (!available) {
            done(QStringLiteral("no keyring here"));
            return;
        }
        passwords.insert(key, password);
        done({});
    }
};
