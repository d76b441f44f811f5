// Vistral: start-up and the message loop.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <iostream>

#include "app/KeychainSecrets.h"
#include "app/Lang.h"
#include "app/MainF.h"
#include "app/Only_One.h"
#include "app/Prompts.h"
#include "app/SettingsStore.h"
#include "app/ShowRunning.h"
#include "assets/AppIcon.h"
#include "query/Pinger.h"
#include "vistral/Version.h"

namespace {

// The rights the program needs are those of pinging: sending ICMP echo, over a
// raw socket or the unprivileged ICMP socket the system may allow to everyone.
bool CanPing() {
    return vistral::Pinger::Open() != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vistral;
    // Another instance: no window of its own, it shows the running one's. No
    // lock at all: a line on stderr.
    if (const auto status = app::RefusedStart(app::kInstanceName, std::cerr)) {
        if (*status == 0) {
            QCoreApplication asking(argc, argv);
            app::AskRunningToShow(app::kInstanceName, app::ActivationRequest());
        }
        return *status;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistral"));
    QApplication::setApplicationVersion(QStringLiteral(VISTRAL_VERSION));
    QApplication::setWindowIcon(assets::AppIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("vistral"));

    app::SettingsStore store;
    app::QtPrompts prompts;
    // Remembered passwords under the program's name in the desktop's keyring.
    app::KeychainSecrets secrets(QStringLiteral("vistral"));
    app::MainEnvironment environment;
    environment.store = &store;
    environment.prompts = &prompts;
    environment.secrets = &secrets;
    // The program's other files live beside its settings.
    const QDir settingsFolder = QFileInfo(store.Raw().fileName()).absoluteDir();
    environment.friendsPath = settingsFolder.filePath(QStringLiteral("friends.txt"));
    environment.historyPath = settingsFolder.filePath(QStringLiteral("history.txt"));

    // The application before the windows (it starts the engine and reads the
    // settings), freed after them.
    app::Application program(environment);
    // The main window; its creation starts the scan, then makes the other windows.
    app::Tmain main(program);
    prompts.SetParent(&main);
    main.ApplyLanguage();
    // A later start hands over to this one and ends.
    app::ShowRequests showRequests(app::kInstanceName, [&main](const auto& tokens) {
        app::WithActivationTokens(tokens, [&main] { main.ShowAsked(); });
    });

    if (!CanPing()) {
        prompts.Error(app::Texts().sNoAdminRights);
    }
    main.show();
    return QApplication::exec();
}
