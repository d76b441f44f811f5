#pragma once
// A secret service in memory for the vault's tests: its entries by key, what
// it was asked, and a switch that makes it answer as a desktop without one.

#include <QString>
#include <QStringList>
#include <map>

#include "app/PasswordVault.h"

namespace vistral::app::test {

struct FakeSecrets : SecretStore {
    std::map<QString, QString> entries;
    bool reads = true;   // false: no service answers a read
    bool writes = true;  // false: no service answers a write or a removal
    QStringList asked;   // "Read KEY", "Write KEY", "Remove KEY"

    Outcome Read(const QString& key, QString& secret) override {
        asked << QStringLiteral("Read ") + key;
        if (!reads) {
            return Outcome::Unavailable;
        }
        const auto found = entries.find(key);
        if (found == entries.end()) {
            return Outcome::NotFound;
        }
        secret = found->second;
        return Outcome::Done;
    }
    Outcome Write(const QString& key, const QString& secret) override {
        asked << QStringLiteral("Write ") + key;
        if (!writes) {
            return Outcome::Unavailable;
        }
        entries[key] = secret;
        return Outcome::Done;
    }
    Outcome Remove(const QString& key) override {
        asked << QStringLiteral("Remove ") + key;
        if (!writes) {
            return Outcome::Unavailable;
        }
        entries.erase(key);
        return Outcome::Done;
    }
};

}  // namespace vistral::app::test
