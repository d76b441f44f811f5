#pragma once
// The application object: it owns what lives for the whole run and refers to
// no window, made before the main window and freed after it: the scan session
// (engine, lists, cycle, workers), the settings in force and their store, the
// watch list and its file, and the refreshes' history. What refers to a window
// (the launch, the details request, the chart) belongs to the main window.

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/PasswordVault.h"
#include "app/Prompts.h"
#include "app/ScanSession.h"
#include "app/Settings.h"
#include "app/SettingsStore.h"
#include "query/Interfaces.h"
#include "scan/JoinHistory.h"
#include "scan/ServerHistory.h"

namespace vistral::app {

// What the program is started with.
struct MainEnvironment {
    SettingsStore* store = nullptr;
    Prompts* prompts = nullptr;
    QString watchListPath = QStringLiteral("servers.scn");
    // The friends list's file; empty: the list lives for the run only.
    QString friendsPath;
    // The join history's file; empty: the history lives for the run only.
    QString historyPath;
    QueryEngine::Echo echo = QueryEngine::Echo::IfAllowed;
    // The time the refreshes' history is taken at.
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
    // The desktop's secret service for remembered passwords; none: they are
    // kept for the run only.
    SecretStore* secrets = nullptr;
    // This computer's networks, named when a sweep finds nothing outside them.
    std::function<std::vector<LocalNetwork>()> localNetworks = LocalNetworks;
};

// The four lines a new watch list starts with.
std::vector<std::string> DefaultWatchList();

class Application : public QObject {
  public:
    // Starts the listener and reads the main window's settings.
    explicit Application(const MainEnvironment& environment);
    // Stops the workers first, so nothing comes back while the rest is freed.
    ~Application() override;

    const MainEnvironment& Environment() const { return env_; }
    Prompts& UserPrompts() { return *env_.prompts; }

    // The settings in force: the window's ticks and dialogs change them here.
    MainSettings& Settings() { return settings_; }
    // The settings as read, before the window holds them to its screen.
    const MainSettings& StoredSettings() const { return stored_; }
    DetailsSettings& DetailsWindowSettings() { return details_; }
    LoadOutcome& Loaded() { return loaded_; }
    // Reads the details window's settings; once, when that window is made.
    void LoadDetailsSettings();
    // Writes `current` (the settings in force with the window's geometry) and
    // the details window's; why the file was not written, if it was not.
    std::optional<StoreError> SaveSettings(const MainSettings& current);

    ScanSession& Session() { return *session_; }
    ScanLists& Lists() { return session_->Lists(); }

    // The window's side of the session's hooks; set before Start, and emptied
    // by the window as it goes, so nothing reaches a window that is gone.
    void SetWindowHooks(ScanSession::Hooks hooks) { windowHooks_ = std::move(hooks); }

    // After the window applied the stored settings: a load that stopped
    // early writes back what it read, the watch list is loaded (made on the
    // first start) and the first scan starts.
    void Start(const MainSettings& current);

    // The range in force to the scan passes.
    void SweepRangeChanged();

    // A changed watch list is saved at once and the cycle told.
    void WatchListEdited();
    // Writes the watch list; tells the user which file could not be written and why.
    bool StoreWatchList();

    // A refreshed grid, on the window thread: its servers' players and ping go
    // into the history the details window's chart is drawn from.
    void GridRefreshed(const std::vector<GridRow>& grid);
    const ServerHistory& History() const { return history_; }

    // The servers joined, newest first; read at Start.
    const std::vector<JoinedServer>& Joins() const { return joins_; }
    // A join goes on top of the history, which is written at once unless its
    // file could not be read at the start (then it is kept as it is).
    void RecordJoin(JoinedServer joined);
    void ClearJoins();

    // The close, once the window has stopped the workers: writes the watch
    // list (once, and not over a file that could not be read unless the user
    // changed the list).
    void Close();

    // The remembered passwords, kept through Environment().secrets.
    PasswordVault& Passwords() { return passwords_; }

  private:
    void LoadMonitorList();
    void LoadJoins();
    void StoreJoins();

    MainEnvironment env_;
    MainSettings settings_;
    MainSettings stored_;
    DetailsSettings details_;
    LoadOutcome loaded_;
    ScanSession::Hooks windowHooks_;
    std::unique_ptr<ScanSession> session_;
    // The watch-list file was there but could not be read: it is not written
    // over in this run unless the user changes the list.
    bool keepWatchListFile_ = false;
    bool closed_ = false;
    ServerHistory history_;
    PasswordVault passwords_{env_.secrets};
    std::vector<JoinedServer> joins_;
    bool keepJoinsFile_ = false;  // unreadable or broken at the start
};

}  // namespace vistral::app
