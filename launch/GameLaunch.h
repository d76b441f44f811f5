#pragma once
// Joining a server: the steps from a double click on a grid row to the running
// game, driven through two small interfaces so the window and the process
// table can be stood in for.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch/ProcessStart.h"
#include "launch/ProcessTable.h"

namespace vistral::launch {

// The cells of the grid row the launch reads.
struct LaunchRow {
    std::string address;       // column 0, host:port
    std::string map;           // column 3
    std::string players;       // column 4, "12 / 16"
    std::string passwordFlag;  // column 6, "1" when the server wants a password
    std::string gameFolder;    // column 9
    std::string engine;        // column 10, "1" for GoldSrc
};

struct LaunchSettings {
    bool conf = true;   // confirm before joining
    bool CDRun = true;  // restart the anti-cheat client
    bool Eoc = false;   // exit on connect
    std::string Path, Param, Path2, Param2, cdp;
    // Start through Steam instead of the game's executable, per engine; the
    // steam program, empty for the one on PATH.
    bool Steam = false, Steam2 = false;
    std::string SteamPath, SteamPath2;
};

// Interface texts, UTF-8.
struct LaunchTexts {
    std::string sServerFull, sConnectToServer, sMapLabel, sPlayersLabel, sEnterPassword,
        sPasswordPrompt, sAnticheatPathNotFound, sAnticheatNotRunning, sLaunchError;
    // Why a row's game folder is refused: %1 the folder as shown, %2 the
    // longest folder allowed.
    std::string sBadGameFolder;
    // Why a typed password is refused.
    std::string sPasswordControlCharacter;
    // Why a Windows game cannot start: no wine on PATH.
    std::string sWineNotFound;
    // Why a program named without a folder cannot start: %1 the program.
    std::string sProgramNotOnPath;
    // The tick under the first anti-cheat warning of a launch.
    std::string sDontWarnAgain;
};

// What the launch asks of the windows.
class LaunchHost {
  public:
    virtual ~LaunchHost() = default;
    virtual void Error(const std::string& text) = 0;    // error box, OK
    virtual void Warning(const std::string& text) = 0;  // warning box, OK
    virtual bool Confirm(const std::string& text) = 0;  // Yes / No
    virtual void Message(const std::string& text) = 0;  // plain message box
    // A masked one-line prompt for the password of `server` (host:port), which
    // the host may fill in with one it remembers; nothing when cancelled.
    virtual std::optional<std::string> Password(const std::string& caption,
                                                const std::string& label,
                                                const std::string& server) = 0;
    virtual void CloseDetails() = 0;  // when the details window is visible
    virtual void Minimise() = 0;
    virtual void Restore() = 0;
    virtual void CloseMain() = 0;  // the normal close: settings and watch list saved
    // Runs `then` on the window thread after `delay`, without blocking it.
    virtual void After(std::chrono::milliseconds delay, std::function<void()> then) = 0;
    // The row's checks passed and the join goes ahead.
    virtual void Joining() {}
    // A warning box with a tick under it (`tick` its text); whether it was ticked.
    virtual bool WarningWithTick(const std::string& text, const std::string& tick) {
        (void)tick;
        Warning(text);
        return false;
    }
    // The user asked for no more anti-cheat warnings: the setting that starts
    // the anti-cheat client (and so warns of it) is turned off.
    virtual void AnticheatOff() {}
};

// What the launch asks of the system.
class LaunchProcesses {
  public:
    virtual ~LaunchProcesses() = default;
    virtual bool IsRunning(std::string_view name) = 0;
    virtual std::vector<ProcessId> Kill(std::string_view name) = 0;  // SIGTERM
    virtual void KillLeftovers(const std::vector<ProcessId>& ended) = 0;
    virtual bool FileExists(const std::string& path) = 0;
    // Starts `arguments` detached (a Windows program through wine). Nothing
    // when it started; otherwise why not.
    virtual std::optional<StartError> Start(const std::vector<std::string>& arguments) = 0;
};

// The real ones: /proc, wine found on the PATH of this process.
class SystemProcesses : public LaunchProcesses {
  public:
    bool IsRunning(std::string_view name) override;
    std::vector<ProcessId> Kill(std::string_view name) override;
    void KillLeftovers(const std::vector<ProcessId>& ended) override;
    bool FileExists(const std::string& path) override;
    std::optional<StartError> Start(const std::vector<std::string>& arguments) override;
};

// How long ended clients get to go before the game starts.
inline constexpr std::chrono::milliseconds kClientEndWait{1000};

// What the launch error box says under sLaunchError: why the game did not start.
std::string StartErrorReason(const StartError& failure, const LaunchTexts& texts);

// The confirmation's text: address, map and players on three lines, each line
// break written as LF CR.
std::string ConfirmationText(const LaunchRow& row, const LaunchTexts& texts);

class GameLaunch {
  public:
    // Both must outlive this object, and this object any continuation it
    // handed to host.After.
    GameLaunch(LaunchHost& host, LaunchProcesses& processes);

    // The launch for one row. Returns the address it chose as SelectedAddress,
    // nothing when the row holds no answering server. A row whose game folder
    // is no plain folder name, or a password with a control character in it,
    // is refused with a message before anything is stopped. The game starts after
    // the wait, through host.After; a request that comes while one waits is
    // dropped, so one double click starts one game.
    std::optional<std::string> Run(const LaunchRow& row, const LaunchSettings& settings,
                                   const LaunchTexts& texts);

    // Whether a launch waits for ended clients to go.
    bool Waiting() const { return waiting_; }

    // The command line of the last start attempted, as text.
    const std::string& LastCommandLine() const { return lastCommandLine_; }

  private:
    void Finish(const LaunchRow& row, const LaunchSettings& settings, const LaunchTexts& texts,
                const std::optional<std::string>& password, const std::vector<ProcessId>& ended);

    LaunchHost& host_;
    LaunchProcesses& processes_;
    bool waiting_ = false;
    std::string lastCommandLine_;
};

}  // namespace vistral::launch
