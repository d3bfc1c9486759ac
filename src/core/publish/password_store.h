#pragma once

#include <QString>

#include <functional>
#include <memory>

// What reading a password gave.
struct PasswordRead
{
    enum class Outcome { Found, NotFound, NoKeyring };
    Outcome outcome = Outcome::NotFound;
    QString password;
    // Why the keyring could not be used (NoKeyring).
    QString error;
};

// Where the broker's password is kept: never in a file, in the desktop's keyring. Calls return
// at once and answer later on the GUI thread, since a keyring may have to ask the user to
// unlock it.
class PasswordStore
{
public:
    virtual ~PasswordStore() = default;
    virtual void read(const QString &key, std::function<void(const PasswordRead &)> done) = 0;
    // `done` gets the reason it could not be kept, or an empty text.
    virtual void write(const QString &key, const QString &password,
                       std::function<void(const QString &error)> done) = 0;
};

// The desktop's keyring through QtKeychain (Secret Service, KWallet, the macOS keychain or the
// Windows credential store).
std::shared_ptr<PasswordStore> make_keychain_password_store();
