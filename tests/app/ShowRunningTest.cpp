// A second start asks the running instance, over its local socket, to show its
// window, passing on the desktop's activation token.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <atomic>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "app/ShowRunning.h"

namespace vistral::app {
namespace {

std::string TestName(const char* what) {
    return std::string("vistral-show-test-") + what + "-" + std::to_string(getpid());
}

// Runs `ask` on a thread of its own while this one runs the event loop, as the
// running instance does; gives what `ask` returned.
bool AskWhileRunning(const std::function<bool()>& ask) {
    std::atomic<bool> done = false;
    bool answer = false;
    std::thread asking([&] {
        answer = ask();
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 10'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    asking.join();
    QCoreApplication::processEvents();  // the request handled after the answer went out
    return answer;
}

// Sets or unsets an environment variable for the life of the value.
class EnvSetting {
  public:
    EnvSetting(const char* name, const std::optional<QByteArray>& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) {
            old_ = qgetenv(name);
        }
        Set(value);
    }
    ~EnvSetting() { Set(old_); }

  private:
    void Set(const std::optional<QByteArray>& value) {
        value ? qputenv(name_, *value) : qunsetenv(name_);
    }
    const char* name_;
    std::optional<QByteArray> old_;
};

using Tokens = ShowRequests::Tokens;

struct TokenCase {
    const char* name;
    std::optional<QByteArray> wayland;  // XDG_ACTIVATION_TOKEN
    std::optional<QByteArray> x11;      // DESKTOP_STARTUP_ID
    Tokens passed;
};

TEST(ShowRunning, ASecondStartReachesTheRunningOneWithItsTokens) {
    const TokenCase cases[] = {
        {"no token", std::nullopt, std::nullopt, {}},
        {"an activation token",
         QByteArray("kwin-123_abc"),
         std::nullopt,
         {{"XDG_ACTIVATION_TOKEN", "kwin-123_abc"}}},
        {"a startup id",
         std::nullopt,
         QByteArray("launcher-42_TIME1234"),
         {{"DESKTOP_STARTUP_ID", "launcher-42_TIME1234"}}},
        {"both",
         QByteArray("tok"),
         QByteArray("id_TIME5"),
         {{"XDG_ACTIVATION_TOKEN", "tok"}, {"DESKTOP_STARTUP_ID", "id_TIME5"}}},
        // A token that could carry a second line of its own is not passed on.
        {"a token with a line break", QByteArray("a\nDESKTOP_STARTUP_ID=forged"), std::nullopt, {}},
        {"a token with a blank",
         QByteArray("a b"),
         QByteArray("ok"),
         {{"DESKTOP_STARTUP_ID", "ok"}}},
    };
    const std::string name = TestName("tokens");
    int shown = 0;
    Tokens got;
    ShowRequests listener(name, [&](const Tokens& tokens) {
        ++shown;
        got = tokens;
    });
    ASSERT_FALSE(listener.Listening().empty());
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray request;
        {
            EnvSetting wayland("XDG_ACTIVATION_TOKEN", c.wayland);
            EnvSetting x11("DESKTOP_STARTUP_ID", c.x11);
            request = ActivationRequest();
        }
        shown = 0;
        got.clear();
        EXPECT_TRUE(AskWhileRunning([&] { return AskRunningToShow(name, request); }));
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(got, c.passed);
    }
}

TEST(ShowRunning, NoRunningInstanceIsNoAnswer) {
    const std::string name = TestName("none");
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(AskRunningToShow(name, ActivationRequest(), 1000));
    // No socket file at all: nothing to wait for (a generous bound).
    EXPECT_LT(clock.elapsed(), 5'000);
}

TEST(ShowRunning, TheSocketIsTheOwnersAloneAndAStaleOneIsReplaced) {
    const std::string name = TestName("owner");
    // A crashed run's socket file is where the new one listens.
    for (const std::string& path : ShowSocketPaths(name)) {
        std::ofstream(path) << "stale";
    }
    int shown = 0;
    ShowRequests listener(name, [&](const Tokens&) { ++shown; });
    ASSERT_EQ(listener.Listening(), ShowSocketPaths(name));
    for (const std::string& path : listener.Listening()) {
        struct stat info {};
        ASSERT_EQ(lstat(path.c_str(), &info), 0) << path;
        EXPECT_TRUE(S_ISSOCK(info.st_mode)) << path;
        EXPECT_EQ(info.st_uid, getuid()) << path;
        EXPECT_EQ(info.st_mode & 077, 0u) << path;
    }
    EXPECT_TRUE(AskWhileRunning([&] { return AskRunningToShow(name, ActivationRequest()); }));
    EXPECT_EQ(shown, 1);
}

TEST(ShowRunning, ARequestThatNeverEndsShowsNothing) {
    const std::string name = TestName("endless");
    int shown = 0;
    ShowRequests listener(name, [&](const Tokens&) { ++shown; });
    ASSERT_FALSE(listener.Listening().empty());
    const QString path = QString::fromStdString(listener.Listening().front());
    const bool answered = AskWhileRunning([&] {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(2000)) {
            return true;
        }
        // No empty line: not a whole request; then far too long a one.
        socket.write("XDG_ACTIVATION_TOKEN=x\n");
        socket.write(QByteArray(8192, 'y'));
        socket.waitForBytesWritten(2000);
        return socket.waitForReadyRead(3000) && !socket.readAll().isEmpty();
    });
    EXPECT_FALSE(answered);
    EXPECT_EQ(shown, 0);
}

TEST(ShowRunning, TokensAreSetOnlyWhileTheWindowIsActivated) {
    EnvSetting wayland("XDG_ACTIVATION_TOKEN", std::nullopt);
    EnvSetting x11("DESKTOP_STARTUP_ID", QByteArray("earlier"));
    QByteArray seenWayland, seenX11;
    WithActivationTokens({{"XDG_ACTIVATION_TOKEN", "new"}, {"DESKTOP_STARTUP_ID", "newer"}}, [&] {
        seenWayland = qgetenv("XDG_ACTIVATION_TOKEN");
        seenX11 = qgetenv("DESKTOP_STARTUP_ID");
    });
    EXPECT_EQ(seenWayland, "new");
    EXPECT_EQ(seenX11, "newer");
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    EXPECT_EQ(qgetenv("DESKTOP_STARTUP_ID"), "earlier");
}

}  // namespace
}  // namespace vistral::app
