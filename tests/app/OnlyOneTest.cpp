#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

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

}  // namespace
}  // namespace vistral::app
