#include "app/KeychainSecrets.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace vistral::app {
namespace {

// Runs `job` to its end; what it came to.
SecretStore::Outcome Run(QKeychain::Job& job, const QString& key) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    switch (job.error()) {
        case QKeychain::NoError:
            return SecretStore::Outcome::Done;
        case QKeychain::EntryNotFound:
            return SecretStore::Outcome::NotFound;
        default:
            // No service, no session bus, a keyring left locked: the same to
            // the vault, which keeps passwords for the run instead.
            return SecretStore::Outcome::Unavailable;
    }
}

}  // namespace

SecretStore::Outcome KeychainSecrets::Read(const QString& key, QString& secret) {
    QKeychain::ReadPasswordJob job(service_);
    const Outcome outcome = Run(job, key);
    if (outcome == Outcome::Done) {
        secret = job.textData();
    }
    return outcome;
}

SecretStore::Outcome KeychainSecrets::Write(const QString& key, const QString& secret) {
    QKeychain::WritePasswordJob job(service_);
    job.setTextData(secret);
    return Run(job, key);
}

SecretStore::Outcome KeychainSecrets::Remove(const QString& key) {
    QKeychain::DeletePasswordJob job(service_);
    return Run(job, key);
}

}  // namespace vistral::app
