/*
 * Checks how running games are recognised, listed and ended. Name matching is tested on plain
 * strings, and the listing on a made-up /proc folder that can hold zombies, other users' processes
 * and broken entries. Ending is tested on real children of the test: KillProcess sends SIGTERM and
 * returns the ids it signalled, and KillLeftovers takes those ids and sends SIGKILL to the ones
 * still there. An id is a pid together with a start time, so a pid that has passed to another
 * process does not count as the same one.
 */
#include "launch/ProcessTable.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "Children.h"

namespace vistral::launch {
namespace {

using testing::Children;
using testing::CopyOfSleep;
using testing::TempFolder;
using namespace std::string_literals;

struct NameCase {
    const char* what;
    std::string exe;
    std::string cmdline;  // NUL-separated, as /proc shows it
    const char* name;
    bool matches;
};

TEST(ProcessNames, MatchByFileNameOrWholeNameUpperCasedInAsciiOnly) {
    // The s suffix keeps the NULs inside the strings; a plain literal would end at the first one.
    // The first command line is written in two pieces because "\0120" in one would be read as the
    // octal escape \012 followed by a 0.
    const NameCase cases[] = {
        {"copy named hl.exe", "/tmp/x/hl.exe",
         "hl.exe\0"
         "120\0"s,
         "hl.exe", true},
        {"name asked in capitals", "/tmp/x/hl.exe", "hl.exe\0"s, "HL.EXE", true},
        {"image in capitals", "/tmp/x/HL.EXE", "/tmp/x/HL.EXE\0"s, "hl.exe", true},
        {"wine's Windows path", "/usr/lib/wine/wine64-preloader",
         "C:\\Games\\Half-Life\\HL.EXE\0-game\0"s, "hl.exe", true},
        {"argv[0] with a Unix path", "/bin/sleep", "/opt/games/hl2.exe\0"s, "hl2.exe", true},
        {"whole name", "/opt/hl.exe", "x\0"s, "/OPT/HL.EXE", true},
        {"native client for hl.exe", "/games/Half-Life/hl_linux", "./hl_linux\0"s, "hl.exe", true},
        {"native client for hl2.exe", "/games/hl2_linux", "hl2_linux\0"s, "hl2.exe", true},
        {"hl_linux is not hl2.exe", "/games/hl_linux", "hl_linux\0"s, "hl2.exe", false},
        {"hl2_linux is not hl.exe", "/games/hl2_linux", "hl2_linux\0"s, "hl.exe", false},
        {"hl_linux is not cdeath.exe", "/games/hl_linux", "hl_linux\0"s, "cdeath.exe", false},
        {"wine starting a client", "/usr/lib/wine/wine64", "wine\0/home/u/CD/cdeath.exe\0"s,
         "cdeath.exe", true},
        {"wine's start script under a shell", "/usr/bin/dash",
         "/bin/sh\0/usr/bin/wine\0/p/CDEATH.EXE\0"s, "cdeath.exe", true},
        {"the loader's second argument only", "/bin/bash", "bash\0hl.exe\0"s, "hl.exe", false},
        {"another game", "/tmp/x/hl2.exe", "hl2.exe\0"s, "hl.exe", false},
        {"longer name", "/tmp/x/hl.exe.bak", "hl.exe.bak\0"s, "hl.exe", false},
        {"prefix", "/tmp/x/xhl.exe", "xhl.exe\0"s, "hl.exe", false},
        {"non-ASCII letters keep their case", "/tmp/x/hl\xc3\xa9.exe", "hl\xc3\xa9.exe\0"s,
         "HL\xc3\x89.EXE", false},
        {"non-ASCII letters, same case", "/tmp/x/hl\xc3\xa9.exe", "x\0"s, "HL\xc3\xa9.EXE", true},
        {"a kernel thread has no names", "", ""s, "hl.exe", false},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(MatchesName(ImageNamesOf(c.exe, c.cmdline), c.name), c.matches) << c.what;
    }
}

// A /proc of our own making, for what real processes cannot show safely.
class FakeProc {
  public:
    // Writes the entries of one process in the kernel's layout. The start time is field 22 of stat
    // and is set to 7000 + pid, so pid 100 gets 7100 and each pid has its own value.
    void Add(pid_t pid, uid_t uid, const std::string& comm, char state, pid_t parent,
             const std::string& exe, const std::string& cmdline) {
        const auto dir = folder_.path() / std::to_string(pid);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "status")
            << "Name:\t" << comm << "\nState:\t" << state << " (x)\nUid:\t" << uid << "\t" << uid
            << "\t" << uid << "\t" << uid << "\n";
        std::ofstream(dir / "stat")
            << pid << " (" << comm << ") " << state << " " << parent
            << " 1 1 0 -1 4194304 100 0 0 0 1 2 0 0 20 0 1 0 " << (7000 + pid) << " 1000 100\n";
        std::ofstream(dir / "cmdline", std::ios::binary) << cmdline;
        // The link may dangle: /x/hl.exe need not exist, since only the link's target text is of
        // use here.
        std::filesystem::create_symlink(exe, dir / "exe");
    }
    std::string root() const { return folder_.path().string(); }

  private:
    TempFolder folder_;
};

TEST(ProcessList, OnlyOwnLiveProcessesOtherThanThisOne) {
    FakeProc proc;
    const uid_t me = getuid();
    // The name makes stat read "100 (a) b) S 1 ...". Taking the first ')' as the end of the name
    // would shift the fields behind it, which the checks of startTime and parent below would show.
    proc.Add(100, me, "a) b", 'S', 1, "/x/hl.exe", "hl.exe\0"s);  // ')' in the command name
    // This one and the next two must each be left out for a single reason: another user, a zombie,
    // and the test process itself.
    proc.Add(101, me + 1, "hl.exe", 'S', 1, "/x/hl.exe", "hl.exe\0"s);
    proc.Add(102, me, "hl.exe", 'Z', 1, "/x/hl.exe", "hl.exe\0"s);
    proc.Add(getpid(), me, "hl.exe", 'R', 1, "/x/hl.exe", "hl.exe\0"s);
    // An empty command line is no reason to leave a process out; this one is listed, under parent
    // 2.
    proc.Add(103, me, "kthread", 'S', 2, "/nowhere", ""s);
    std::filesystem::create_directories(proc.root() + "/self");
    // Starts with digits but is not a number, so reading it as pid 12 would be wrong.
    std::filesystem::create_directories(proc.root() + "/12a");
    // A process that ended between the walk's open and its read: the read
    // fails (here: files that are folders), and the walk passes over it.
    for (const char* file : {"stat", "cmdline"}) {
        std::filesystem::create_directories(proc.root() + "/104/" + file);
    }

    const ProcessScope scope{proc.root(), std::nullopt};
    const auto list = ListProcesses(scope);
    // Pids 100 and 103 remain.
    ASSERT_EQ(list.size(), 2u);
    const auto hl = std::find_if(list.begin(), list.end(),
                                 [](const ProcessEntry& e) { return e.id.pid == 100; });
    ASSERT_NE(hl, list.end());
    EXPECT_EQ(hl->id.startTime, 7100u);
    EXPECT_EQ(hl->parent, 1);
    EXPECT_TRUE(IsProcessRunning("HL.exe", scope));
    EXPECT_FALSE(IsProcessRunning("hl2.exe", scope));

    // Only pid 103 has parent 2.
    EXPECT_EQ(ListProcesses({proc.root(), 2}).size(), 1u) << "narrowed to one parent";
    EXPECT_TRUE(ListProcesses({proc.root() + "/missing", std::nullopt}).empty());
}

// Real children of this test; the scope keeps other people's games out of reach.
class ProcessTableWithChildren : public ::testing::Test {
  protected:
    // Declared before children and so destroyed after them, as the programs they run lie in this
    // folder.
    TempFolder folder;
    Children children;
    // Limits the walk to processes whose parent is this test.
    ProcessScope mine{"/proc", getpid()};
};

TEST_F(ProcessTableWithChildren, KillEndsEveryMatchAndNothingElse) {
    const auto hl = CopyOfSleep(folder.path(), "hl.exe");
    // Needs a file system that tells case apart, or this copy would land on hl.exe.
    const auto upper = CopyOfSleep(folder.path(), "HL.EXE");
    const auto native = CopyOfSleep(folder.path(), "hl_linux");
    const auto hl2 = CopyOfSleep(folder.path(), "hl2.exe");
    // The second argument of Start is the child's argv[0]. The five cover a full path, a bare
    // name, capitals, a Windows path on a program that is really sleep, and the native client's
    // name.
    const std::vector<pid_t> matching = {
        children.Start(hl, hl.string()),
        children.Start(hl, "hl.exe"),
        children.Start(upper, upper.string()),
        children.Start("/bin/sleep", "C:\\Games\\Half-Life\\HL.EXE"),
        children.Start(native, "./hl_linux"),
    };
    const pid_t other = children.Start(hl2, hl2.string());
    const pid_t plain = children.Start("/bin/sleep", "sleep");

    ASSERT_TRUE(IsProcessRunning("hl.exe", mine));
    const auto ended = KillProcess("hl.exe", mine);
    std::vector<pid_t> endedPids;
    for (const ProcessId& id : ended) {
        endedPids.push_back(id.pid);
    }
    // Both lists are sorted because the order in which processes are found is not part of the
    // check.
    std::sort(endedPids.begin(), endedPids.end());
    auto expected = matching;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(endedPids, expected);
    for (const pid_t pid : matching) {
        // Reap gives the signal that ended the child. Once it has returned the child is gone, so
        // the IsProcessRunning check after this loop cannot meet one that is still dying.
        EXPECT_EQ(children.Reap(pid), SIGTERM) << pid;
    }
    EXPECT_FALSE(IsProcessRunning("hl.exe", mine));
    EXPECT_TRUE(children.Alive(other));
    EXPECT_TRUE(children.Alive(plain));
    EXPECT_TRUE(IsProcessRunning("HL2.EXE", mine));
}

TEST_F(ProcessTableWithChildren, LeftoversGetSigkillButAReusedPidIsNotHit) {
    const auto hl = CopyOfSleep(folder.path(), "hl.exe");
    // A child that ignores SIGTERM survives KillProcess and is left for KillLeftovers.
    const pid_t stubborn = children.Start(hl, "hl.exe", /*ignoreTerm=*/true);
    const auto ended = KillProcess("hl.exe", mine);
    // The id is returned although the process lives on: the result tells who was signalled, not
    // who has ended.
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].pid, stubborn);
    EXPECT_TRUE(children.Alive(stubborn)) << "SIGTERM is ignored";

    // The same pid with another start time is another process.
    ProcessId other = ended[0];
    ++other.startTime;
    EXPECT_TRUE(KillLeftovers({other}, mine).empty());

    // With the true start time the same pid is hit, and its id is returned.
    EXPECT_EQ(KillLeftovers(ended, mine), ended);
    EXPECT_EQ(children.Reap(stubborn), SIGKILL);
    EXPECT_TRUE(KillLeftovers(ended, mine).empty()) << "gone and reaped";
}

TEST_F(ProcessTableWithChildren, WholeTableFindsAndEndsAUniquelyNamedChild) {
    // Unscoped, as the launcher walks it; the name is this test's own.
    const std::string name = "vistral-test-" + std::to_string(getpid()) + ".EXE";
    const auto program = CopyOfSleep(folder.path(), name);
    const pid_t pid = children.Start(program, program.string());
    // Asked in lower case while the file ends in .EXE, so the case rule is also tried on the real
    // table.
    EXPECT_TRUE(IsProcessRunning("vistral-test-" + std::to_string(getpid()) + ".exe"));
    // Without a scope this signals any match in the table, so the name must stay unique to this
    // test.
    const auto ended = KillProcess(name);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].pid, pid);
    EXPECT_EQ(children.Reap(pid), SIGTERM);
    EXPECT_FALSE(IsProcessRunning(name));
}

}  // namespace
}  // namespace vistral::launch
