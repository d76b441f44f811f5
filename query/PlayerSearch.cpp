#include "query/PlayerSearch.h"

#include <algorithm>
#include <unordered_set>

#include "query/Packets.h"
#include "query/TextCodec.h"
#include "query/ThreadName.h"

namespace vistral {
namespace {

// The three players requests of a details request: GoldSrc answers the last
// at once, Source answers the first two with its challenge.
constexpr std::string_view kPlayersRequests[]{kPlayersProbe, kPlayersChallengeProbe, kPlayersQuery};

bool Holds(std::string_view name, const std::u32string& foldedNeedle) {
    return FoldCase(DecodeText(name)).find(foldedNeedle) != std::u32string::npos;
}

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// A name longer than kLongestPlayerName becomes its first characters and an
// ellipsis, read as the whole name is read. UTF-8 is cut between two
// characters and ends with U+2026. Windows-1251 ends with 0x85, its own
// ellipsis: its first bytes alone may be valid UTF-8 and show other letters,
// and a stray 0x85 keeps them from it; should the 0x85 end a character that
// the last bytes begin, those bytes go.
void CutName(Player& player) {
    std::string& name = player.name;
    if (name.size() <= kLongestPlayerName) {
        return;
    }
    player.nameCut = true;
    if (IsValidUtf8(name)) {
        constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
        std::size_t end = kLongestPlayerName - kEllipsis.size();
        while (end > 0 && IsContinuation(name[end])) {
            --end;
        }
        name.resize(end);
        name += kEllipsis;
        return;
    }
    name.resize(kLongestPlayerName - 1);
    name += '\x85';
    while (name.size() > 1 && IsValidUtf8(name)) {
        name.erase(name.size() - 2, 1);
    }
}

}  // namespace

char32_t FoldCase(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
        (c >= 0x0410 && c <= 0x042F)) {
        return c + 0x20;  // Latin, Latin-1 and the basic Cyrillic capitals
    }
    if (c >= 0x0400 && c <= 0x040F) {
        return c + 0x50;  // Ё, Є, І, Ї, Ў and the rest of that row
    }
    if (c == 0x0490) {
        return 0x0491;  // Ґ
    }
    return c;
}

std::u32string FoldCase(std::u32string text) {
    for (char32_t& c : text) {
        c = FoldCase(c);
    }
    return text;
}

bool NameMatches(std::string_view name, std::string_view needle) {
    return Holds(name, FoldCase(DecodeText(needle)));
}

PlayerSearch::PlayerSearch(std::vector<Endpoint> servers, std::string needle,
                           PlayerSearchSink& sink, PlayerSearchLimits limits)
    : needle_(FoldCase(DecodeText(needle))), sink_(sink), limits_(limits) {
    limits_.inFlight = std::max<std::size_t>(limits_.inFlight, 1);
    std::unordered_set<std::uint64_t> seen;
    for (const Endpoint& server : servers) {
        if (seen.insert(Key(server)).second) {
            servers_.push_back(server);
        }
    }
}

PlayerSearch::~PlayerSearch() {
    Stop();
}

bool PlayerSearch::Start() {
    if (!udp_.IsOpen()) {
        return false;
    }
    thread_ = std::jthread([this](const std::stop_token& stop) { Run(stop); });
    return true;
}

void PlayerSearch::Stop() {
    thread_.request_stop();
    stopWaiting_.Signal();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void PlayerSearch::Run(const std::stop_token& stop) {
    NameThisThread("vistral-search");
    while (!stop.stop_requested() && !told_) {
        try {
            const auto now = Clock::now();
            Launch(now);
            Expire(now);
            if (told_) {
                break;
            }
            WaitLimit wait = std::chrono::milliseconds(0);
            if (const auto deadline = NextDeadline(); deadline && *deadline > now) {
                wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
            }
            HandleBatch(udp_.Receive(wait, &stopWaiting_), Clock::now(), stop);
        } catch (...) {
            // One failed step loses what it held; the deadlines still end the search.
        }
    }
}

void PlayerSearch::Launch(Clock::time_point now) {
    launched_.clear();
    while (waiting_.size() < limits_.inFlight && next_ < servers_.size()) {
        const Endpoint& server = servers_[next_++];
        waiting_.emplace(Key(server),
                         Pending{server, now + limits_.perServer, kChallengesPerServer, nullptr});
        launched_.push_back(ToSockaddr(server));
    }
    mostWaiting_ = std::max(mostWaiting_, waiting_.size());
    // The requests of every server asked now, server by server, in one go.
    if (!launched_.empty()) {
        udp_.SendBatch(launched_, kPlayersRequests);
    }
}

void PlayerSearch::Answer(Endpoint server, std::string_view players) {
    // `server` is a copy: the entry it may have come from goes here.
    waiting_.erase(Key(server));
    ++answered_;
    std::vector<Player> matching;
    bool cutHere = false;
    // Once a player was left out, a reply is only counted.
    if (!cut_) {
        for (Player& player : DecodePlayers(players)) {
            if (!Holds(player.name, needle_)) {
                continue;
            }
            if (found_ == limits_.mostPlayers) {
                cut_ = cutHere = true;
                break;
            }
            ++found_;
            CutName(player);
            matching.push_back(std::move(player));
        }
    }
    sink_.ServerAnswered(server, std::move(matching));
    if (cutHere) {
        sink_.ResultsCut();
    }
}

void PlayerSearch::Handle(const ReceivedDatagram& datagram, Clock::time_point now) {
    HandleBatch(std::span(&datagram, 1), now);
}

void PlayerSearch::HandleBatch(std::span<const ReceivedDatagram> datagrams, Clock::time_point now,
                               const std::stop_token& stop) {
    for (const ReceivedDatagram& datagram : datagrams) {
        if (stop.stop_requested()) {
            return;
        }
        HandleOne(datagram, now);
    }
    SendChallengeAnswers();
}

void PlayerSearch::SendChallengeAnswers() {
    if (answers_.empty()) {
        return;
    }
    std::vector<UdpClient::Outgoing> outgoing;
    outgoing.reserve(answers_.size());
    for (const auto& [to, request] : answers_) {
        outgoing.push_back({to, request});
    }
    udp_.SendEach(outgoing);
    answers_.clear();
}

void PlayerSearch::HandleOne(const ReceivedDatagram& datagram, Clock::time_point now) {
    // Only a server being asked is heard, and only until it has answered.
    const auto it = waiting_.find(Key(datagram.sender));
    if (it == waiting_.end() || now >= it->second.deadline) {
        return;
    }
    Pending& waiting = it->second;
    switch (ClassifyReply(datagram.bytes)) {
        case ReplyKind::Challenge:
            if (const auto challenge = ChallengeOf(datagram.bytes);
                challenge && waiting.challengesLeft > 0) {
                --waiting.challengesLeft;
                answers_.emplace_back(ToSockaddr(waiting.server),
                                      PlayersRequestWithChallenge(*challenge));
            }
            break;
        case ReplyKind::Players:
            Answer(waiting.server, datagram.bytes);
            break;
        case ReplyKind::SplitPart: {
            if (!waiting.split) {
                waiting.split = std::make_unique<SplitAssembler>();
            }
            auto reply = waiting.split->Add(datagram.bytes, waiting.server, waiting.server, now);
            if (reply && ClassifyReply(reply->bytes) == ReplyKind::Players) {
                Answer(waiting.server, reply->bytes);
            }
            break;
        }
        default:
            break;
    }
}

void PlayerSearch::Expire(Clock::time_point now) {
    std::vector<Endpoint> ended;
    std::vector<std::pair<Endpoint, std::string>> partial;
    for (auto& [key, waiting] : waiting_) {
        if (waiting.split) {
            for (auto& reply : waiting.split->Expire(waiting.server, now)) {
                if (ClassifyReply(reply.bytes) == ReplyKind::Players) {
                    partial.emplace_back(waiting.server, std::move(reply.bytes));
                }
            }
        }
        if (now >= waiting.deadline) {
            ended.push_back(waiting.server);
        }
    }
    for (const auto& [server, players] : partial) {
        if (waiting_.contains(Key(server))) {
            Answer(server, players);
        }
    }
    for (const Endpoint& server : ended) {
        waiting_.erase(Key(server));
    }
    if (Done() && !told_) {
        told_ = true;
        sink_.SearchFinished(answered_, servers_.size());
    }
}

std::optional<PlayerSearch::Clock::time_point> PlayerSearch::NextDeadline() const {
    std::optional<Clock::time_point> next;
    const auto sooner = [&next](Clock::time_point t) {
        if (!next || t < *next) {
            next = t;
        }
    };
    const auto now = Clock::now();
    for (const auto& [key, waiting] : waiting_) {
        sooner(waiting.deadline);
        if (waiting.split) {
            if (const auto left = waiting.split->TimeLeft(now)) {
                sooner(now + *left);
            }
        }
    }
    return next;
}

}  // namespace vistral
