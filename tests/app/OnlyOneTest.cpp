#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>

#include "TempDir.h"
#include "app/Only_One.h"

namespace vistral::app {
namespace {

// Sets XDG_RUNTIME_DIR (or unsets it, given nothing) for the life of the value.
class RuntimeDirSetting {
  public:
    explicit RuntimeDirSetting(const std::optional<std::string>& value) {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
            old_ = old;
        }
        Set(value);
    }
    ~RuntimeDirSetting() { Set(old_); }
    RuntimeDirSetting(const RuntimeDirSetting&) = delete;
    RuntimeDirSetting& operator=(const RuntimeDirSetting&) = delete;

  private:
    static void Set(const std::optional<std::string>& value) {
        value ? setenv("XDG_RUNTIME_DIR", value->c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
    }
    std::optional<std::string> old_;
};

// Whether a fresh process, started with `runtimeDir`, would be the first
// instance of `name`.
bool FirstInAnotherProcess(const std::string& name,
                           const std::optional<std::string>& runtimeDir = std::nullopt) {
    const pid_t child = fork();
    if (child == 0) {
        runtimeDir ? setenv("XDG_RUNTIME_DIR", runtimeDir->c_str(), 1)
                   : unsetenv("XDG_RUNTIME_DIR");
        _exit(IsFirstInstance(name) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The lock files a test made go with it.
void RemoveLocks(const std::string& name) {
    for (const std::string& path : InstanceLockPaths(name)) {
        unlink(path.c_str());
    }
}

TEST(IsFirstInstance, ASecondProcessIsRefusedWhileTheFirstRuns) {
    const std::string name = "Vistral_test\\" + std::to_string(getpid());
    EXPECT_TRUE(FirstInAnotherProcess(name));  // its lock went with it
    ASSERT_TRUE(IsFirstInstance(name));
    EXPECT_FALSE(FirstInAnotherProcess(name));
    const std::vector<std::string> paths = InstanceLockPaths(name);
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        EXPECT_NE(path.find("Vistral_test_"), std::string::npos) << path;
    }
    RemoveLocks(name);
}

// A start from a desktop launcher and one from a terminal, a sudo or a cron
// job differ in the runtime folder they are given, or have none: each pair
// meets the same lock.
TEST(IsFirstInstance, TheRuntimeFolderOfTheEnvironmentDoesNotSplitTheLock) {
    test::TempDir one;
    test::TempDir other;
    const std::vector<std::optional<std::string>> settings{
        std::nullopt,  one.Path("").toStdString(), other.Path("").toStdString(),
        std::string(), std::string("relative"),
    };
    int pair = 0;
    for (const auto& first : settings) {
        for (const auto& second : settings) {
            SCOPED_TRACE("first " + first.value_or("(unset)") + ", second " +
                         second.value_or("(unset)"));
            const std::string name =
                "Vistral_test_" + std::to_string(getpid()) + "_" + std::to_string(pair++);
            {
                const RuntimeDirSetting as(first);
                EXPECT_EQ(InstanceLockPaths(name), [&] {
                    const RuntimeDirSetting unset(std::nullopt);
                    return InstanceLockPaths(name);
                }());
                ASSERT_TRUE(IsFirstInstance(name));
            }
            EXPECT_FALSE(FirstInAnotherProcess(name, second));
            RemoveLocks(name);
        }
    }
}

// Runs `body` in a child with private, empty /tmp and runtime folder (tmpfs
// in a mount namespace of its own), so what it plants there is seen by no one
// else; `readOnly` leaves both read-only once the user's folder is made.
// Returns what `body` returned, or "setup: ..." when the namespace cannot be
// made.
std::string InPrivateFolders(const std::function<std::string()>& body, bool readOnly = false) {
    int fds[2];
    if (pipe(fds) != 0) {
        return "setup: pipe";
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const auto say = [&](const std::string& text) {
            const ssize_t written = write(fds[1], text.data(), text.size());
            _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
        };
        const std::string uid = std::to_string(getuid());
        const std::string runtime = "/run/user/" + uid;
        struct stat info {};
        const bool hasRuntime = lstat(runtime.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("vistral-test", "/tmp", "tmpfs", 0, "mode=1777") != 0 ||
            (hasRuntime && mount("vistral-test", runtime.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0,
                                 "mode=0700") != 0)) {
            say("setup: no private mounts here");
        }
        if (readOnly && (mkdir(("/tmp/vistral-" + uid).c_str(), 0700) != 0 ||
                         mount(nullptr, "/tmp", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)) {
            say("setup: no read-only /tmp");
        }
        say(body());
    }
    close(fds[1]);
    std::string said;
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0) {
        said.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return said;
}

// The fallback folder in /tmp holds the lock only when it is this user's own
// real folder that no one else may write to; anything else of that name, which
// anyone could have made first, sends the lock to the home folder.
TEST(InstanceLockPaths, TheFolderInTmpIsUsedOnlyWhenItIsTheUsersOwn) {
    const std::string uid = std::to_string(getuid());
    const std::string shared = "/tmp/vistral-" + uid;
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::string home = user->pw_dir;
    struct Case {
        const char* what;
        std::function<bool()> plant;  // false when it could not be planted
        bool used;
    };
    const Case cases[] = {
        {"the user's own", [&] { return mkdir(shared.c_str(), 0700) == 0; }, true},
        {"made by another user",
         [&] {
             return mkdir(shared.c_str(), 0700) == 0 && chown(shared.c_str(), 65534, 65534) == 0;
         },
         false},
        {"open to the group",
         [&] { return mkdir(shared.c_str(), 0700) == 0 && chmod(shared.c_str(), 0770) == 0; },
         false},
        {"open to all",
         [&] { return mkdir(shared.c_str(), 0700) == 0 && chmod(shared.c_str(), 0707) == 0; },
         false},
        {"a link to a folder of the user's",
         [&] {
             return mkdir("/tmp/elsewhere", 0700) == 0 &&
                    symlink("/tmp/elsewhere", shared.c_str()) == 0;
         },
         false},
        {"a plain file", [&] { return close(creat(shared.c_str(), 0600)) == 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string said = InPrivateFolders([&]() -> std::string {
            if (!c.plant()) {
                return "setup: cannot plant the folder";
            }
            std::string paths;
            for (const std::string& path : InstanceLockPaths("Vistral_test")) {
                paths += path + "\n";
            }
            return paths;
        });
        if (said.rfind("setup:", 0) == 0) {
            GTEST_SKIP() << said << " (needs root and mount namespaces)";
        }
        const bool inShared = said.find(shared + "/Vistral_test.lock\n") != std::string::npos;
        const bool inHome = said.find(home + "/Vistral_test.lock\n") != std::string::npos;
        EXPECT_EQ(inShared, c.used) << said;
        EXPECT_EQ(inHome, !c.used) << said;
    }
}

// A first start goes on; a second, while the first holds the lock, ends quietly
// with 0; a start that can make no lock at all ends with 1 and says why.
TEST(RefusedStart, EndsASecondStartQuietlyAndOneWithNoLockWithAReason) {
    const std::string said = InPrivateFolders([] {
        std::ostringstream err;
        const std::optional<int> first = RefusedStart("Vistral_test", err);
        const std::optional<int> second = RefusedStart("Vistral_test", err);
        return std::string(first ? "end " + std::to_string(*first) : "go") + "|" +
               (second ? "end " + std::to_string(*second) : "go") + "|" + err.str();
    });
    if (said.rfind("setup:", 0) == 0) {
        GTEST_SKIP() << said << " (needs root and mount namespaces)";
    }
    EXPECT_EQ(said, "go|end 0|");

    const std::string readOnly = InPrivateFolders(
        [] {
            std::ostringstream err;
            const InstanceCheck check = CheckFirstInstance("Vistral_test");
            const std::optional<int> status = RefusedStart("Vistral_test", err);
            return std::to_string(static_cast<int>(check.kind)) + "|" +
                   (status ? std::to_string(*status) : "go") + "|" + err.str();
        },
        true);
    ASSERT_EQ(readOnly.rfind("setup:", 0), std::string::npos) << readOnly;
    const std::string lock = "/tmp/vistral-" + std::to_string(getuid()) + "/Vistral_test.lock";
    EXPECT_EQ(
        readOnly.rfind(
            std::to_string(static_cast<int>(InstanceCheck::Kind::NoLock)) + "|1|vistral: ", 0),
        0u)
        << readOnly;
    EXPECT_NE(readOnly.find(lock + ": Read-only file system"), std::string::npos) << readOnly;
    EXPECT_EQ(readOnly.back(), '\n');
}

}  // namespace
}  // namespace vistral::app
