/*
 * Reads and writes passwords in the system keyring through QtKeychain without blocking: both
 * methods start a job and return, and the outcome reaches the caller's callback when the job
 * finishes. Each call has its own job, which deletes itself after finishing, and the store keeps
 * no state between calls.
 */
#include "core/publish/password_store.h"

#include <qt6keychain/keychain.h>

namespace {

constexpr char SERVICE[] = "serial-data-logger";

class KeychainPasswordStore final : public PasswordStore
{
public:
    void read(const QString &key, std::function<void(const PasswordRead &)> done) override
    {
        auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(SERVICE));
        job->setAutoDelete(true);
        job->setKey(key);
        // Connected before start(), so that the end cannot be missed. The job is its own context
        // object, so the connection, and the callback moved into it, go away with the job.
        QObject::connect(job, &QKeychain::Job::finished, job,
                         [done = std::move(done)](QKeychain::Job *finished) {
                             auto *read = static_cast<QKeychain::ReadPasswordJob *>(finished);
                             PasswordRead result;
                             if (read->error() == QKeychain::NoError) {
                                 result.outcome = PasswordRead::Outcome::Found;
                                 result.password = read->textData();
                             } else if (read->error() == QKeychain::EntryNotFound) {
                                 result.outcome = PasswordRead::Outcome::NotFound;
                             } else {
                                 // Any other error, a refused access as well as an absent service,
                                 // counts as no keyring; the error text carries the detail.
                                 result.outcome = PasswordRead::Outcome::NoKeyring;
                                 result.error = read->errorString();
                             }
                             done(result);
                         });
        job->start();
    }

    void write(const QString &key, const QString &password,
               std::function<void(const QString &)> done) override
    {
        auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(SERVICE));
        job->setAutoDelete(true);
        job->setKey(key);
        job->setTextData(password);
        QObject::connect(
            job, &QKeychain::Job::finished, job,
            [done = std::move(done)](QKeychain::Job *finished) {
                // An empty text means the password was stored.
                done(finished->error() == QKeychain::NoError ? QString() : finished->errorString());
            });
        job->start();
    }
};

} // namespace

std::shared_ptr<PasswordStore> make_keychain_password_store()
{
    return std::make_shared<KeychainPasswordStore>();
}
