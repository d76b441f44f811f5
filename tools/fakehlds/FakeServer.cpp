/*
 * Plays one game server in memory: it takes a request's bytes and returns the datagrams to send,
 * leaving the sending to the caller. Handle classifies and counts the request, then answers by
 * personality, mostly from replies built ahead in the constructor. Long replies pass through
 * Datagrams, which cuts and orders them afresh for each request. Console commands from either
 * entry, GoldSrcConsole or ConsoleCommand, meet in RunCommand, which changes config_ and rebuilds
 * the replies that depend on it.
 */
#include "FakeServer.h"

#include <algorithm>
#include <stdexcept>

#include "Bytes.h"
#include "Replies.h"

namespace fakehlds {
namespace {

constexpr std::size_t kEngineQuerySize = 25;
constexpr std::uint32_t kSplitIdMask = 0x7FFFFFFF;  // the top bit would mean compressed
// Console output per datagram: as a real server cuts it, or small for `split`.
constexpr std::size_t kConsoleChunk = 1200;
constexpr std::size_t kSplitConsoleChunk = 64;

std::string_view TrimStart(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// The next word of `text`, a quoted one without its quotes; `text` moves past it.
std::string_view TakeWord(std::string_view& text) {
    text = TrimStart(text);
    if (text.starts_with('"')) {
        // For `"my pass" status` the closing quote is at 8, so the word is the 7 characters from 1
        // and 9 are dropped, leaving ` status`. An unclosed quote runs to the end of the text.
        const std::size_t close = text.find('"', 1);
        const std::size_t end = close == std::string_view::npos ? text.size() : close;
        const std::string_view word = text.substr(1, end - 1);
        text.remove_prefix(std::min(end + 1, text.size()));
        return word;
    }
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

}  // namespace

// Members are initialised in the order they are declared in the class, so config_ and challenge_
// must come before the replies built from them. Split ids, shuffles and the console challenge
// start from the port, which makes runs repeatable: port 27015 gives console challenge 214031785.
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
      shuffle_(config_.port),
      consoleChallenge_(static_cast<std::uint32_t>(config_.port) * 7919u + 100000u) {
    for (std::size_t i = 0; i < config_.players.size(); ++i) {
        config_.players[i].userId = static_cast<int>(i + 1);
    }
    // A trial cut, its parts thrown away: an empty result means the reply can't be split, and that
    // stops the server at construction instead of leaving a query unanswered later.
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
            if (answer.kind == RequestKind::RconChallenge ||
                answer.kind == RequestKind::RconCommand) {
                GoldSrcConsole(answer.kind, request, answer);
            } else {
                answer.datagrams = GoldSrcAnswer(answer.kind);
            }
            break;
        case Personality::Source:
            answer.datagrams = SourceAnswer(answer.kind, request);
            break;
        // The request is still counted, though nothing goes back.
        case Personality::Silent:
            break;
    }
    // Counts what is in the answer; output streamed later because of `endless` is not included.
    counters_.sent += answer.datagrams.size() + answer.falseDatagrams.size();
    return answer;
}

void FakeServer::GoldSrcConsole(RequestKind kind, std::string_view request, Answer& answer) {
    const bool lies = !config_.replyFromIp.empty();
    if (kind == RequestKind::RconChallenge) {
        if (lies) {
            answer.falseDatagrams.push_back(std::string(kSinglePrefix) + "challenge rcon 1\n");
        }
        // With wrong_challenge every command names a challenge this server refuses.
        answer.datagrams.push_back(std::string(kSinglePrefix) + "challenge rcon " +
                                   std::to_string(consoleChallenge_) + "\n");
        return;
    }
    // Comes before the command is parsed, so a silent console neither answers nor runs it.
    if (config_.faults.silent) {
        return;
    }
    if (lies) {
        answer.falseDatagrams.push_back(GoldSrcOutput("Bad rcon_password.\n"));
    }
    // The request must be at least this long, or substr throws. From `214031785 "my pass" status`
    // the two TakeWord calls take the challenge and `my pass`, and `status` is left as the
    // command.
    std::string_view rest = request.substr(kSinglePrefix.size() + 5);  // after "rcon "
    const std::string_view challenge = TakeWord(rest);
    const std::string_view password = TakeWord(rest);
    const std::string_view command = TrimStart(rest);
    std::string output;
    if (config_.faults.wrongChallenge || challenge != std::to_string(consoleChallenge_)) {
        output = "Bad challenge.\n";
    } else if (!PasswordRight(password)) {
        output = "Bad rcon_password.\n";
    } else {
        output = RunCommand(command);
        if (config_.faults.challengeOnce) {
            // An odd factor and an odd addend flip the lowest bit, so the next challenge can't
            // equal the one just used. A refused command doesn't get here and leaves the challenge
            // valid.
            consoleChallenge_ = consoleChallenge_ * 1103515245u + 12345u;
        }
        answer.endless = config_.faults.endless;
    }
    const std::size_t chunk = config_.faults.split ? kSplitConsoleChunk : kConsoleChunk;
    std::string_view text = output;
    // The body runs at least once, so a command with no output, such as a successful changelevel,
    // still gets one datagram. With `split`, 150 bytes go out as 64, 64 and 22.
    do {
        answer.datagrams.push_back(GoldSrcOutput(text.substr(0, chunk)));
        text.remove_prefix(std::min(chunk, text.size()));
    } while (!text.empty());
}

bool FakeServer::PasswordRight(std::string_view password) const {
    return !config_.rconPassword.empty() && password == config_.rconPassword;
}

bool FakeServer::ConsoleLogin(std::string_view password) {
    ++counters_.received;
    ++counters_.byKind[static_cast<std::size_t>(RequestKind::RconLogin)];
    return PasswordRight(password);
}

// Checks no password itself; the caller must have had a true from ConsoleLogin first.
std::string FakeServer::ConsoleCommand(std::string_view command) {
    ++counters_.received;
    ++counters_.byKind[static_cast<std::size_t>(RequestKind::RconCommand)];
    return RunCommand(command);
}

std::string FakeServer::RunCommand(std::string_view command) {
    bool changed = false;
    std::string output = console_.Execute(config_, command, changed);
    if (changed) {
        BuildReplies();
    }
    return output;
}

// rules_ is left out because no console command changes the rules.
void FakeServer::BuildReplies() {
    infoString_ = InfoStringReply(config_);
    info_ = config_.personality == Personality::Source ? SourceInfoReply(config_)
                                                       : GoldSrcInfoReply(config_);
    players_ = PlayersReply(config_);
}

std::string GoldSrcOutput(std::string_view text) {
    // The zero byte is added as a counted string, since a "\0" literal would append nothing.
    return std::string(kSinglePrefix) + "l" + std::string(text) + std::string(1, '\0');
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
            // Everything after the fixed query is compared, so extra or lacking bytes count as
            // wrong. A wrong challenge matters only with infoChallenge on; otherwise info_ goes
            // out regardless.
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
    // Each call takes a new id, so parts of two replies can be told apart. The mask wraps the id
    // to 0 after 0x7FFFFFFF.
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
                // The limit ends the loop when no shuffle can differ from the cut, as with
                // identical parts.
                for (int tries = 0; parts == cut && tries < 100; ++tries) {
                    std::shuffle(parts.begin(), parts.end(), shuffle_);
                }
            }
            break;
    }
    return parts;
}

Challenge ChooseChallenge(const ServerConfig& config, std::mt19937& random) {
    // A configured challenge is used as given, even one of the two values the random draw avoids.
    if (config.challenge) {
        return *config.challenge;
    }
    // Clients ask with FF FF FF FF or 00 00 00 00 before they know a challenge.
    constexpr Challenge kAsking{'\xFF', '\xFF', '\xFF', '\xFF'};
    constexpr Challenge kZero{};
    // The distribution is over int because the standard doesn't allow char types here.
    std::uniform_int_distribution<int> byte(0, 255);
    // Starting from a refused value makes the loop draw at least once.
    Challenge challenge = kZero;
    while (challenge == kZero || challenge == kAsking) {
        for (char& c : challenge) {
            c = static_cast<char>(byte(random));
        }
    }
    return challenge;
}

}  // namespace fakehlds
