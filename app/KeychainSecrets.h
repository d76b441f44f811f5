#pragma once
// The vault's secret service through QtKeychain: the desktop's keyring (the
// Secret Service over D-Bus, or KWallet), under the program's service name.
// Never a clear-text file: QtKeychain's fallback to one stays off.

#include <QString>

#include "app/PasswordVault.h"

namespace vistral::app {

class KeychainSecrets : public SecretStore {
  public:
    explicit KeychainSecrets(QString service) : service_(std::move(service)) {}

    // Each waits for the keyring's answer in a local event loop that takes
    // no user input, so no second prompt starts meanwhile.
    Outcome Read(const QString& key, QString& secret) override;
    Outcome Write(const QString& key, const QString& secret) override;
    Outcome Remove(const QString& key) override;

  private:
    QString service_;
};

}  // namespace vistral::app
