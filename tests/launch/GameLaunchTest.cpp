/*
 * Checks which steps a join takes, in which order, and which checks stop it. Recorder plays both
 * the windows and the process system and notes their calls in one event list, which the tests
 * compare with the expected steps. A join has two halves: Run makes the checks, asks the questions
 * and ends the old clients, then leaves the rest with After; RunPending plays that rest without
 * waiting. A test that expects a game start therefore calls both. With throughWine set, programs
 * are really started, with PATH pointed at chosen folders.
 */
#include "launch/GameLaunch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>

#include "Children.h"
#include "FakeWine.h"
#include "launch/SteamLaunch.h"

namespace vistral::launch {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Events = std::vector<std::string>;

// One log for the windows and the system, so the order of the steps shows.
struct Recorder : LaunchHost, LaunchProcesses {
    Events events;
    bool confirmAnswer = true;
    // No value stands for a cancelled prompt; an empty string is a password left blank.
    std::optional<std::string> passwordAnswer = "pw";
    std::set<std::string> files;             // paths that exist
    // Kill takes the name out again, so cdeath.exe counts as running only when it was started
    // after the last Kill.
    std::set<std::string> running;           // names running after a start
    // No value means the start succeeded. It is not used for cdeath.exe, nor when throughWine is
    // set.
    std::optional<StartError> startFailure;  // what the game's start gives
    // False plays a program that starts without an error but is gone when IsRunning looks for it.
    bool cdeathStarts = true;
    bool throughWine = false;  // the game really started, through the wine on PATH
    // The second half of a join, stored by After until RunPending calls it.
    std::function<void()> pending;
    // Counts up with each Kill, so an id tells which call it came from: in a fresh recorder the
    // first Kill returns 500 and the second 501.
    int nextPid = 500;

    void Error(const std::string& text) override { events.push_back("Error " + text); }
    void Warning(const std::string& text) override { events.push_back("Warning " + text); }
    bool Confirm(const std::string& text) override {
        events.push_back("Confirm " + text);
        return confirmAnswer;
    }
    void Message(const std::string& text) override { events.push_back("Message " + text); }
    std::string passwordServer;  // whose password was asked
    std::optional<std::string> Password(const std::string& caption, const std::string& label,
                                        const std::string& server) override {
        events.push_back("Password " + caption + "|" + label);
        passwordServer = server;
        return passwordAnswer;
    }
    void CloseDetails() override { events.push_back("CloseDetails"); }
    void Minimise() override { events.push_back("Minimise"); }
    void Restore() override { events.push_back("Restore"); }
    void CloseMain() override { events.push_back("CloseMain"); }
    // The delay is only noted, so a test of the one-second wait takes no time and can look at the
    // state in between.
    void After(std::chrono::milliseconds delay, std::function<void()> then) override {
        events.push_back("After " + std::to_string(delay.count()));
        pending = std::move(then);
    }

    bool IsRunning(std::string_view name) override {
        events.push_back("IsRunning " + std::string(name));
        return running.count(std::string(name)) > 0;
    }
    std::vector<ProcessId> Kill(std::string_view name) override {
        events.push_back("Kill " + std::string(name));
        running.erase(std::string(name));
        return {{nextPid++, 77}};
    }
    // The pids become part of the event, so a test can see that the processes ended before the
    // wait are the ones followed up after it.
    void KillLeftovers(const std::vector<ProcessId>& ended) override {
        std::string pids;
        for (const ProcessId& id : ended) {
            pids += " " + std::to_string(id.pid);
        }
        events.push_back("KillLeftovers" + pids);
    }
    bool FileExists(const std::string& path) override {
        events.push_back("FileExists " + path);
        return files.count(path) > 0;
    }
    std::optional<StartError> Start(const std::vector<std::string>& arguments) override {
        std::string line = "Start";
        for (const std::string& argument : arguments) {
            line += " [" + argument + "]";
        }
        events.push_back(line);
        // The event is already noted here, so a real start that fails still shows in the list.
        if (throughWine) {
            return SystemProcesses().Start(arguments);
        }
        // The anti-cheat's start reports success in both cases; only the entry in running differs,
        // and that is what the later IsRunning sees.
        if (arguments.size() == 1 && arguments[0] == "/cd/cdeath.exe") {
            if (cdeathStarts) {
                running.insert("cdeath.exe");
            }
            return std::nullopt;
        }
        return startFailure;
    }

    // The window thread's turn after the wait.
    void RunPending() {
        ASSERT_TRUE(pending);
        // Moved out and cleared before the call: the callback may store a new step, which clearing
        // afterwards would lose, and a moved-from std::function has no specified content.
        auto then = std::move(pending);
        pending = nullptr;
        then();
    }
};

// The texts differ from one another, so an event shows which one was used. In sBadGameFolder, %1
// takes the shown folder and %2 the longest length allowed.
LaunchTexts Texts() {
    LaunchTexts t;
    t.sServerFull = "full";
    t.sConnectToServer = "Connect to server: ";
    t.sMapLabel = "Map:  ";
    t.sPlayersLabel = "Players: ";
    t.sEnterPassword = "Enter Password";
    t.sPasswordPrompt = "Password:";
    t.sAnticheatPathNotFound = "cd path";
    t.sAnticheatNotRunning = "cd down";
    t.sLaunchError = "Lounch  hl.exe";
    t.sBadGameFolder = "bad folder [%1] max %2";
    t.sPasswordControlCharacter = "control in password";
    t.sWineNotFound = "no wine";
    return t;
}

// The switches set here are off, so a test turns on just what it checks. Path and Param serve the
// GoldSrc row, Path2 and Param2 the Source row.
LaunchSettings Settings() {
    LaunchSettings s;
    s.conf = false;
    s.CDRun = false;
    s.Eoc = false;
    s.Path = "/games/hl.exe";
    s.Param = "-console -noauth";
    s.Path2 = "/games/hl2_linux";
    s.Param2 = "-steam";
    s.cdp = "/cd/cdeath.exe";
    return s;
}

// Players read "current / maximum", and the "0" after them is the password flag, which asks for
// nothing. Tests copy a row and change the field they are about.
const LaunchRow kGoldSrc{"127.0.0.4:27015", "de_dust2", "3 / 16", "0", "cstrike", "1"};
const LaunchRow kSource{"127.0.0.5:27016", "cp_well", "3 / 24", "0", "tf", "2"};
// The start event of kGoldSrc joined with Settings() and no password; a test that changes any of
// these has to spell out its own line.
const std::string kGame =
    "Start [/games/hl.exe] [-game] [cstrike] [-console] [-noauth] [+connect] [127.0.0.4:27015]";

// r comes before launch because members are built in this order and launch is constructed from it.
// Tests that loop make a fresh Recorder each round, so events and pids do not carry over.
struct LaunchTest : ::testing::Test {
    Recorder r;
    GameLaunch launch{r, r};
};

// A default row, one with its player count missing and one without an address are all turned away.
// The empty result tells the caller that no server was chosen, unlike a refusal further on, which
// still returns the address.
TEST_F(LaunchTest, RowsWithoutAnAnsweringServerDoNothing) {
    LaunchRow placeholder;
    LaunchRow timedOut = kGoldSrc;
    timedOut.players.clear();
    timedOut.map = "Time out";
    LaunchRow noAddress = kGoldSrc;
    noAddress.address.clear();
    for (const LaunchRow& row : {placeholder, timedOut, noAddress}) {
        EXPECT_EQ(launch.Run(row, Settings(), Texts()), std::nullopt);
    }
    EXPECT_THAT(r.events, ElementsAre());
    EXPECT_FALSE(r.pending);
}

TEST_F(LaunchTest, AFullServerIsRefusedWithNothingStopped) {
    // Full means that both numbers are equal, so "0 / 0" is full as well, while "17 / 16" below is
    // not.
    for (const char* players : {"16 / 16", "0 / 0"}) {
        Recorder host;
        GameLaunch full(host, host);
        LaunchRow row = kGoldSrc;
        row.players = players;
        LaunchSettings s = Settings();
        // Confirmation is on, yet the only event is the error: the check for a full server comes
        // before the question.
        s.conf = true;
        EXPECT_EQ(full.Run(row, s, Texts()), kGoldSrc.address) << "chosen all the same";
        EXPECT_THAT(host.events, ElementsAre("Error full")) << players;
    }
    LaunchRow row = kGoldSrc;
    row.players = "17 / 16";
    launch.Run(row, Settings(), Texts());
    r.RunPending();
    EXPECT_EQ(r.events.back(), kGame) << "over the maximum still joins";
}

// The fullest path on one server: confirmation, password and anti-cheat are all on, so each step
// has to appear in its place. The list is compared once before the wait and once after it, which
// shows that the game and the anti-cheat start only in the second half.
TEST_F(LaunchTest, TheStepsInTheirOrderAndTheGameOnlyAfterTheWait) {
    LaunchSettings s = Settings();
    s.conf = true;
    s.CDRun = true;
    r.files.insert(s.cdp);
    LaunchRow row = kGoldSrc;
    row.passwordFlag = "1";
    EXPECT_EQ(launch.Run(row, s, Texts()), row.address);
    // The confirmation joins its lines with "\n\r", in that order, and the comparison is exact.
    const Events beforeWait = {
        "Confirm Connect to server: 127.0.0.4:27015\n\rMap:  de_dust2\n\rPlayers: 3 / 16 ?",
        "Password Enter Password|Password:",
        "CloseDetails",
        "Minimise",
        "Kill hl.exe",
        "Kill hl2.exe",
        "After 1000",
    };
    EXPECT_THAT(r.events, ElementsAreArray(beforeWait));
    EXPECT_EQ(r.passwordServer, "127.0.0.4:27015") << "the host is told whose password it asks";
    // Waiting lasts from After until the callback has run; during it, further requests are
    // dropped.
    EXPECT_TRUE(launch.Waiting());
    r.RunPending();
    Events all = beforeWait;
    for (const char* event : {
             "KillLeftovers 500 501",
             "Kill cdeath.exe",
             "FileExists /cd/cdeath.exe",
             "Start [/cd/cdeath.exe]",
             "IsRunning cdeath.exe",
             "Start [/games/hl.exe] [-game] [cstrike] [+password] [pw] [-console] [-noauth] "
             "[+connect] [127.0.0.4:27015]",
         }) {
        all.push_back(event);
    }
    EXPECT_THAT(r.events, ElementsAreArray(all));
    EXPECT_FALSE(launch.Waiting());
    EXPECT_EQ(launch.LastCommandLine(),
              "/games/hl.exe -game cstrike +password pw -console -noauth +connect "
              "127.0.0.4:27015");
}

TEST_F(LaunchTest, NoToTheConfirmationOrACancelledPasswordStopsEverything) {
    for (const bool cancelPassword : {false, true}) {
        Recorder host;
        GameLaunch stopped(host, host);
        LaunchSettings s = Settings();
        s.conf = true;
        // One flag drives both rounds: with false the user says no and the only event is Confirm;
        // with true the confirmation passes, the password prompt is cancelled, and there are two
        // events.
        host.confirmAnswer = cancelPassword;
        host.passwordAnswer = std::nullopt;
        LaunchRow row = kGoldSrc;
        row.passwordFlag = "1";
        EXPECT_EQ(stopped.Run(row, s, Texts()), row.address);
        ASSERT_EQ(host.events.size(), cancelPassword ? 2u : 1u);
        EXPECT_FALSE(host.pending);
        EXPECT_FALSE(stopped.Waiting());
    }
}

TEST_F(LaunchTest, NoConfirmationWhenOffAndNoPromptWithoutThePasswordFlag) {
    // Only the exact text "1" asks for a password, so " 1" and "11" do not. With CloseDetails as
    // the first event, neither a question nor a prompt can have come before it.
    for (const char* flag : {"0", "", "11", " 1"}) {
        Recorder host;
        GameLaunch quiet(host, host);
        LaunchRow row = kGoldSrc;
        row.passwordFlag = flag;
        quiet.Run(row, Settings(), Texts());
        EXPECT_EQ(host.events.front(), "CloseDetails") << flag;
    }
}

TEST_F(LaunchTest, AnEmptyPasswordIsStillPassed) {
    // Blank is not cancelled: +password is still passed, followed by an empty argument, which the
    // one-line text shows as two blanks.
    r.passwordAnswer = "";
    LaunchRow row = kGoldSrc;
    row.passwordFlag = "1";
    launch.Run(row, Settings(), Texts());
    r.RunPending();
    EXPECT_EQ(r.events.back(),
              "Start [/games/hl.exe] [-game] [cstrike] [+password] [] [-console] [-noauth] "
              "[+connect] [127.0.0.4:27015]");
    EXPECT_EQ(launch.LastCommandLine(),
              "/games/hl.exe -game cstrike +password  -console -noauth +connect 127.0.0.4:27015");
}

TEST_F(LaunchTest, ASourceServerEndsTheAntiCheatAndStartsPath2) {
    LaunchSettings s = Settings();
    // The anti-cheat is switched on and its file exists, so its missing start below comes from the
    // server being a Source one. A cdeath.exe that still runs is ended all the same.
    s.CDRun = true;
    r.files.insert(s.cdp);
    launch.Run(kSource, s, Texts());
    r.RunPending();
    EXPECT_THAT(r.events, ElementsAre("CloseDetails", "Minimise", "Kill hl.exe", "Kill hl2.exe",
                                      "After 1000", "KillLeftovers 500 501", "Kill cdeath.exe",
                                      "Start [/games/hl2_linux] [-game] [tf] [-steam] [+connect] "
                                      "[127.0.0.5:27016]"));
}

// A missing or stopped anti-cheat warns but does not keep the game from starting: kGame is the
// last event in each case. Without the file there are two warnings, since the running check is
// made even when nothing was started.
TEST_F(LaunchTest, AntiCheatWarningsComeBeforeTheGame) {
    struct Case {
        const char* what;
        bool cdpExists;
        bool cdeathStarts;
        Events tail;
    };
    const Case cases[] = {
        {"no file at cdp",
         false,
         false,
         {"Kill cdeath.exe", "FileExists /cd/cdeath.exe", "Warning cd path", "IsRunning cdeath.exe",
          "Warning cd down", kGame}},
        {"started but not running",
         true,
         false,
         {"Kill cdeath.exe", "FileExists /cd/cdeath.exe", "Start [/cd/cdeath.exe]",
          "IsRunning cdeath.exe", "Warning cd down", kGame}},
        {"running",
         true,
         true,
         {"Kill cdeath.exe", "FileExists /cd/cdeath.exe", "Start [/cd/cdeath.exe]",
          "IsRunning cdeath.exe", kGame}},
    };
    for (const Case& c : cases) {
        Recorder host;
        GameLaunch cd(host, host);
        host.cdeathStarts = c.cdeathStarts;
        if (c.cdpExists) {
            host.files.insert("/cd/cdeath.exe");
        }
        LaunchSettings s = Settings();
        s.CDRun = true;
        cd.Run(kGoldSrc, s, Texts());
        host.RunPending();
        // Compares just the end of the list, as many events as the case names; the steps before
        // the wait are covered elsewhere.
        const Events tail(host.events.end() - static_cast<long>(c.tail.size()), host.events.end());
        EXPECT_EQ(tail, c.tail) << c.what;
    }
}

// The message is the launch error's text, a line break and the reason: the path with the system's
// text for the errno, or the wine text when no wine was found. The window has to be back before
// the message appears, and with Eoc on it must not close, or the user would lose sight of the
// failure.
TEST_F(LaunchTest, AFailedStartRestoresAndReportsWhyWhateverEocSays) {
    const std::pair<StartError, std::string> failures[] = {
        {{StartError::Kind::NotExecuted, "/games/hl.exe", EACCES},
         "Message Lounch  hl.exe\n/games/hl.exe: Permission denied"},
        {{StartError::Kind::NotExecuted, "/usr/bin/wine", ENOENT},
         "Message Lounch  hl.exe\n/usr/bin/wine: No such file or directory"},
        {{StartError::Kind::NoWine, "/games/hl.exe", 0}, "Message Lounch  hl.exe\nno wine"},
    };
    for (const auto& [failure, message] : failures) {
        for (const bool eoc : {false, true}) {
            SCOPED_TRACE(message);
            Recorder host;
            GameLaunch failing(host, host);
            host.startFailure = failure;
            LaunchSettings s = Settings();
            s.Eoc = eoc;
            failing.Run(kGoldSrc, s, Texts());
            host.RunPending();
            EXPECT_THAT(Events(host.events.end() - 3, host.events.end()),
                        ElementsAre(kGame, "Restore", message))
                << eoc;
        }
    }
}

// Through the real start: the reason the user reads is the one the system gave.
TEST(GameStart, AGameThatCannotStartSaysWhy) {
    testing::TempFolder folder;
    const auto notExecutable = folder.path() / "hl_linux";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    // Readable but without the execute bit, so the system refuses it with EACCES.
    std::filesystem::permissions(notExecutable, std::filesystem::perms::owner_read);
    const std::string missing = (folder.path() / "missing" / "hl_linux").string();
    const auto noWine = folder.path() / "empty";
    std::filesystem::create_directory(noWine);
    // PATH holds one folder with nothing in it, so no wine can be found; the old value returns
    // when the test ends.
    testing::ScopedEnv path("PATH", noWine.string());
    struct Case {
        std::string executable;
        std::string reason;
    };
    // The .exe paths do not exist either, yet the reason is the wine: it is looked up before the
    // program itself is tried. The upper-case ending is treated alike.
    const Case cases[] = {
        {"/games/hl.exe", "no wine"},
        {"/games/HL2.EXE", "no wine"},
        {notExecutable.string(), notExecutable.string() + ": Permission denied"},
        {missing, missing + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        Recorder host;
        host.throughWine = true;
        GameLaunch launch(host, host);
        LaunchSettings s = Settings();
        s.Path = c.executable;
        launch.Run(kGoldSrc, s, Texts());
        host.RunPending();
        EXPECT_EQ(host.events.back(), "Message Lounch  hl.exe\n" + c.reason);
        // The event before the last: the window comes back first, then the message.
        EXPECT_EQ(host.events.end()[-2], "Restore");
    }
}

// CloseMain may follow only a start that worked, and only with Eoc. Restore belongs to failures,
// so its count must be zero in both rounds.
TEST_F(LaunchTest, ASuccessfulStartClosesTheMainWindowOnlyWithEoc) {
    for (const bool eoc : {false, true}) {
        Recorder host;
        GameLaunch joining(host, host);
        LaunchSettings s = Settings();
        s.Eoc = eoc;
        joining.Run(kGoldSrc, s, Texts());
        host.RunPending();
        if (eoc) {
            EXPECT_THAT(Events(host.events.end() - 2, host.events.end()),
                        ElementsAre(kGame, "CloseMain"));
        } else {
            EXPECT_EQ(host.events.back(), kGame);
        }
        EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "Restore"), 0);
    }
}

// Between Run and RunPending the first join owns the launcher. A second request returns no address
// and leaves no event, so it cannot replace the stored step or end processes again. Once the
// callback has run, the same request is accepted.
TEST_F(LaunchTest, ASecondRequestDuringTheWaitIsDropped) {
    launch.Run(kGoldSrc, Settings(), Texts());
    const Events first = r.events;
    EXPECT_EQ(launch.Run(kSource, Settings(), Texts()), std::nullopt);
    EXPECT_EQ(r.events, first);
    r.RunPending();
    EXPECT_EQ(r.events.back(), kGame);
    EXPECT_EQ(launch.Run(kSource, Settings(), Texts()), kSource.address) << "and taken after it";
}

// Game folders as any host may send them. Plain names reach the game's
// arguments unchanged; anything else starts nothing, stops nothing, asks
// nothing, and the message shows the folder with its control and direction
// characters made visible, cut after 64 characters.
TEST(GameFolders, OnlyPlainFolderNamesReachTheGame) {
    testing::TempFolder folder;
    const auto log = folder.path() / "starts";
    testing::ScopedEnv record("VISTRAL_WINE_LOG", log.string());
    // The recording wine's folder stands first, so the search finds it before any wine installed
    // on the machine.
    testing::ScopedEnv path("PATH", testing::kFakeWineFolder.string() + ":/usr/bin:/bin");
    const std::string longest(64, 'x');

    // The edges of what is allowed: a single letter, dots inside a name as in a..b, and exactly 64
    // characters.
    const std::string good[] = {"valve", "cstrike",    "czero", "hl2mp", "left4dead2",
                                "Dod",   "my_mod-2.0", "a",     "a..b",  longest};
    // The log is shared by all rounds, so each one waits until it holds one start more, and the
    // last entry is then its own.
    std::size_t started = 0;
    for (const std::string& gameFolder : good) {
        SCOPED_TRACE(gameFolder);
        Recorder host;
        host.throughWine = true;
        GameLaunch launch(host, host);
        LaunchRow row = kGoldSrc;
        row.gameFolder = gameFolder;
        launch.Run(row, Settings(), Texts());
        host.RunPending();
        const auto starts = testing::WaitForStarts(log, ++started);
        ASSERT_EQ(starts.size(), started);
        // wine itself is not in the record, only what it was given; the game's path comes first
        // and the folder is one unchanged argument.
        EXPECT_EQ(starts.back(), (testing::Args{"/games/hl.exe", "-game", gameFolder, "-console",
                                                "-noauth", "+connect", "127.0.0.4:27015"}));
    }

    // The second text is what the message shows. Control and direction characters become U+FFFD,
    // while letters beyond ASCII are refused but shown as they are. 65 or 300 characters are both
    // cut to 64 and an ellipsis. "%2" must stay "%2": filling the marks in turn would change it to
    // 64.
    const std::pair<std::string, std::string> bad[] = {
        {"-dev", "-dev"},
        {"+exec x", "+exec x"},
        {"../../x", "../../x"},
        {".hidden", ".hidden"},
        {"a/b", "a/b"},
        {"a\\b", "a\\b"},
        {"my mod", "my mod"},
        {"cs;quit", "cs;quit"},
        {"line\nbreak", "line\uFFFDbreak"},
        {"cstrike\r", "cstrike\uFFFD"},
        {"\u202Ekirtsc", "\uFFFDkirtsc"},
        {"\xD0\xBC\xD0\xBE\xD0\xB4", "\xD0\xBC\xD0\xBE\xD0\xB4"},  // not ASCII
        {"%2", "%2"},
        {"", ""},
        {longest + "x", longest + "\u2026"},
        {std::string(300, 'y'), std::string(64, 'y') + "\u2026"},
    };
    for (const auto& [gameFolder, shown] : bad) {
        SCOPED_TRACE(gameFolder);
        Recorder host;
        host.throughWine = true;
        GameLaunch launch(host, host);
        LaunchRow row = kGoldSrc;
        row.gameFolder = gameFolder;
        // A password, the confirmation and the anti-cheat are all asked for, so a folder check
        // that came too late would show up as extra events.
        row.passwordFlag = "1";
        LaunchSettings s = Settings();
        s.conf = true;
        s.CDRun = true;
        EXPECT_EQ(launch.Run(row, s, Texts()), row.address);
        EXPECT_THAT(host.events,
                    ElementsAre("Message Lounch  hl.exe\nbad folder [" + shown + "] max 64"));
        EXPECT_FALSE(host.pending);
        EXPECT_FALSE(launch.Waiting());
    }
    // The log still holds just the starts of the accepted names.
    EXPECT_EQ(testing::ReadStarts(log).size(), started) << "a refused folder starts nothing";
}

TEST(Passwords, PassedAsTypedUnlessTheyHoldAControlCharacter) {
    // Blanks at the ends, quotes, shell characters and a leading dash are kept, because the
    // password travels as one argument and no shell reads it. The direction character U+202E
    // passes too; the rule is about control characters only.
    const std::string passed[] = {
        "pw", "", "two words", " \"quoted\" ", "\xD0\xBF\xD0\xB2", "$HOME;quit", "\u202Ex", "-dev"};
    for (const std::string& password : passed) {
        SCOPED_TRACE(password);
        Recorder host;
        GameLaunch launch(host, host);
        host.passwordAnswer = password;
        LaunchRow row = kGoldSrc;
        row.passwordFlag = "1";
        launch.Run(row, Settings(), Texts());
        host.RunPending();
        EXPECT_EQ(host.events.back(), "Start [/games/hl.exe] [-game] [cstrike] [+password] [" +
                                          password +
                                          "] [-console] [-noauth] [+connect] [127.0.0.4:27015]");
    }
    // Includes DEL and U+0085, which is two bytes in UTF-8. The last one is given with its length,
    // since a plain literal would end at the zero byte.
    const std::string refused[] = {
        "p\nw", "pw\r", "\tpw", "p\x1Bw", "p\x7F", "p\u0085w", std::string("p\0w", 3)};
    for (const std::string& password : refused) {
        SCOPED_TRACE(password);
        Recorder host;
        GameLaunch launch(host, host);
        host.passwordAnswer = password;
        LaunchRow row = kGoldSrc;
        row.passwordFlag = "1";
        EXPECT_EQ(launch.Run(row, Settings(), Texts()), row.address);
        // The check follows the prompt directly: nothing was closed or ended, and no wait was
        // begun.
        EXPECT_THAT(host.events,
                    ElementsAre("Password Enter Password|Password:", "Error control in password"));
        EXPECT_FALSE(host.pending);
    }
}

// Through Steam, the game's own start is replaced by steam with one
// steam://connect argument, after the same checks, prompts and client ends; a
// password with blanks and quotes stays one argument. The steam that really
// starts is the recording one, on PATH or at the path set.
// The first anti-cheat warning of a join carries a tick; ticked, it turns the
// anti-cheat off and no second warning follows. Unticked, all is as before.
TEST(AnticheatWarning, TheFirstWarningsTickEndsTheWarnings) {
    // Recorder leaves these three calls to the base class's defaults, so the other tests do not
    // see them; here they are recorded, and tick is the user's answer to the box.
    struct TickRecorder : Recorder {
        bool tick = false;
        bool WarningWithTick(const std::string& text, const std::string& box) override {
            events.push_back("WarningWithTick " + text + "|" + box);
            return tick;
        }
        void AnticheatOff() override { events.push_back("AnticheatOff"); }
        void Joining() override { events.push_back("Joining"); }
    };
    const struct {
        const char* what;
        bool pathThere;
        bool cdeathStarts;
        bool tick;
        // The box goes with the first warning shown, whichever of the two that is; an unticked
        // first one is followed by a plain Warning. After a tick AnticheatOff comes at once, and
        // cdeath.exe is still looked for, but silently. In the last case tick is true and changes
        // nothing, because no box appears.
        Events warnings;  // from the anti-cheat's start to the game's
    } cases[] = {
        {"both warnings, not ticked",
         false,
         false,
         false,
         {"WarningWithTick cd path|no more", "IsRunning cdeath.exe", "Warning cd down"}},
        {"both warnings, the first ticked",
         false,
         false,
         true,
         {"WarningWithTick cd path|no more", "AnticheatOff", "IsRunning cdeath.exe"}},
        {"only the second, not ticked",
         true,
         false,
         false,
         {"Start [/cd/cdeath.exe]", "IsRunning cdeath.exe", "WarningWithTick cd down|no more"}},
        {"only the second, ticked",
         true,
         false,
         true,
         {"Start [/cd/cdeath.exe]", "IsRunning cdeath.exe", "WarningWithTick cd down|no more",
          "AnticheatOff"}},
        {"none", true, true, true, {"Start [/cd/cdeath.exe]", "IsRunning cdeath.exe"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TickRecorder r;
        r.tick = c.tick;
        r.cdeathStarts = c.cdeathStarts;
        if (c.pathThere) {
            r.files.insert("/cd/cdeath.exe");
        }
        LaunchTexts texts = Texts();
        texts.sDontWarnAgain = "no more";
        LaunchSettings settings = Settings();
        settings.CDRun = true;
        GameLaunch launch(r, r);
        ASSERT_TRUE(launch.Run(kGoldSrc, settings, texts));
        // With no confirmation and no password to ask for, Joining is the first thing the host
        // hears, ahead of CloseDetails.
        EXPECT_EQ(r.events.front(), "Joining");
        r.RunPending();
        Events expected{"Kill cdeath.exe", "FileExists /cd/cdeath.exe"};
        expected.insert(expected.end(), c.warnings.begin(), c.warnings.end());
        expected.push_back(kGame);
        // Everything before the anti-cheat's Kill is cut off, so the expected list starts with
        // that event.
        const auto from = std::find(r.events.begin(), r.events.end(), "Kill cdeath.exe");
        EXPECT_THAT(Events(from, r.events.end()), ElementsAreArray(expected));
    }
}

// A join that stops at a check is no join: nothing is told of it.
TEST(AnticheatWarning, OnlyAJoinThatGoesAheadIsTold) {
    struct JoinRecorder : Recorder {
        int joins = 0;
        void Joining() override { ++joins; }
    };
    JoinRecorder r;
    // A "no" ends the join without a wait, so the same launcher can take the second request at
    // once, and only that one is counted.
    r.confirmAnswer = false;
    LaunchSettings settings = Settings();
    settings.conf = true;
    GameLaunch launch(r, r);
    launch.Run(kGoldSrc, settings, Texts());
    EXPECT_EQ(r.joins, 0);
    r.confirmAnswer = true;
    launch.Run(kGoldSrc, settings, Texts());
    EXPECT_EQ(r.joins, 1);
}

TEST(SteamLaunch, SteamGetsTheServerAsOneArgument) {
    testing::TempFolder folder;
    const auto log = folder.path() / "starts";
    const auto bin = folder.path() / "bin";
    std::filesystem::create_directory(bin);
    // The recording program under the name steam: found by that name on PATH, it writes its
    // arguments to the same kind of log.
    std::filesystem::create_symlink(testing::kFakeWineFolder / "wine", bin / "steam");
    // The blank in the name shows that a path set by the user is taken as one program and not
    // split.
    const auto elsewhere = folder.path() / "my steam";
    std::filesystem::create_symlink(testing::kFakeWineFolder / "wine", elsewhere);
    testing::ScopedEnv record("VISTRAL_WINE_LOG", log.string());
    testing::ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
    struct Case {
        const char* what;
        LaunchRow row;
        bool steam, steam2;
        std::string steamPath;
        std::optional<std::string> password;
        testing::Args recorded;
    };
    const std::string quoted = "two \"quoted\" words";
    // In the second case each blank becomes %20 and each quote %22, so the whole password stays
    // inside a single argument.
    const Case cases[] = {
        {"GoldSrc", kGoldSrc, true, false, "", {}, {"steam://connect/127.0.0.4:27015"}},
        {"Source with a password",
         kSource,
         false,
         true,
         "",
         quoted,
         {"steam://connect/127.0.0.5:27016/two%20%22quoted%22%20words"}},
        {"the steam path set",
         kGoldSrc,
         true,
         false,
         elsewhere.string(),
         "pw",
         {"steam://connect/127.0.0.4:27015/pw"}},
    };
    std::size_t started = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder host;
        host.throughWine = true;
        host.passwordAnswer = c.password;
        GameLaunch launch(host, host);
        LaunchRow row = c.row;
        // The prompt depends on the flag, so a case without a password must clear it; otherwise
        // the missing answer would count as a cancelled prompt.
        row.passwordFlag = c.password ? "1" : "0";
        LaunchSettings s = Settings();
        s.conf = true;
        s.Steam = c.steam;
        s.Steam2 = c.steam2;
        (c.steam ? s.SteamPath : s.SteamPath2) = c.steamPath;
        EXPECT_EQ(launch.Run(row, s, Texts()), row.address);
        host.RunPending();
        const auto starts = testing::WaitForStarts(log, ++started);
        ASSERT_EQ(starts.size(), started);
        EXPECT_EQ(starts.back(), c.recorded);
        // The log does not name the program, so the choice between steam on PATH and the path set
        // is read from the Start event.
        const std::string program = c.steamPath.empty() ? "steam" : c.steamPath;
        const std::string start = "Start [" + program + "] [" + c.recorded[0] + "]";
        // Confirmed, asked, the clients ended, then steam: nothing else is started.
        std::vector<std::string> expected{"Confirm " + ConfirmationText(row, Texts())};
        if (c.password) {
            expected.push_back("Password Enter Password|Password:");
        }
        // These are the same client ends and the same wait as for a direct start; only the last
        // event differs.
        expected.insert(expected.end(), {"CloseDetails", "Minimise", "Kill hl.exe", "Kill hl2.exe",
                                         "After 1000", "KillLeftovers 500 501", start});
        EXPECT_THAT(host.events, ElementsAreArray(expected));
    }
}

// %XX back to its byte; anything else as it stands.
std::string PercentDecoded(std::string_view text) {
    // Turns "two%20x" back into "two x": at the '%' the two digits give 32, a blank, and i moves
    // past them. A '%' with fewer than two characters after it is copied. The characters after any
    // other '%' must be hex digits, since std::stoi throws when it finds none.
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            decoded +=
                static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The password is one part of the address whatever the user typed: after the
// server's address comes one '/' and then only unreserved characters and
// %XX, which decode to exactly what was typed.
TEST(SteamLaunch, ThePasswordIsOnePercentEncodedPart) {
    // Slashes, '?' and '#' would otherwise end the password's part of the address. The typed "%0a"
    // needs its '%' encoded, or decoding would yield a line break. The Windows-1251 bytes are not
    // valid UTF-8, so the encoding has to work byte by byte.
    const std::string passwords[] = {
        "pw steam://run/730 -applaunch 10 +exec evil",
        "/x/../../run/730",
        "%0a+quit",
        "a?b#c&d=e;f'g\"h`i\\j",
        "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C",  // UTF-8
        "\xEF\xF0\xE8\xE2\xE5\xF2",                          // Windows-1251
        "-._~Az09",
        "",
    };
    const std::string prefix = "steam://connect/127.0.0.4:27015/";
    for (const std::string& password : passwords) {
        SCOPED_TRACE(password);
        const auto address = SteamConnectAddress("127.0.0.4:27015", password);
        ASSERT_TRUE(address.has_value());
        ASSERT_EQ(address->substr(0, prefix.size()), prefix);
        const std::string part = address->substr(prefix.size());
        // '%' is in the allowed set, so this line alone would miss an unencoded one; the decoding
        // below catches it by comparing with what was typed.
        EXPECT_EQ(part.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789-._~%"),
                  std::string::npos)
            << part;
        EXPECT_EQ(PercentDecoded(part), password);
    }
    // Without a password the address ends after the port. An empty password, the last one in the
    // list, still gets its '/' with nothing behind it.
    EXPECT_EQ(SteamConnectAddress("127.0.0.4:27015", std::nullopt),
              "steam://connect/127.0.0.4:27015");
}

// Only a host and a port become the server's part of the address.
TEST(SteamLaunch, TheServerIsAHostAndAPort) {
    struct Case {
        std::string address;
        bool taken;
    };
    // The port must be a whole number from 1 to 65535, so 0, 65536 and "27015x" fail. A host may
    // not be empty, begin with a dash or hold a slash, blank or '%', and nothing may follow the
    // port.
    const Case cases[] = {
        {"127.0.0.4:27015", true},   {"lan-server.local:27016", true},
        {"127.0.0.4", false},        {"127.0.0.4:0", false},
        {"127.0.0.4:65536", false},  {"127.0.0.4:27015x", false},
        {"-applaunch:27015", false}, {"a/../run/730:27015", false},
        {"host name:27015", false},  {"host%0a:27015", false},
        {":27015", false},           {"127.0.0.4:27015/pw", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SteamConnectAddress(c.address, "pw").has_value(), c.taken) << c.address;
        // The arguments must be refused for the same servers as the address, so that no caller
        // gets a steam start without a valid one.
        EXPECT_EQ(SteamArguments("", c.address, std::nullopt).has_value(), c.taken) << c.address;
    }
}

// Steam is a choice per game: the other game still starts its own executable.
TEST(SteamLaunch, TheOtherGameStartsAsBefore) {
    Recorder host;
    GameLaunch launch(host, host);
    LaunchSettings s = Settings();
    // Steam2 alone must not affect a GoldSrc server, and further down Steam alone must not affect
    // a Source one.
    s.Steam2 = true;
    launch.Run(kGoldSrc, s, Texts());
    host.RunPending();
    EXPECT_EQ(host.events.back(), kGame);
    s.Steam = true;
    s.Steam2 = false;
    launch.Run(kSource, s, Texts());
    host.RunPending();
    // The -steam seen here is merely the game's own parameter from Param2; the program started is
    // still Path2's.
    EXPECT_EQ(host.events.back(),
              "Start [/games/hl2_linux] [-game] [tf] [-steam] [+connect] [127.0.0.5:27016]");
}

// No steam on PATH and none set: the launch error says so, and the window comes back.
TEST(SteamLaunch, NoSteamShowsWhy) {
    testing::TempFolder folder;
    // The only folder on PATH is empty, so the search for steam fails even on a machine that has
    // it.
    testing::ScopedEnv path("PATH", folder.path().string());
    Recorder host;
    host.throughWine = true;
    GameLaunch launch(host, host);
    LaunchSettings s = Settings();
    s.Steam = true;
    LaunchTexts texts = Texts();
    // %1 takes the name that was looked for, which gives "steam not on PATH" in the message.
    texts.sProgramNotOnPath = "%1 not on PATH";
    launch.Run(kGoldSrc, s, texts);
    host.RunPending();
    // Stops here if there are fewer than three events, since end() - 3 would then point before the
    // list.
    ASSERT_GE(host.events.size(), 3u);
    EXPECT_THAT(Events(host.events.end() - 3, host.events.end()),
                ElementsAre("Start [steam] [steam://connect/127.0.0.4:27015]", "Restore",
                            "Message Lounch  hl.exe\nsteam not on PATH"));
}

}  // namespace
}  // namespace vistral::launch
