// Sends in batches: every target gets its datagrams in order, across batches
// and across the system call's own limit. The tests in this file own the
// addresses 127.43.0.0/16 and 127.44.0.0/16.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <set>
#include <vector>

#include "EngineHarness.h"

namespace vistral::e2e {
namespace {

using namespace std::chrono_literals;

// A socket on `address` at a port of the system's choice, with room for a
// few thousand datagrams.
struct Receiver {
    explicit Receiver(const char* address) {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int queueBytes = 8 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &queueBytes, sizeof queueBytes);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, address, &local.sin_addr);
        bound = bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
        socklen_t size = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size);
        at = local;
    }
    ~Receiver() { close(fd); }
    std::vector<std::string> Drain() const {
        std::vector<std::string> got;
        std::array<char, 64> buffer{};
        ssize_t n = 0;
        while ((n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT)) >= 0) {
            got.emplace_back(buffer.data(), static_cast<std::size_t>(n));
        }
        return got;
    }
    int fd = -1;
    bool bound = false;
    sockaddr_in at{};
};

TEST(SendBatch, EachTargetGetsEveryDatagramInOrderAcrossSystemCalls) {
    const std::array<Receiver, 2> receivers{Receiver("127.43.9.1"), Receiver("127.43.9.2")};
    for (const Receiver& r : receivers) {
        ASSERT_TRUE(r.bound);
    }
    // 1,500 targets, three datagrams each: more than one system call takes.
    constexpr std::size_t kTargets = 1500;
    std::vector<sockaddr_in> targets;
    for (std::size_t i = 0; i < kTargets; ++i) {
        targets.push_back(receivers[i % receivers.size()].at);
    }
    const std::array<std::string_view, 3> datagrams{"first", "second!", "third"};
    UdpClient udp;
    EXPECT_EQ(udp.SendBatch(targets, datagrams), 3 * kTargets);
    EXPECT_EQ(udp.SentCount(), 3 * kTargets);
    for (const Receiver& r : receivers) {
        const auto got = r.Drain();
        ASSERT_EQ(got.size(), 3 * kTargets / receivers.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i], datagrams[i % 3]) << i;
        }
    }
    EXPECT_EQ(udp.SendBatch({}, datagrams), 0u);
}

// Datagrams each to its own target go out in order, across system calls; one
// the system refuses (a broadcast, not allowed on the socket) is passed over
// wherever it stands, first, last or at a call's edge, and the rest still go.
TEST(SendEach, EveryDatagramReachesItsTargetAndARefusedOneIsPassedOver) {
    const std::array<Receiver, 2> receivers{Receiver("127.43.9.3"), Receiver("127.43.9.4")};
    for (const Receiver& r : receivers) {
        ASSERT_TRUE(r.bound);
    }
    sockaddr_in refused = receivers[0].at;
    refused.sin_addr.s_addr = INADDR_BROADCAST;
    const std::size_t chunk = UdpClient::kSendChunk;
    const std::size_t count = 2 * chunk + 5;
    const std::set<std::size_t> refusedAt{0, chunk - 1, chunk, 2 * chunk, count - 1};
    std::vector<std::string> texts;
    std::vector<UdpClient::Outgoing> datagrams;
    std::array<std::vector<std::string>, 2> expected;
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        texts.push_back("datagram " + std::to_string(i));
        if (refusedAt.contains(i)) {
            datagrams.push_back({refused, texts.back()});
        } else {
            datagrams.push_back({receivers[i % 2].at, texts.back()});
            expected[i % 2].push_back(texts.back());
        }
    }
    UdpClient udp;
    EXPECT_EQ(udp.SendEach(datagrams), count - refusedAt.size());
    EXPECT_EQ(udp.SentCount(), count - refusedAt.size());
    EXPECT_EQ(receivers[0].Drain(), expected[0]);
    EXPECT_EQ(receivers[1].Drain(), expected[1]);
    EXPECT_EQ(udp.SendEach({}), 0u);
}

// A sweep of 400 targets goes out in several batches: each target gets both
// queries once, those at the batches' edges too, and no other address is asked.
TEST(EngineBatch, ASweepAcrossBatchesQueriesEveryTargetOnce) {
    FakeHlds fake(R"(
servers 127.44.0.1 200 silent
servers 127.44.1.1 5 silent
servers 127.44.2.1 200 silent
)");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    TestEngine engine;
    const ScanPassResult pass =
        engine.Pass({ScanMode::Sweep, {"127", "44", "0", "2", "1", "200"}, {}});
    EXPECT_TRUE(pass.completed);
    EXPECT_EQ(pass.sent, 2u * 400);
    EXPECT_EQ(engine.engine().Udp().SentCount(), 2u * 400);
    struct Case {
        const char* address;
        std::uint64_t queries;
    };
    const Case cases[] = {
        {"127.44.0.1:27015", 1},   {"127.44.0.128:27015", 1}, {"127.44.0.129:27015", 1},
        {"127.44.0.200:27015", 1}, {"127.44.2.56:27015", 1},  {"127.44.2.57:27015", 1},
        {"127.44.2.200:27015", 1}, {"127.44.1.1:27015", 0},  // odd third number
    };
    for (const Case& c : cases) {
        const auto counts = SettledCounts(fake, c.address);
        ASSERT_TRUE(counts) << c.address;
        EXPECT_EQ(counts->at("infostring"), c.queries) << c.address;
        EXPECT_EQ(counts->at("engine_info"), c.queries) << c.address;
        EXPECT_EQ(counts->at("received"), 2 * c.queries) << c.address;
    }
}

// Address texts that are not the plain dotted form are looked up one by one,
// as typed; one that does not resolve ends the sweep there.
TEST(EngineBatch, SweepAddressesThatAreNotPlainDottedTextsAreLookedUp) {
    std::vector<ScanTarget> targets;
    const auto collect = [&](const ScanTarget& t) {
        targets.push_back(t);
        return true;
    };
    EXPECT_TRUE(ForEachSweepTarget({"127", "044", "0", "2", "7", "8"}, collect));
    std::vector<std::string> texts;
    for (const ScanTarget& t : targets) {
        texts.push_back(t.to.Text());
    }
    // The system's look-up reads "127.044.0.7" as it always did (044 is octal).
    EXPECT_EQ(texts, (std::vector<std::string>{"127.36.0.7:27015", "127.36.0.8:27015",
                                               "127.36.2.7:27015", "127.36.2.8:27015"}));
    targets.clear();
    EXPECT_FALSE(ForEachSweepTarget({"no-such-host", "invalid", "0", "2", "1", "3"}, collect));
    EXPECT_TRUE(targets.empty());
}

}  // namespace
}  // namespace vistral::e2e
