#pragma once
// The application object: it owns what lives for the whole run, made before
// the main window and freed after it, in an order of its own: the scan session
// (engine, lists, cycle, workers), the settings in force and their store, the
// watch list and its file, the game launch, the details request, and the
// refreshes' history with the details window's chart of it. The main
// window draws and wires; what it wires comes from here.

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DetailsChart.h"
#include "app/DetailsRequest.h"
#include "app/GameLaunchHost.h"
#include "app/Prompts.h"
#include "app/ScanSession.h"
#include "app/Settings.h"
#include "app/SettingsStore.h"
#include "launch/GameLaunch.h"
#include "scan/ServerHistory.h"

namespace vistral::app {

// What the program is started with.
struct MainEnvironment {
    SettingsStore* store = nullptr;
    Prompts* prompts = nullptr;
    QString watchListPath = QStringLiteral("servers.scn");
    // The friends list's file; empty: the list lives for the run only.
    QString friendsPath;
    QueryEngine::Echo echo = QueryEngine::Echo::IfAllowed;
    // The time the refreshes' history is taken at.
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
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

    // The window's side of the session's hooks (the details replies go to the
    // details request); set before Start.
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

    // The launch and the window it minimises, restores and closes; `context`
    // runs its delayed steps. It starts the system's processes until told
    // otherwise (tests give it others).
    void SetLaunchWindow(GameLaunchHost::Window window, QObject& context);
    void SetLaunchProcesses(launch::LaunchProcesses& processes);
    launch::GameLaunch& Launch() { return *launch_; }

    void SetDetailsRequest(std::unique_ptr<DetailsView> view, DetailsRequest::Hooks hooks);
    DetailsRequest* Details() { return detailsRequest_.get(); }

    // A refreshed grid, on the window thread: its servers' players and ping go
    // into the history, and the details window's chart is drawn again.
    void GridRefreshed(const std::vector<GridRow>& grid);
    const ServerHistory& History() const { return history_; }
    // The chart of `window`, which follows the server its details request shows.
    void SetDetailsChart(ui::Tplrs& window);
    DetailsChart* Chart() { return detailsChart_.get(); }

    // The close: stops the workers, then writes the watch list (once, and not
    // over a file that could not be read unless the user changed the list).
    void Close();

  private:
    void LoadMonitorList();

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
    launch::SystemProcesses systemProcesses_;
    std::unique_ptr<GameLaunchHost> launchHost_;
    std::unique_ptr<launch::GameLaunch> launch_;
    std::unique_ptr<DetailsView> detailsView_;
    std::unique_ptr<DetailsRequest> detailsRequest_;
    ServerHistory history_;
    std::unique_ptr<DetailsChart> detailsChart_;
};

}  // namespace vistral::app
