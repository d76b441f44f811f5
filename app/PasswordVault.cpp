#include "app/PasswordVault.h"

namespace vistral::app {
namespace {

// The secret service cannot list what a program stored, so the vault keeps its
// own list there, one key a line: "Forget passwords" reads it, and the list
// names servers, which belong beside their passwords rather than in the
// settings file. No password key has this form.
const QString kIndexKey = QStringLiteral("index");

const char* PurposeName(PasswordPurpose purpose) {
    switch (purpose) {
        case PasswordPurpose::Console:
            return "rcon";
        case PasswordPurpose::Join:
            break;
    }
    return "join";
}

}  // namespace

QString PasswordKey(PasswordPurpose purpose, const QString& server) {
    return QLatin1String(PurposeName(purpose)) + QLatin1Char('/') + server;
}

PasswordVault::PasswordVault(SecretStore* store) : store_(store) {}

PasswordOffer PasswordVault::Offer(PasswordPurpose purpose, const QString& server) {
    const QString key = PasswordKey(purpose, server);
    if (!RunOnly()) {
        QString secret;
        switch (store_->Read(key, secret)) {
            case SecretStore::Outcome::Done:
                stored_.insert(key);
                return {secret, true, false};
            case SecretStore::Outcome::NotFound:
                stored_.erase(key);
                return {};
            case SecretStore::Outcome::Unavailable:
                Fail();
                break;
        }
    }
    PasswordOffer offer;
    if (const auto kept = runOnly_.find(key); kept != runOnly_.end()) {
        offer.password = kept->second;
        offer.remembered = true;
    }
    offer.sayRunOnly = !toldRunOnly_;
    toldRunOnly_ = true;
    return offer;
}

void PasswordVault::Confirmed(PasswordPurpose purpose, const QString& server,
                              const QString& password, bool remember) {
    const QString key = PasswordKey(purpose, server);
    if (remember) {
        Keep(key, password);
    } else {
        Forget(key);
    }
}

void PasswordVault::Keep(const QString& key, const QString& password) {
    if (!RunOnly()) {
        // The index first: a key listed without its password is harmless to
        // forget, a password left out of the index could not be forgotten.
        QStringList keys = ReadIndex();
        const bool listed = !RunOnly() && (keys.contains(key) || WriteIndex(keys << key));
        if (listed && store_->Write(key, password) == SecretStore::Outcome::Done) {
            stored_.insert(key);
            return;
        }
        Fail();
    }
    runOnly_[key] = password;
}

void PasswordVault::Forget(const QString& key) {
    runOnly_.erase(key);
    if (RunOnly() || !stored_.contains(key)) {
        return;
    }
    if (store_->Remove(key) == SecretStore::Outcome::Unavailable) {
        Fail();
        return;
    }
    stored_.erase(key);
    QStringList keys = ReadIndex();
    if (!RunOnly() && keys.removeAll(key) > 0) {
        WriteIndex(keys);
    }
}

ForgetOutcome PasswordVault::ForgetAll() {
    ForgetOutcome outcome;
    outcome.forgotten = static_cast<int>(runOnly_.size());
    runOnly_.clear();
    stored_.clear();
    if (store_ == nullptr) {
        return outcome;
    }
    // Asked even after a failure this run: the user asked, and the service
    // may answer now.
    QString index;
    const SecretStore::Outcome read = store_->Read(kIndexKey, index);
    if (read == SecretStore::Outcome::Unavailable) {
        Fail();
        return outcome;
    }
    outcome.serviceReached = true;
    if (read == SecretStore::Outcome::NotFound) {
        return outcome;
    }
    for (const QString& key : index.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (store_->Remove(key) == SecretStore::Outcome::Done) {
            ++outcome.forgotten;
        }
    }
    store_->Remove(kIndexKey);
    return outcome;
}

QStringList PasswordVault::ReadIndex() {
    QString index;
    switch (store_->Read(kIndexKey, index)) {
        case SecretStore::Outcome::Done:
            return index.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        case SecretStore::Outcome::NotFound:
            break;
        case SecretStore::Outcome::Unavailable:
            Fail();
            break;
    }
    return {};
}

bool PasswordVault::WriteIndex(const QStringList& keys) {
    const SecretStore::Outcome written =
        keys.isEmpty() ? store_->Remove(kIndexKey)
                       : store_->Write(kIndexKey, keys.join(QLatin1Char('\n')));
    if (written == SecretStore::Outcome::Unavailable) {
        Fail();
        return false;
    }
    return true;
}

}  // namespace vistral::app
