#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/Only_One.h"

namespace vistral::app {
namespace {

// Whether a fresh process would be the first instance of `name`.
bool FirstInAnotherProcess(const std::string& name) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(IsFirstInstance(name) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(IsFirstInstance, ASecondProcessIsRefusedWhileTheFirstRuns) {
    const std::string name = "Vistral_test\\" + std::to_string(getpid());
    EXPECT_TRUE(FirstInAnotherProcess(name));  // its lock went with it
    ASSERT_TRUE(IsFirstInstance(name));
    EXPECT_FALSE(FirstInAnotherProcess(name));
    EXPECT_NE(InstanceLockPath(name).find("Vistral_test_"), std::string::npos);
}

}  // namespace
}  // namespace vistral::app
