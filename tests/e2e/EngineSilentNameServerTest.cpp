// A name server that never answers, as at a LAN party without internet, with a
// host name in the watch list beside servers that answer. The test runs itself
// again in a mount namespace of its own whose /etc/resolv.conf names a socket of
// the test that takes every query and answers none, so the system's resolver
// waits out its whole time (20 s here) on that name. The tests in this file own
// 127.53.0.0/16.

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "EngineHarness.h"
#include "query/NameCache.h"
#include "scan/ServerGrid.h"

namespace vistral::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNameServer = "127.53.0.53";
constexpr const char* kResolvConf = "nameserver 127.53.0.53\noptions timeout:20 attempts:1\n";
constexpr const char* kUnderSilentNameServer = "VISTRAL_SILENT_NAME_SERVER";

constexpr std::string_view kServers = R"(
server 127.53.1.1 source
name Alpha
map cs_italy

server 127.53.1.2 source
name Beta
map de_inferno
)";

// The watched name first: a pass that waited for it would query nobody in time.
const std::vector<std::string> kWatchList{"watched.lan:27015", "127.53.1.1:27015",
                                          "127.53.1.2:27015"};

// Runs the current test again with the silent name server in /etc/resolv.conf.
::testing::AssertionResult RunUnderSilentNameServer() {
    std::string pattern = std::filesystem::temp_directory_path() / "engine-dns-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return ::testing::AssertionFailure() << "no temporary directory";
    }
    const std::filesystem::path conf = std::filesystem::path(pattern) / "resolv.conf";
    std::ofstream(conf) << kResolvConf;
    auto result =
        RunThisTestUnder({"unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                          R"(mount --bind "$0" /etc/resolv.conf && exec "$@")", conf.string()},
                         {std::string(kUnderSilentNameServer) + "=1"});
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}

// Port 53 of kNameServer: takes queries, answers none.
class SilentNameServer {
  public:
    SilentNameServer() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(53);
        inet_pton(AF_INET, kNameServer, &at.sin_addr);
        bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
    }
    ~SilentNameServer() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    bool bound() const { return bound_; }
    // True when a query comes within 5 s; it is read and left unanswered.
    bool QueryArrives() {
        pollfd wait{fd_, POLLIN, 0};
        char query[512];
        return poll(&wait, 1, 5000) == 1 && recv(fd_, query, sizeof query, 0) > 0;
    }

  private:
    int fd_;
    bool bound_ = false;
};

// Runs `work`; false when it takes longer than 5 s, as waiting on the name
// server would make it (20 s).
template <typename Work>
bool ReturnsSoon(Work work) {
    auto done = std::async(std::launch::async, std::move(work));
    return done.wait_for(5s) == std::future_status::ready;
}

TEST(EngineSilentNameServer, TheMonitorPassAndGridShowTheOtherServersAtOnce) {
    if (std::getenv(kUnderSilentNameServer) == nullptr) {
        EXPECT_TRUE(RunUnderSilentNameServer());
        return;
    }
    SilentNameServer dns;
    ASSERT_TRUE(dns.bound()) << "cannot bind " << kNameServer << ":53";
    FakeHlds fake(kServers);
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    TestEngine engine;
    engine.Start();

    ScanPassResult pass;
    ASSERT_TRUE(ReturnsSoon([&] {
        pass = engine.Pass({ScanMode::Monitor, {}, kWatchList});
    })) << "the pass waited for the name server";
    ASSERT_TRUE(dns.QueryArrives()) << "the resolver never asked the silent name server";
    EXPECT_TRUE(pass.completed);
    EXPECT_EQ(pass.sent, 2u * 2) << "the two servers; the name is passed over";
    ASSERT_TRUE(engine.Settle(2, 2)) << engine.found().Size() << " rows";

    const std::vector<std::string> shown = engine.found().TakeSorted();
    const GridHeaders headers{"Address", "Game", "Name", "Map", "Players", "Ping"};
    std::vector<GridRow> grid;
    ASSERT_TRUE(ReturnsSoon([&] { grid = MonitorGrid(kWatchList, shown, headers); }))
        << "the refresh waited for the name server";
    ASSERT_EQ(grid.size(), 4u);
    GridRow timeOut{};
    timeOut[0] = "watched.lan:27015";
    timeOut[5] = kTimeOut;
    EXPECT_EQ(grid[1], timeOut) << "a name not known yet shows as one that does not resolve";
    EXPECT_EQ(grid[2][0], "127.53.1.1:27015");
    EXPECT_EQ(grid[2][2], "Alpha");
    EXPECT_EQ(grid[3][2], "Beta");
    EXPECT_EQ(grid[3][3], "de_inferno");
    // Still being looked up: the next pass is not held either.
    ASSERT_TRUE(ReturnsSoon([&] { pass = engine.Pass({ScanMode::Monitor, {}, kWatchList}); }));
    EXPECT_EQ(pass.sent, 2u * 2);
}

}  // namespace
}  // namespace vistral::e2e
