#include "FakeServer.h"

#include <algorithm>
#include <stdexcept>

#include "Replies.h"

namespace fakehlds {
namespace {

constexpr std::size_t kEngineQuerySize = 25;
constexpr std::uint32_t kSplitIdMask = 0x7FFFFFFF;  // the top bit would mean compressed

}  // namespace

FakeServer::FakeServer(ServerConfig config, Challenge challenge)
    : config_(std::move(config)),
      challenge_(challenge),
      infoString_(InfoStringReply(config_)),
      info_(config_.personality == Personality::Source ? SourceInfoReply(config_)
                                                       : GoldSrcInfoReply(config_)),
      challengeReply_(ChallengeReply(challenge_)),
      players_(PlayersReply(config_)),
      rules_(RulesReply(config_)),
      nextSplitId_(config_.port),
      shuffle_(config_.port) {
    for (const std::string* reply : {&players_, &rules_}) {
        if (SplitReply(*reply, config_.split, 0, config_.compress, config_.splitSize).empty()) {
            throw std::runtime_error(config_.Address() + ": the " +
                                     (reply == &rules_ ? "rules" : "players") +
                                     " reply is too long (" + std::to_string(reply->size()) +
                                     " bytes) for its split form");
        }
    }
}

Answer FakeServer::Handle(std::string_view request) {
    Answer answer;
    answer.kind = ClassifyRequest(request, challenge_);
    ++counters_.received;
    ++counters_.byKind[static_cast<std::size_t>(answer.kind)];
    switch (config_.personality) {
        case Personality::GoldSrc:
            answer.datagrams = GoldSrcAnswer(answer.kind);
            break;
        case Personality::Source:
            answer.datagrams = SourceAnswer(answer.kind, request);
            break;
        case Personality::Silent:
            break;
    }
    counters_.sent += answer.datagrams.size();
    return answer;
}

std::vector<std::string> FakeServer::GoldSrcAnswer(RequestKind kind) {
    switch (kind) {
        case RequestKind::InfoString:
            return {infoString_};
        case RequestKind::EngineInfo:
        case RequestKind::EngineInfoWithChallenge:
        case RequestKind::Details:
            return {info_};
        case RequestKind::Players:
            return Datagrams(players_);
        case RequestKind::Rules:
            return Datagrams(rules_);
        default:
            return {};
    }
}

std::vector<std::string> FakeServer::SourceAnswer(RequestKind kind, std::string_view request) {
    switch (kind) {
        case RequestKind::EngineInfo:
            return {config_.infoChallenge ? challengeReply_ : info_};
        case RequestKind::EngineInfoWithChallenge: {
            const bool right = request.substr(kEngineQuerySize) ==
                               std::string_view(challenge_.data(), challenge_.size());
            return {!config_.infoChallenge || right ? info_ : challengeReply_};
        }
        case RequestKind::PlayersProbe:
        case RequestKind::PlayersChallengeProbe:
        case RequestKind::RulesChallengeProbe:
            return {challengeReply_};
        case RequestKind::PlayersWithChallenge:
            return Datagrams(players_);
        case RequestKind::RulesWithChallenge:
            return Datagrams(rules_);
        default:
            return {};
    }
}

std::vector<std::string> FakeServer::Datagrams(const std::string& reply) {
    const std::uint32_t id = nextSplitId_++ & kSplitIdMask;
    std::vector<std::string> parts =
        SplitReply(reply, config_.split, id, config_.compress, config_.splitSize);
    switch (config_.partOrder) {
        case PartOrder::InOrder:
            break;
        case PartOrder::Reversed:
            std::reverse(parts.begin(), parts.end());
            break;
        case PartOrder::Shuffled:
            // Never the order they were cut in, so a test sees a shuffle each time.
            if (parts.size() > 1) {
                const std::vector<std::string> cut = parts;
                for (int tries = 0; parts == cut && tries < 100; ++tries) {
                    std::shuffle(parts.begin(), parts.end(), shuffle_);
                }
            }
            break;
    }
    return parts;
}

Challenge ChooseChallenge(const ServerConfig& config, std::mt19937& random) {
    if (config.challenge) {
        return *config.challenge;
    }
    // Clients ask with FF FF FF FF or 00 00 00 00 before they know a challenge.
    constexpr Challenge kAsking{'\xFF', '\xFF', '\xFF', '\xFF'};
    constexpr Challenge kZero{};
    std::uniform_int_distribution<int> byte(0, 255);
    Challenge challenge = kZero;
    while (challenge == kZero || challenge == kAsking) {
        for (char& c : challenge) {
            c = static_cast<char>(byte(random));
        }
    }
    return challenge;
}

}  // namespace fakehlds
