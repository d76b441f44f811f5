#pragma once
// The launch's view of the program: its prompts and the main window's
// minimise, restore and close, with texts turned between the launch's UTF-8
// and the window's QString.

#include <functional>

#include "app/Lang.h"
#include "app/PasswordVault.h"
#include "app/Prompts.h"
#include "app/Settings.h"
#include "launch/GameLaunch.h"
#include "scan/ServerGrid.h"

class QObject;

namespace vistral::app {

class GameLaunchHost : public launch::LaunchHost {
  public:
    struct Window {
        std::function<void()> closeDetails;  // when the details window is visible
        std::function<void()> minimise;
        std::function<void()> restore;
        std::function<void()> closeMain;
        std::function<void()> joining = [] {};       // the join goes ahead
        std::function<void()> anticheatOff = [] {};  // no more anti-cheat warnings
    };

    // `context` runs the delayed steps and must outlive them; `passwords`
    // offers and keeps the servers' passwords.
    GameLaunchHost(Prompts& prompts, Window window, QObject& context, PasswordVault& passwords);

    void Error(const std::string& text) override;
    void Warning(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    void Message(const std::string& text) override;
    // The prompt with the "Remember for this server" tick, filled in with the
    // password remembered for `server`.
    std::optional<std::string> Password(const std::string& caption, const std::string& label,
                                        const std::string& server) override;
    void CloseDetails() override;
    void Minimise() override;
    void Restore() override;
    void CloseMain() override;
    void After(std::chrono::milliseconds delay, std::function<void()> then) override;
    void Joining() override;
    bool WarningWithTick(const std::string& text, const std::string& tick) override;
    void AnticheatOff() override;

  private:
    Prompts& prompts_;
    Window window_;
    QObject& context_;
    PasswordVault& passwords_;
};

// What the launch reads of a grid row, of the settings and of the texts in force.
launch::LaunchRow LaunchRowOf(const GridRow& row);
launch::LaunchSettings LaunchSettingsOf(const MainSettings& settings);
launch::LaunchTexts LaunchTextsOf(const InterfaceTexts& texts);

}  // namespace vistral::app
