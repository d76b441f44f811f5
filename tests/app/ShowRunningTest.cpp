// A second start asks the running instance, over its local socket, to show its
// window, passing on the desktop's activation token.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

void RunEvents(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

bool IsSocketFile(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A connection that the listener has yet to take; -1 (and errno) when none was
// made. Only system calls, so that a forked child may use it.
int ConnectTo(const sockaddr_un& address) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// This process's descriptor limit lowered, for the life of the value, to
// `spare` above the highest descriptor now open.
class DescriptorLimit {
  public:
    explicit DescriptorLimit(rlim_t spare) {
        getrlimit(RLIMIT_NOFILE, &before_);
        int highest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        }
        rlimit lowered = before_;
        lowered.rlim_cur = static_cast<rlim_t>(highest) + 1 + spare;
        set_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &before_); }
    bool Set() const { return set_; }

  private:
    rlimit before_{};
    bool set_ = false;
};

constexpr rlim_t kSpareDescriptors = 64;
// Far more than the limit lets this process hold.
constexpr int kFloodConnections = 1100;

// Another process of the same user opens kFloodConnections connections at each
// place and holds them; gives what ends it.
std::function<void()> FloodFromAnotherProcess(const std::vector<std::string>& places) {
    std::vector<sockaddr_un> addresses;
    for (const std::string& place : places) {
        addresses.push_back(AddressOf(place));
    }
    int report[2];
    int release[2];
    if (pipe2(report, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipes";
        return [] {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        close(release[1]);  // so that the parent's closing its end is the end of the pipe
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 2 * kFloodConnections + 64);
        setrlimit(RLIMIT_NOFILE, &limit);
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        int held = 0;  // each one stays open until the child ends
        for (const sockaddr_un& address : addresses) {
            for (int atThisPlace = 0; atThisPlace < kFloodConnections;) {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                if (now.tv_sec - start.tv_sec > 20) {
                    break;
                }
                if (ConnectTo(address) >= 0) {
                    ++atThisPlace;
                    ++held;
                } else if (errno == EAGAIN) {
                    usleep(1000);  // the queue is full until the listener takes some
                } else {
                    break;  // no one listens there any more
                }
            }
        }
        (void)!write(report[1], &held, sizeof held);
        char none = 0;
        (void)!read(release[0], &none, 1);  // the end of the pipe, once told
        _exit(0);
    }
    close(report[1]);
    close(release[0]);
    int held = -1;
    QElapsedTimer clock;
    clock.start();
    pollfd reported{report[0], POLLIN, 0};
    int outOfDescriptors = 0;  // times this process had none left
    while (poll(&reported, 1, 0) == 0 && clock.elapsed() < 30'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const int spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
        spare < 0 ? ++outOfDescriptors : close(spare);
    }
    (void)!read(report[0], &held, sizeof held);
    close(report[0]);
    EXPECT_EQ(held, kFloodConnections * static_cast<int>(places.size()));
    // The listener holds only a few of this process's descriptors.
    EXPECT_EQ(outOfDescriptors, 0);
    return [child, end = release[1]] {
        close(end);
        waitpid(child, nullptr, 0);
    };
}

// Connections wait at each place while this process has no descriptor left to
// take them with; gives what frees the descriptors.
std::function<void()> NoDescriptorLeft(const std::vector<std::string>& places) {
    std::vector<int> held;
    for (const std::string& place : places) {
        for (int i = 0; i < 3; ++i) {
            const int fd = ConnectTo(AddressOf(place));
            EXPECT_GE(fd, 0) << place;
            held.push_back(fd);
        }
    }
    for (int fd = open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
         fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) {
        held.push_back(fd);
    }
    EXPECT_EQ(errno, EMFILE);
    RunEvents(1000);  // the listener tries, and tries again
    return [held] {
        for (const int fd : held) {
            close(fd);
        }
    };
}

TEST(ShowRunning, ListeningOutlastsARunOutOfDescriptors) {
    struct Shortage {
        const char* name;
        std::function<std::function<void()>(const std::vector<std::string>& places)> bring;
    };
    const Shortage shortages[] = {
        {"another process floods it with connections", FloodFromAnotherProcess},
        {"this process has no descriptor left", NoDescriptorLeft},
    };
    for (const Shortage& shortage : shortages) {
        SCOPED_TRACE(shortage.name);
        const std::string name = TestName("shortage");
        int shown = 0;
        ShowRequests listener(name, [&](const Tokens&) { ++shown; });
        ASSERT_FALSE(listener.Listening().empty());
        {
            DescriptorLimit limit(kSpareDescriptors);
            ASSERT_TRUE(limit.Set());
            const std::function<void()> free = shortage.bring(listener.Listening());
            for (const std::string& place : listener.Listening()) {
                EXPECT_TRUE(IsSocketFile(place)) << place;
            }
            free();
            RunEvents(500);
            // Still under the limit: the request needs descriptors of its own.
            EXPECT_TRUE(
                AskWhileRunning([&] { return AskRunningToShow(name, ActivationRequest()); }));
        }
        EXPECT_EQ(shown, 1);
    }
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
