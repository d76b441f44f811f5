// The listener's handling of one datagram, by reply kind and by sender: what
// it delivers, what it stores, what it answers. Rows are stored at once (no
// echo), so every effect of a datagram is visible when Handle returns.

#include "query/Listener.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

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
}

}  // namespace
}  // namespace vistral
