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
#include "FakeWine.h"
#include "launch/GameLaunch.h"
#include "launch/ProcessTable.h"

namespace vistral::launch {
namespace {

using testing::Args;
using testing::kFakeWineFolder;
using testing::ReadStarts;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::WaitForStarts;

TEST(StartDetached, RunsTheArgumentsAsTheyAreAndLeavesNoChild) {
    TempFolder folder;
    const auto log = folder.path() / "starts";
    ScopedEnv record("VISTRAL_WINE_LOG", log.string());
    // Spaces, an empty argument, quotes and shell characters must all arrive unchanged; a shell in
    // between would split or expand them.
    const Args arguments = {
        (kFakeWineFolder / "wine").string(), "a b", "", "\"q\"", "-x", "$HOME;|*"};
    const StartResult result = StartDetached(arguments);
    ASSERT_TRUE(result.started) << result.error;
    // The intermediate child is already reaped and the program is not ours.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    const auto starts = WaitForStarts(log, 1);
    ASSERT_EQ(starts.size(), 1u);
    // The record holds only what follows the program's own path, hence begin() + 1.
    EXPECT_EQ(starts[0], Args(arguments.begin() + 1, arguments.end()));
}

TEST(StartDetached, AProgramThatCannotRunIsAFailure) {
    TempFolder folder;
    const auto notExecutable = folder.path() / "hl_linux";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    // With no execute bit set, exec fails with EACCES even for root.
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
        // One case has no arguments at all, so arguments[0] may only be read after the empty()
        // check.
        EXPECT_FALSE(result.started) << (arguments.empty() ? "" : arguments[0]);
        EXPECT_EQ(result.error, error) << (arguments.empty() ? "" : arguments[0]);
    }
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child left behind";
}

TEST(StartDetached, TheGameRunsInASessionOfItsOwn) {
    TempFolder folder;
    // The walk below covers the whole process table, so the pid in the name keeps parallel test
    // runs apart.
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
    // Also the cleanup: the detached sleep would otherwise run on for its 120 seconds.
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
        ASSERT_EQ(system.Start(game), std::nullopt);  // started
        const auto starts = WaitForStarts(log, 1);
        ASSERT_EQ(starts.size(), 1u);
        // Here the game's path is recorded too, because it is wine's first argument.
        EXPECT_EQ(starts[0], game);
    }
    {
        // This folder holds the record but no wine, so the lookup on PATH finds nothing.
        ScopedEnv path("PATH", folder.path().string());
        EXPECT_EQ(system.Start({"/games/hl.exe", "-game", "valve"}),
                  (StartError{StartError::Kind::NoWine, "/games/hl.exe", 0}));
    }
    // Still the one start from above: the failed call ran nothing.
    EXPECT_EQ(ReadStarts(log).size(), 1u);
}

}  // namespace
}  // namespace vistral::launch
