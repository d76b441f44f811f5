#include "launch/ProcessStart.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "Children.h"
#include "launch/GameLaunch.h"
#include "launch/ProcessTable.h"

namespace vistral::launch {
namespace {

using Args = std::vector<std::string>;
using testing::TempFolder;

// The recording wine's log: one argument a line, each start closed by "<end>".
std::vector<Args> ReadStarts(const std::filesystem::path& log) {
    std::vector<Args> starts;
    std::ifstream in(log);
    Args current;
    for (std::string line; std::getline(in, line);) {
        if (line == "<end>") {
            starts.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(line);
        }
    }
    return starts;
}

// Bounded: the started program runs on its own and may take a moment.
std::vector<Args> WaitForStarts(const std::filesystem::path& log, std::size_t count) {
    for (int tries = 0; tries < 1000; ++tries) {
        auto starts = ReadStarts(log);
        if (starts.size() >= count) {
            return starts;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadStarts(log);
}

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

const std::filesystem::path kFakeWineFolder = FAKE_WINE_DIR;

TEST(StartDetached, RunsTheArgumentsAsTheyAreAndLeavesNoChild) {
    TempFolder folder;
    const auto log = folder.path() / "starts";
    ScopedEnv record("VISTRAL_WINE_LOG", log.string());
    const Args arguments = {
        (kFakeWineFolder / "wine").string(), "a b", "", "\"q\"", "-x", "$HOME;|*"};
    const StartResult result = StartDetached(arguments);
    ASSERT_TRUE(result.started) << result.error;
    // The intermediate child is already reaped and the program is not ours.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    const auto starts = WaitForStarts(log, 1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], Args(arguments.begin() + 1, arguments.end()));
}

TEST(StartDetached, AProgramThatCannotRunIsAFailure) {
    TempFolder folder;
    const auto notExecutable = folder.path() / "hl_linux";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    std::filesystem::permissions(notExecutable, std::filesystem::perms::owner_read);
    const std::pair<Args, int> cases[] = {
        {{(folder.path() / "missing" / "hl.sh").string()}, ENOENT},
        {{notExecutable.string(), "-game"}, EACCES},
        {{folder.path().string()}, EACCES},
        {{""}, ENOENT},
        {{}, ENOENT},
        {{"sleep", "1"}, ENOENT},  // not searched on PATH
    };
    for (const auto& [arguments, error] : cases) {
        const StartResult result = StartDetached(arguments);
        EXPECT_FALSE(result.started) << (arguments.empty() ? "" : arguments[0]);
        EXPECT_EQ(result.error, error) << (arguments.empty() ? "" : arguments[0]);
    }
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child left behind";
}

TEST(StartDetached, TheGameRunsInASessionOfItsOwn) {
    TempFolder folder;
    const std::string name = "vistral-start-" + std::to_string(getpid()) + ".exe";
    const auto program = testing::CopyOfSleep(folder.path(), name);
    ASSERT_TRUE(StartDetached({program.string(), "120"}).started);
    // The exec is done when the start returns, so the table shows it already.
    const auto found = ListProcesses();
    std::optional<ProcessId> game;
    for (const ProcessEntry& process : found) {
        if (MatchesName(process.imageNames, name)) {
            game = process.id;
        }
    }
    ASSERT_TRUE(game.has_value());
    EXPECT_NE(getsid(game->pid), getsid(0));
    EXPECT_NE(getpgid(game->pid), getpgrp());
    EXPECT_EQ(KillLeftovers({*game}), std::vector<ProcessId>{*game});
}

TEST(SystemStart, WindowsProgramsGoThroughTheWineOnPath) {
    TempFolder folder;
    const auto log = folder.path() / "starts";
    ScopedEnv record("VISTRAL_WINE_LOG", log.string());
    SystemProcesses system;
    {
        ScopedEnv path("PATH", kFakeWineFolder.string() + ":/usr/bin:/bin");
        const Args game = {"/games/Half Life/HL.EXE", "-game", "my mod", "+connect",
                           "127.0.0.4:27015"};
        ASSERT_TRUE(system.Start(game));
        const auto starts = WaitForStarts(log, 1);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0], game);
    }
    {
        ScopedEnv path("PATH", folder.path().string());
        EXPECT_FALSE(system.Start({"/games/hl.exe", "-game", "valve"})) << "no wine";
    }
    EXPECT_EQ(ReadStarts(log).size(), 1u);
}

}  // namespace
}  // namespace vistral::launch
