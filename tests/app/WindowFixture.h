#pragma once
// The main window as the program makes it, for the window tests: a settings
// file and a watch list in a temporary folder, prompts that answer nothing,
// and the application made before the window and freed after it.

#include <gtest/gtest.h>

#include <QString>
#include <QTabWidget>
#include <QTableView>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TempDir.h"
#include "WindowTestSupport.h"
#include "app/Application.h"
#include "app/MainF.h"
#include "launch/GameLaunch.h"
#include "query/ServerRow.h"
#include "scan/ServerGrid.h"
#include "ui/ServerGridModel.h"

namespace vistral::app::test {

// Records what the launch would do to the system; nothing runs.
struct RecordingProcesses : launch::LaunchProcesses {
    bool running = true;  // every game client the launch looks for
    std::vector<std::string> killed;
    std::vector<std::vector<std::string>> started;
    bool IsRunning(std::string_view) override { return running; }
    std::vector<launch::ProcessId> Kill(std::string_view name) override {
        killed.emplace_back(name);
        return {};
    }
    void KillLeftovers(const std::vector<launch::ProcessId>&) override {}
    bool FileExists(const std::string&) override { return true; }
    std::optional<launch::StartError> Start(const std::vector<std::string>& arguments) override {
        started.push_back(arguments);
        return std::nullopt;
    }
};

struct WindowFixture {
    TempDir temp;
    std::unique_ptr<SettingsStore> store;
    RecordingPrompts prompts;
    std::unique_ptr<Application> application;
    std::unique_ptr<Tmain> window;

    // `stored` is written over settings that keep every scan on loopback.
    explicit WindowFixture(const std::map<QString, QString>& stored = {}) {
        store = std::make_unique<SettingsStore>(temp.Path("settings.conf"));
        for (const auto& [name, value] : std::map<QString, QString>{
                 {"ip1", "127"}, {"ip2", "0"}, {"subT", "0"}, {"compT", "1"}}) {
            store->WriteText(name, value);
        }
        for (const auto& [name, value] : stored) {
            store->WriteText(name, value);
        }
        store->Sync();
    }

    // What Start opens the window with: the files above, no echo.
    MainEnvironment Environment() {
        MainEnvironment env;
        env.store = store.get();
        env.prompts = &prompts;
        env.watchListPath = temp.Path("servers.scn");
        env.friendsPath = temp.Path("friends.txt");
        env.historyPath = temp.Path("history.txt");
        env.echo = QueryEngine::Echo::Never;
        return env;
    }

    // The window over Environment(), its language applied as at a start.
    Tmain& Start() {
        Open(Environment());
        window->ApplyLanguage();
        return *window;
    }

    // A new application and window over `env`; the old ones go first.
    Tmain& Open(const MainEnvironment& env) {
        window.reset();
        application = std::make_unique<Application>(env);
        window = std::make_unique<Tmain>(*application);
        return *window;
    }
};

// Stores the server of `fields` as a scan would, ticks the cycle until the
// visible grid shows that server as stored as its only row, and selects it.
inline ::testing::AssertionResult ShowAndSelect(Tmain& w, const ServerFields& fields) {
    const std::string row = JoinServerRow(fields);
    StoreServerRow(w.Lists().found, row);
    const int page = w.PC()->currentIndex();
    const ui::ServerGridModel* model = w.GridModel(page);
    const GridRow expected = ServerCells(RowToServer(row), fields[Field::Address]);
    const auto shown = [&] { return model->rowCount() == 1 && model->RowAt(0) == expected; };
    // A tick may be a stage that sends rather than refreshes: a few at most.
    for (int tick = 0; tick < 5 && !shown(); ++tick) {
        w.Timer1Timer();
        WaitUntil(shown, std::chrono::seconds(1));
    }
    if (!shown()) {
        return ::testing::AssertionFailure()
               << "the grid shows " << model->rowCount() << " rows, the first with address \""
               << Cell(model->RowAt(0), GridColumn::Address) << "\" and folder \""
               << model->RowAt(0)[9] << "\"";
    }
    (page == 0 ? w.SG() : w.sg2())->selectRow(0);
    return ::testing::AssertionSuccess();
}

}  // namespace vistral::app::test
