// The listener's handling of one datagram, by reply kind and by sender: what
// it delivers, what it stores, what it answers. Rows are stored at once (no
// echo), so every effect of a datagram is visible when Handle returns.

#include "query/Listener.h"

#include <arpa/inet.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <stdexcept>
#include <thread>

#include "CpuTime.h"
#include "ReplyBuilder.h"

namespace vistral {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::ReplyBuilder;
using test::SourceInfoReply;

Endpoint At(std::uint32_t host, std::uint16_t port = 27015) {
    return Endpoint{htonl(host), port};
}
// Nothing listens on these: what the listener sends is counted, not answered.
const Endpoint kServer = At(0x7F2E0002);  // 127.46.0.2:27015
const Endpoint kOtherPort = At(0x7F2E0002, 27016);
const Endpoint kOtherHost = At(0x7F2E0003);

class RecordingSink : public DetailsSink {
  public:
    void PlayersReceived(std::string datagram, Completeness completeness) override {
        if (throwOnPlayers) {
            throw std::runtime_error("players");
        }
        players.push_back(std::move(datagram));
        playersCompleteness.push_back(completeness);
    }
    void RulesReceived(std::string rulesText, Completeness completeness) override {
        rules.push_back(std::move(rulesText));
        rulesCompleteness.push_back(completeness);
    }
    bool throwOnPlayers = false;
    std::vector<std::string> players;
    std::vector<std::string> rules;
    std::vector<Completeness> playersCompleteness;
    std::vector<Completeness> rulesCompleteness;
};

struct Rig {
    UdpClient udp;
    QueryClock clock;
    StringList found;
    RowPinger rows{found, nullptr, clock};
    DetailsTarget details;
    RecordingSink sink;
    Listener listener{udp, rows, clock, details, &sink};

    void Handle(const std::string& bytes, const Endpoint& from) {
        listener.Handle(ReceivedDatagram{bytes, from});
    }
    std::vector<std::string> Addresses() const {
        std::vector<std::string> out;
        for (const std::string& row : found.Snapshot()) {
            out.emplace_back(RowKey(row));
        }
        return out;
    }
};

const std::string kPlayers =
    ReplyBuilder('D').Byte(1).Byte(0).Text("alpha").Raw("\0\0\0\0\0\0\0\0"s).Bytes();
const std::string kRules =
    ReplyBuilder('E').Byte(1).Byte(0).Text("mp_timelimit").Text("20").Bytes();
const std::string kChallenge = ReplyBuilder('A').Raw("\x12\x34\x00\x78"s).Bytes();

TEST(Listener, DetailsRepliesAreTakenFromTheDetailsServerAlone) {
    struct Case {
        const char* what;
        const std::string& reply;
        Endpoint sender;
        std::size_t players, rules, sent;
    };
    const Case cases[] = {
        {"players, details server", kPlayers, kServer, 1, 0, 0},
        {"players, its other port", kPlayers, kOtherPort, 0, 0, 0},
        {"players, another host", kPlayers, kOtherHost, 0, 0, 0},
        {"rules, details server", kRules, kServer, 0, 1, 0},
        {"rules, its other port", kRules, kOtherPort, 0, 0, 0},
        {"rules, another host", kRules, kOtherHost, 0, 0, 0},
        {"challenge, details server", kChallenge, kServer, 0, 0, 2},
        {"challenge, its other port", kChallenge, kOtherPort, 0, 0, 0},
        {"challenge, another host", kChallenge, kOtherHost, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.details.Set(kServer);
        rig.Handle(c.reply, c.sender);
        EXPECT_EQ(rig.sink.players.size(), c.players);
        EXPECT_EQ(rig.sink.rules.size(), c.rules);
        EXPECT_EQ(rig.udp.SentCount(), c.sent);
        EXPECT_EQ(rig.found.Size(), 0u);
        // A reply in one datagram is always whole.
        EXPECT_EQ(rig.sink.playersCompleteness,
                  std::vector<Completeness>(c.players, Completeness::Whole));
        EXPECT_EQ(rig.sink.rulesCompleteness,
                  std::vector<Completeness>(c.rules, Completeness::Whole));
    }
}

TEST(Listener, AnswersOneChallengePerProbeOfARequestAndNoneOnceItIsOver) {
    Rig rig;
    rig.details.Set(kServer);
    for (int i = 0; i < 50; ++i) {
        rig.Handle(kChallenge, kServer);
    }
    EXPECT_EQ(rig.udp.SentCount(), 2u * DetailsTarget::kChallengesPerRequest);

    rig.details.Set(kServer);  // a new request draws as many again
    for (int i = 0; i < 50; ++i) {
        rig.Handle(kChallenge, kServer);
    }
    EXPECT_EQ(rig.udp.SentCount(), 4u * DetailsTarget::kChallengesPerRequest);

    // A request made longer ago than its life is over.
    rig.details.Set(kServer, DetailsTarget::Clock::now() - DetailsTarget::kRequestLife - 1s);
    rig.Handle(kChallenge, kServer);
    EXPECT_EQ(rig.udp.SentCount(), 4u * DetailsTarget::kChallengesPerRequest);
}

TEST(DetailsTarget, ChallengesOfARequestAreCountedAndEndWithItsLife) {
    DetailsTarget target;
    const auto t = DetailsTarget::Clock::time_point(1h);
    EXPECT_FALSE(target.TakeChallenge(kServer, t));  // no request yet
    target.Set(kServer, t);
    EXPECT_FALSE(target.TakeChallenge(kOtherPort, t));
    for (int i = 0; i < DetailsTarget::kChallengesPerRequest; ++i) {
        EXPECT_TRUE(target.TakeChallenge(kServer, t + 1s)) << i;
    }
    EXPECT_FALSE(target.TakeChallenge(kServer, t + 1s));
    target.Set(kServer, t + 10s);
    EXPECT_TRUE(target.TakeChallenge(kServer, t + 10s + DetailsTarget::kRequestLife - 1ms));
    EXPECT_FALSE(target.TakeChallenge(kServer, t + 10s + DetailsTarget::kRequestLife));
}

TEST(Listener, InformationRepliesAreTakenOnlyFromTargetsOfTheRunningOrPreviousPass) {
    const std::string reply = SourceInfoReply("Arena", "de_dust", 3, 16);
    struct Case {
        const char* what;
        std::vector<Endpoint> queried;  // in the pass before the reply's
        int passesSince;                // passes begun after those queries
        Endpoint sender;
        bool stored;
    };
    const Case cases[] = {
        {"never queried", {}, 0, kServer, false},
        {"queried", {kServer}, 0, kServer, true},
        {"queried in the previous pass", {kServer}, 1, kServer, true},
        {"queried two passes ago", {kServer}, 2, kServer, false},
        {"another port of a queried host", {kServer}, 0, kOtherPort, false},
        {"another host", {kServer}, 0, kOtherHost, false},
        {"any host at a broadcast's port", {At(INADDR_BROADCAST, 27015)}, 0, kOtherHost, true},
        {"a host at another port than the broadcast's",
         {At(INADDR_BROADCAST, 27016)},
         0,
         kOtherHost,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.clock.BeginPass();
        for (const Endpoint& target : c.queried) {
            rig.clock.InfoQuerySent(target);
        }
        for (int i = 0; i < c.passesSince; ++i) {
            rig.clock.BeginPass();
        }
        rig.Handle(reply, c.sender);
        EXPECT_EQ(rig.found.Size(), c.stored ? 1u : 0u);
    }
}

TEST(Listener, AnInfoStringReplyIsStoredUnderItsSenderWhateverAddressItNames) {
    Rig rig;
    rig.clock.InfoQuerySent(kServer);
    rig.clock.InfoQuerySent(kOtherHost);
    rig.Handle(SourceInfoReply("Good", "de_dust", 3, 16), kServer);
    const std::string spoof =
        ReplyBuilder('i').Text("\\address\\" + kServer.Text() + "\\hostname\\Spoofed").Bytes();
    rig.Handle(spoof, kOtherHost);
    EXPECT_EQ(rig.Addresses(), (std::vector<std::string>{kServer.Text(), kOtherHost.Text()}));
    for (const std::string& row : rig.found.Snapshot()) {
        EXPECT_EQ(RowField(row, Field::Name), RowKey(row) == kServer.Text() ? "Good" : "Spoofed");
    }
}

// The real loop: a datagram whose handling fails is dropped, and the next one
// is handled as usual.
TEST(Listener, AFailureHandlingOneDatagramDropsItAndTheLoopGoesOn) {
    Rig rig;
    rig.sink.throwOnPlayers = true;
    const int peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(peer, 0);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(peer, reinterpret_cast<const sockaddr*>(&self), sizeof self), 0);
    socklen_t size = sizeof self;
    getsockname(peer, reinterpret_cast<sockaddr*>(&self), &size);
    const Endpoint peerEnd{self.sin_addr.s_addr, ntohs(self.sin_port)};
    rig.details.Set(peerEnd);
    rig.clock.InfoQuerySent(peerEnd);
    rig.listener.Start();

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(rig.udp.LocalPort());
    const std::string info = SourceInfoReply("After", "de_dust", 3, 16);
    for (const std::string* datagram : {&kPlayers, &info}) {
        sendto(peer, datagram->data(), datagram->size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    }
    for (int i = 0; i < 500 && rig.found.Size() == 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    rig.listener.Stop();
    close(peer);
    EXPECT_EQ(rig.Addresses(), (std::vector<std::string>{peerEnd.Text()}));
    // Dropped, but not unseen: the failure is counted once.
    EXPECT_EQ(rig.listener.FailureCount(), 1u);
}

// A socket of the test's own on 127.0.0.1 that sends to the listener's.
class Peer {
  public:
    explicit Peer(const UdpClient& to) : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        to_.sin_family = AF_INET;
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to_.sin_port = htons(to.LocalPort());
    }
    ~Peer() { close(fd_); }
    bool Send(const std::string& datagram) const {
        return sendto(fd_, datagram.data(), datagram.size(), 0,
                      reinterpret_cast<const sockaddr*>(&to_),
                      sizeof to_) == static_cast<ssize_t>(datagram.size());
    }

  private:
    int fd_;
    sockaddr_in to_{};
};

// Bytes of the datagram waiting first in the socket's queue; 0 when it is empty.
int FirstQueued(const UdpClient& udp) {
    int bytes = -1;
    ioctl(udp.Descriptor(), FIONREAD, &bytes);
    return bytes;
}

// While handling is held up, the socket is still read: far more datagrams than
// its queue holds arrive, and none is lost.
TEST(Listener, TheSocketIsReadWhileHandlingIsHeldUp) {
    Rig rig;
    rig.udp.Send(At(INADDR_LOOPBACK, 9), "x");  // gives the socket its port
    const int small = 4096;                     // the system doubles it: room for a few datagrams
    ASSERT_EQ(setsockopt(rig.udp.Descriptor(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::mutex seenMutex;
    std::vector<std::string> seen;
    rig.listener.SetObserver([&](const ReceivedDatagram& datagram, ReplyKind) {
        released.wait_for(10s);
        const std::lock_guard lock(seenMutex);
        seen.push_back(datagram.bytes);
    });
    rig.listener.Start();

    // Sent a few at a time, each group once the one before has left the
    // socket's queue.
    constexpr int kSent = 400;
    constexpr int kGroup = 4;
    Peer peer(rig.udp);
    int drained = 0;
    for (int i = 0; i < kSent; i += kGroup) {
        for (int j = i; j < i + kGroup; ++j) {
            ASSERT_TRUE(peer.Send("\xFF\xFF\xFF\xFFnumber " + std::to_string(j)));
        }
        for (int wait = 0; wait < 200 && FirstQueued(rig.udp) != 0; ++wait) {
            std::this_thread::sleep_for(5ms);
        }
        if (FirstQueued(rig.udp) != 0) {
            break;  // the socket is not read
        }
        ++drained;
    }
    release.set_value();
    const auto handled = [&] {
        const std::lock_guard lock(seenMutex);
        return seen.size();
    };
    for (int i = 0; i < 500 && handled() < kSent; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    rig.listener.Stop();
    EXPECT_EQ(drained, kSent / kGroup) << "groups that left the socket's queue";
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kSent));
    for (int i = 0; i < kSent; ++i) {
        ASSERT_EQ(seen[i], "\xFF\xFF\xFF\xFFnumber " + std::to_string(i));
    }
    EXPECT_EQ(rig.udp.DroppedCount(), 0u);
    EXPECT_EQ(rig.listener.DroppedCount(), 0u);
}

// Without its socket the listener has nothing to read and must not spin over
// the closed socket: an idle second costs next to no CPU time.
TEST(Listener, WithoutItsSocketAnIdleSecondCostsNoCpuTime) {
    UdpClient first;
    first.Send(At(INADDR_LOOPBACK, 9), "x");
    UdpClient closed(first.LocalPort());  // the port is taken: the socket does not open
    ASSERT_FALSE(closed.IsOpen());
    QueryClock clock;
    StringList found;
    RowPinger rows{found, nullptr, clock};
    DetailsTarget details;
    Listener listener{closed, rows, clock, details, nullptr};

    const auto before = test::ProcessCpuTime();
    listener.Start();
    std::this_thread::sleep_for(1s);
    const auto used = test::ProcessCpuTime() - before;
    listener.Stop();
    // A loop over the closed socket takes a whole core, or what the system
    // leaves of one.
    EXPECT_LT(used, 50ms) << used.count() << " us";
}

// A socket on every loopback address at one port of the system's choice, that
// tells the address each datagram was sent to.
class EveryAddress {
  public:
    EveryAddress() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        const int on = 1;
        setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
        const int queueBytes = 16 << 20;
        if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &queueBytes, sizeof queueBytes) != 0) {
            setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &queueBytes, sizeof queueBytes);
        }
        sockaddr_in any{};
        any.sin_family = AF_INET;
        bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0;
        socklen_t size = sizeof any;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&any), &size);
        port_ = ntohs(any.sin_port);
    }
    ~EveryAddress() { close(fd_); }
    bool Bound() const { return bound_; }
    std::uint16_t Port() const { return port_; }
    // Each datagram queued now, with the address it was sent to.
    std::vector<std::pair<in_addr_t, std::string>> Drain() const {
        std::vector<std::pair<in_addr_t, std::string>> got;
        for (;;) {
            char bytes[64];
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
            iovec part{bytes, sizeof bytes};
            msghdr m{};
            m.msg_iov = &part;
            m.msg_iovlen = 1;
            m.msg_control = control;
            m.msg_controllen = sizeof control;
            const ssize_t size = recvmsg(fd_, &m, MSG_DONTWAIT);
            if (size < 0) {
                return got;
            }
            in_addr_t to = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info{};
                    std::memcpy(&info, CMSG_DATA(c), sizeof info);
                    to = info.ipi_addr.s_addr;
                }
            }
            got.emplace_back(to, std::string(bytes, static_cast<std::size_t>(size)));
        }
    }

  private:
    int fd_;
    bool bound_ = false;
    std::uint16_t port_ = 0;
};

// Challenges read together are answered together, each with its own server's
// challenge and to that server, however many the batch holds: one system call's
// worth, one more, and several calls' worth.
TEST(Listener, ChallengesReadTogetherAreEachAnsweredToTheirServer) {
    EveryAddress servers;
    ASSERT_TRUE(servers.Bound());
    const std::size_t chunk = UdpClient::kSendChunk;
    for (const std::size_t count : {std::size_t{1}, chunk - 1, chunk, chunk + 1, 2 * chunk + 3}) {
        SCOPED_TRACE(count);
        Rig rig;
        std::vector<ReceivedDatagram> challenges;
        std::map<in_addr_t, std::string> expected;
        for (std::size_t i = 0; i < count; ++i) {
            // 127.46.16.1 and on, 250 a third number.
            const Endpoint server =
                At(0x7F461000 + static_cast<std::uint32_t>((i / 250) << 8 | (1 + i % 250)),
                   servers.Port());
            rig.clock.InfoQuerySent(server);
            const ChallengeBytes challenge{static_cast<char>(i), static_cast<char>(i >> 8), '\x7F',
                                           '\x01'};
            challenges.push_back(ReceivedDatagram{
                ReplyBuilder('A').Raw(std::string(challenge.begin(), challenge.end())).Bytes(),
                server});
            expected[server.address] = EngineInfoQueryWithChallenge(challenge);
        }
        rig.listener.HandleBatch(challenges);
        EXPECT_EQ(rig.udp.SentCount(), count);
        const auto got = servers.Drain();
        ASSERT_EQ(got.size(), count);
        std::map<in_addr_t, std::string> answered;
        for (const auto& [to, bytes] : got) {
            EXPECT_TRUE(answered.emplace(to, bytes).second) << "answered twice";
        }
        EXPECT_EQ(answered, expected);
    }
}

// With nothing to read the reader waits on the socket with no time limit, and
// the handler on the queue: the stop wakes both at once.
TEST(Listener, AStopEndsTheWaitOnAQuietSocketAtOnce) {
    Rig rig;
    ASSERT_TRUE(rig.udp.IsOpen());
    rig.listener.Start();
    std::this_thread::sleep_for(50ms);  // both threads are waiting by now
    const auto start = std::chrono::steady_clock::now();
    rig.listener.Stop();
    // A reader that only looks at the stop between timed waits of 500 ms
    // took the rest of its wait, about 450 ms; a missed wake never ends.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_FALSE(rig.listener.Running());
}

}  // namespace
}  // namespace vistral
