#pragma once
// The open consoles: one window a server, made at its first opening and kept
// for the run with its output and its commands; its session lives while the
// window shows. The console's password is offered from the vault and kept
// there once the server took it, when the user asked for that.

#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ConsoleLink.h"
#include "query/Details.h"
#include "query/Rcon.h"
#include "query/RconFailureLimit.h"
#include "scan/ServerGrid.h"
#include "ui/ShownText.h"

class QMenu;

namespace vistral::ui {
class ConsoleWindow;
class Tplrs;
}  // namespace vistral::ui

namespace vistral::app {

class DetailsRequest;
class PasswordVault;

// How the console words a failed command (the program's own text around the
// server's address).
ui::ShownText ConsoleFailure(const RconResult& result, const QString& address,
                             long long secondsToWait);

class ConsoleHost {
  public:
    ConsoleHost(PasswordVault& passwords, RconFailureLimit& failures, RconLimits limits = {});
    ~ConsoleHost();

    // Shows the console of the row's server, made at its first opening; its
    // protocol is the row's engine.
    ui::ConsoleWindow& Open(const GridRow& row);
    // The console of the row's server, with the command that kicks `player`
    // in its line, or the word why there is none.
    ui::ConsoleWindow& Kick(const GridRow& row, const std::string& player);

    // The console windows made so far, for the language switch.
    std::vector<QWidget*> Windows() const;
    // Every session cancelled, and its thread stopped.
    void StopAll();

  private:
    struct Console;
    void Send(Console& console, const QString& command);
    void Finished(Console& console, const ConsoleLink::Outcome& outcome);

    PasswordVault& passwords_;
    RconFailureLimit& failures_;
    RconLimits limits_;
    std::map<std::string, std::unique_ptr<Console>> consoles_;  // by address cell
};

// The players menu of `row`'s server: its console, and the kick of the
// player on `line` of `players` where there is one.
void FillPlayersMenu(QMenu& menu, ConsoleHost& consoles, const GridRow& row,
                     const std::vector<Player>& players, int line);

// The details window's players grid gets a menu: the console of the server
// shown, and the kick of the player under the mouse.
void AttachConsoleMenu(ui::Tplrs& details, ConsoleHost& consoles, const DetailsRequest& request);

}  // namespace vistral::app
