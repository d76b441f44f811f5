// The real vault over the desktop's keyring, one step a run, for keyring.sh;
// each run is a new vault, as after a restart. It never prints a password.
//   vault_probe remember SERVER PASSWORD  keeps it, ticked; prints "stored" or "run-only"
//   vault_probe offer SERVER [PASSWORD]   exit 0 when the prompt would be filled in
//                                         with PASSWORD and ticked (none: empty, unticked)
//   vault_probe run-only SERVER PASSWORD  a run without a keyring: said at the first
//                                         prompt, kept, offered again, said no more
//   vault_probe forget-all                prints "forgotten N" and "keyring" or "no keyring"
//   vault_probe write SERVER PASSWORD     past the vault, straight to the keyring;
//                                         prints "written" or "unavailable"
#include <QCoreApplication>
#include <QString>
#include <iostream>

#include "app/KeychainSecrets.h"
#include "app/PasswordVault.h"
#include "app/SettingsStore.h"

using namespace vistral::app;

namespace {

constexpr auto kJoin = PasswordPurpose::Join;

int Usage() {
    std::cerr << "usage: vault_probe remember|offer|run-only SERVER [PASSWORD] | forget-all\n";
    return 2;
}

int Expect(bool held, const char* what) {
    if (!held) {
        std::cerr << "vault_probe: " << what << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vistral"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        return Usage();
    }
    // The program's settings file, written as at a close: the password must
    // not end up in its folder.
    SettingsStore settings;
    settings.WriteText(QStringLiteral("Rus"), QStringLiteral("0"));
    settings.Sync();

    KeychainSecrets secrets(QStringLiteral("vistral"));
    PasswordVault vault(&secrets);
    const QString& step = args[0];
    if (step == QLatin1String("forget-all") && args.size() == 1) {
        const ForgetOutcome outcome = vault.ForgetAll();
        std::cout << "forgotten " << outcome.forgotten << "\n"
                  << (outcome.serviceReached ? "keyring" : "no keyring") << "\n";
        return 0;
    }
    if (args.size() < 2 || args.size() > 3) {
        return Usage();
    }
    const QString& server = args[1];
    const QString password = args.value(2);
    if (step == QLatin1String("remember") && args.size() == 3) {
        vault.Offer(kJoin, server);
        vault.Confirmed(kJoin, server, password, true);
        std::cout << (vault.RunOnly() ? "run-only" : "stored") << "\n";
        return 0;
    }
    if (step == QLatin1String("write") && args.size() == 3) {
        const bool written =
            secrets.Write(PasswordKey(kJoin, server), password) == SecretStore::Outcome::Done;
        std::cout << (written ? "written" : "unavailable") << "\n";
        return 0;
    }
    if (step == QLatin1String("offer")) {
        const PasswordOffer offer = vault.Offer(kJoin, server);
        const bool expected = args.size() == 3;
        return Expect(
            offer.remembered == expected && offer.password == password,
            expected ? "not offered, or another password offered" : "a password was offered");
    }
    if (step == QLatin1String("run-only") && args.size() == 3) {
        const PasswordOffer first = vault.Offer(kJoin, server);
        if (const int failed = Expect(first.sayRunOnly && !first.remembered,
                                      "the first prompt does not say the run keeps it")) {
            return failed;
        }
        vault.Confirmed(kJoin, server, password, true);
        const PasswordOffer again = vault.Offer(kJoin, server);
        return Expect(
            vault.RunOnly() && again.remembered && again.password == password && !again.sayRunOnly,
            "not kept for the run, or said twice");
    }
    return Usage();
}
