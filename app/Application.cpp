#include "app/Application.h"

#include <cstdio>

#include "app/Lang.h"
#include "scan/WatchListFile.h"

namespace vistral::app {

std::vector<std::string> DefaultWatchList() {
    // Lines 3 and 4 name a host of a reserved domain: it never resolves, so a new
    // list sends nothing to anyone's server until the user enters real ones.
    return {"10.0.0.4:27015", "10.0.0.4:27016", "cs.example.net:27015", "cs.example.net:27016"};
}

Application::Application(const MainEnvironment& environment) : env_(environment) {
    // The hooks reach the window through windowHooks_, set once it exists;
    // nothing is handed over before the first scan starts.
    session_ = std::make_unique<ScanSession>(
        env_.echo,
        ScanSession::Hooks{
            .headers =
                [this] { return windowHooks_.headers ? windowHooks_.headers() : GridHeaders{}; },
            .gridReady =
                [this](Page page, std::vector<GridRow> grid, ui::PreparedRows prepared) {
                    if (windowHooks_.gridReady) {
                        windowHooks_.gridReady(page, std::move(grid), std::move(prepared));
                    }
                },
            .cycleChanged =
                [this] {
                    if (windowHooks_.cycleChanged) {
                        windowHooks_.cycleChanged();
                    }
                },
            .detailsReceived =
                [this](DetailsReply reply) {
                    if (windowHooks_.detailsReceived) {
                        windowHooks_.detailsReceived(std::move(reply));
                    }
                },
            .broadcastFailure =
                [this](const std::string& why) {
                    if (windowHooks_.broadcastFailure) {
                        windowHooks_.broadcastFailure(why);
                    }
                },
            .passEnded =
                [this](ScanMode mode, bool anyRow) {
                    if (windowHooks_.passEnded) {
                        windowHooks_.passEnded(mode, anyRow);
                    }
                },
            .gridSort =
                [this](Page page) {
                    return windowHooks_.gridSort ? windowHooks_.gridSort(page) : ui::GridSort{};
                },
        },
        this);
    if (env_.store) {
        stored_ = settings_;
        loaded_ = app::LoadSettings(*env_.store, stored_);
    }
}

Application::~Application() {
    // The window stops the workers at its close; a run without one (a test)
    // has them stopped here, before the lists they fill are freed.
    session_->Stop();
}

void Application::Start(const MainSettings& current) {
    if (env_.store && !loaded_.complete) {
        // What was read stays; nothing unread is written back (see Settings.h).
        SaveSettings(current);
    }
    LoadMonitorList();
    LoadJoins();
    SweepRangeChanged();
    session_->StartCycle(settings_.AutoS, settings_.Per);
}

void Application::LoadDetailsSettings() {
    if (env_.store) {
        loaded_.unread.unite(app::LoadDetailsSettings(*env_.store, details_).unread);
    }
}

std::optional<StoreError> Application::SaveSettings(const MainSettings& current) {
    if (!env_.store) {
        return std::nullopt;
    }
    return app::SaveSettings(*env_.store, current, details_, loaded_.unread);
}

void Application::SweepRangeChanged() {
    session_->SetSweepRange(settings_.range);
}

void Application::LoadMonitorList() {
    const std::string path = env_.watchListPath.toStdString();
    WatchListRead read = ReadWatchList(path);
    if (read.missing) {
        // The first start: the file is made with the default list. No box at
        // start-up for that; a file that cannot be made leaves the run an
        // empty list and a line on stderr.
        if (const std::string error = WriteWatchList(path, DefaultWatchList()); !error.empty()) {
            std::fprintf(stderr,
                         "vistral: the default server list could not be written to %s: %s\n",
                         path.c_str(), error.c_str());
        }
        read = ReadWatchList(path);
    } else if (!read.error.empty()) {
        // The user's list is there but unreadable: the run starts empty, and the
        // file is written only once the user changes the list. The language is
        // not applied yet, so the text is taken from the tick it will follow.
        keepWatchListFile_ = true;
        const InterfaceTexts& texts =
            TextsOf(settings_.Rus ? Language::Russian : Language::English);
        env_.prompts->Error(
            texts.sWatchListNotRead.arg(env_.watchListPath, QString::fromStdString(read.error)));
    }
    Lists().monitor.Assign(std::move(read.entries));
}

void Application::LoadJoins() {
    if (env_.historyPath.isEmpty()) {
        return;
    }
    JoinHistoryRead read = ReadJoinHistory(env_.historyPath.toStdString());
    if (!read.error.empty()) {
        // Reported, and kept for the user to look at: this run's joins are
        // remembered for the run only.
        keepJoinsFile_ = true;
        const InterfaceTexts& texts =
            TextsOf(settings_.Rus ? Language::Russian : Language::English);
        env_.prompts->Error(
            texts.sHistoryNotRead.arg(env_.historyPath, QString::fromStdString(read.error)));
    }
    joins_ = std::move(read.history);
}

void Application::StoreJoins() {
    if (env_.historyPath.isEmpty() || keepJoinsFile_) {
        return;
    }
    if (const std::string error = WriteJoinHistory(env_.historyPath.toStdString(), joins_);
        !error.empty()) {
        std::fprintf(stderr, "vistral: %s\n",
                     qPrintable(Texts().sHistoryNotSaved.arg(env_.historyPath,
                                                             QString::fromStdString(error))));
    }
}

void Application::RecordJoin(JoinedServer joined) {
    vistral::RecordJoin(joins_, std::move(joined));
    StoreJoins();
}

void Application::ClearJoins() {
    joins_.clear();
    StoreJoins();
}

void Application::WatchListEdited() {
    keepWatchListFile_ = false;  // the user's edit is what is to be kept now
    // Saved at once, so a crash or a kill never loses an edit.
    StoreWatchList();
    session_->Cycle().WatchListChanged();
}

bool Application::StoreWatchList() {
    const std::string error =
        WriteWatchList(env_.watchListPath.toStdString(), Lists().monitor.Snapshot());
    if (!error.empty()) {
        env_.prompts->Error(
            Texts().sWatchListNotSaved.arg(env_.watchListPath, QString::fromStdString(error)));
    }
    return error.empty();
}

void Application::GridRefreshed(const std::vector<GridRow>& grid) {
    history_.Record(grid, env_.clock());
}

void Application::Close() {
    if (!closed_ && !keepWatchListFile_) {
        StoreWatchList();
    }
    closed_ = true;
}

}  // namespace vistral::app
