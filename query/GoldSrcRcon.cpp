/*
 * Runs console commands on a game server over UDP. Open stores the password and fetches a
 * challenge, Run sends a command with both through Exchange and gathers the answer, and Close
 * forgets everything. The challenge is kept between commands, and an empty one makes Run ask for
 * another. The socket is created on demand, so dropping it is how unwanted traffic is left behind.
 * Waits are cut into short slices so that a cancel is noticed between them.
 */
#include "query/GoldSrcRcon.h"

#include <algorithm>

namespace vistral {
namespace {

// The challenge request is sent again once, halfway through the wait: a lost
// datagram should not cost the whole session.
constexpr int kChallengeSends = 2;
// However the wakeup behaves, a cancel is seen this soon.
constexpr std::chrono::milliseconds kLongestWait{100};
// Rounds of reading what is queued before a command; each takes up to 64.
constexpr int kDrainRounds = 16;

std::string Millis(std::chrono::milliseconds wait) {
    return std::to_string(wait.count()) + " ms";
}

// A password goes between quotes: a quote or a control character in it
// would end it early or start another command.
bool QuotablePassword(std::string_view password) {
    return password.size() <= kMaxRconText &&
           std::none_of(password.begin(), password.end(), [](char c) {
               // As a signed char, bytes from 0x80 up would be negative and pass for control
               // characters, refusing passwords with non-ASCII letters.
               const auto byte = static_cast<unsigned char>(c);
               return c == '"' || byte < 0x20 || byte == 0x7F;
           });
}

}  // namespace

GoldSrcRcon::GoldSrcRcon(const Endpoint& server, RconLimits limits, RconFailureLimit& failures)
    : RconSession(server, limits, failures) {}

UdpClient& GoldSrcRcon::Socket() {
    if (!udp_) {
        udp_ = std::make_unique<UdpClient>();
    }
    return *udp_;
}

// Makes a single read of at most kLongestWait, so an empty result does not mean `wait` has passed;
// callers loop against their own deadline.
std::vector<std::string> GoldSrcRcon::FromServer(std::chrono::milliseconds wait) {
    std::vector<std::string> datagrams;
    for (ReceivedDatagram& d : Socket().Receive(std::min(wait, kLongestWait), &WakeupSignal())) {
        if (d.sender == Server()) {
            datagrams.push_back(std::move(d.bytes));
        } else {
            ++ignored_;
        }
    }
    return datagrams;
}

void GoldSrcRcon::Drain() {
    // Stops at the first empty read. The round limit, 16 times 64 or 1024 datagrams, keeps a
    // steady stream from holding the caller here.
    for (int round = 0; round < kDrainRounds; ++round) {
        if (Socket().Receive(std::chrono::milliseconds(0)).empty()) {
            return;
        }
    }
}

RconResult GoldSrcRcon::Open(std::string password) {
    if (Cancelled()) {
        return CancelledResult();
    }
    if (!QuotablePassword(password)) {
        return Failure(RconError::BadInput,
                       "the password holds a quote or a control character, or is too long");
    }
    // Stored before the challenge is asked for, so when the server does not answer, the session
    // stays open and a later Run can ask again.
    password_ = std::move(password);
    open_ = true;
    if (!Socket().IsOpen()) {
        return Failure(RconError::ConnectFailed, Socket().OpenError());
    }
    return AskChallenge();
}

RconResult GoldSrcRcon::AskChallenge() {
    // Cleared first so that a failed attempt leaves no old challenge for Run to use. The drain
    // then removes late answers to an earlier request, which would otherwise be taken for the new
    // one.
    challenge_.clear();
    Drain();
    const auto start = Clock::now();
    const auto deadline = start + Limits().auth;
    int sent = 0;
    while (!Cancelled() && Clock::now() < deadline) {
        // With a limit of 3000 ms the first request goes out at once and the second at 1500 ms.
        // After that `resend` equals the deadline, so the rest of the time is spent listening.
        if (sent < kChallengeSends &&
            Clock::now() >= start + sent * Limits().auth / kChallengeSends) {
            Socket().Send(Server(), kGoldSrcRconChallengeRequest);
            ++sent;
        }
        const auto resend = start + sent * Limits().auth / kChallengeSends;
        for (const std::string& datagram : FromServer(Left(std::min(deadline, resend)))) {
            if (auto challenge = ParseGoldSrcRconChallenge(datagram)) {
                challenge_ = std::move(*challenge);
                return {};
            }
        }
    }
    if (Cancelled()) {
        return CancelledResult();
    }
    return Failure(RconError::ChallengeRefused,
                   Server().Text() + " gave no console challenge within " + Millis(Limits().auth));
}

RconResult GoldSrcRcon::Run(std::string_view command) {
    // Both refusals come before any traffic, so a refused command sends nothing.
    if (auto refused = CheckCommand(command, open_)) {
        return *refused;
    }
    if (auto held = HeldBack()) {
        return *held;
    }
    if (challenge_.empty()) {
        if (RconResult asked = AskChallenge(); !asked.ok()) {
            return asked;
        }
    }
    GoldSrcRconVerdict verdict = GoldSrcRconVerdict::Output;
    RconResult result = Exchange(command, verdict);
    if (verdict == GoldSrcRconVerdict::BadChallenge) {
        // A server renews its challenges: ask once more, then give up.
        if (RconResult asked = AskChallenge(); !asked.ok()) {
            return asked;
        }
        result = Exchange(command, verdict);
        if (verdict == GoldSrcRconVerdict::BadChallenge) {
            // Emptied so that the next Run starts with a new request instead of the refused
            // challenge.
            challenge_.clear();
            return Failure(RconError::ChallengeRefused,
                           Server().Text() + " refused a fresh console challenge");
        }
    }
    if (verdict == GoldSrcRconVerdict::BadPassword) {
        return WrongPassword();
    }
    return result;
}

RconResult GoldSrcRcon::Exchange(std::string_view command, GoldSrcRconVerdict& verdict) {
    // Run passes the same variable again for its second try, still holding BadChallenge. Without
    // this reset, a second try that got no answer would be reported as another refusal.
    verdict = GoldSrcRconVerdict::Output;
    // Late output of an earlier command would otherwise be read as the start of this answer.
    Drain();
    Socket().Send(Server(), GoldSrcRconCommand(challenge_, password_, command));
    const auto deadline = Clock::now() + Limits().command;
    // Until the first datagram the whole command limit; after each, the quiet time.
    auto end = deadline;
    RconOutput output(Limits().maxOutput);
    bool any = false;
    while (!Cancelled()) {
        const auto now = Clock::now();
        if (now >= end) {
            break;
        }
        for (const std::string& datagram : FromServer(Left(end))) {
            const auto text = GoldSrcRconText(datagram);
            if (!text) {
                continue;
            }
            // Only the first console text is classified, so later output that happens to read like
            // a refusal stays output. A refusal returns an empty result without an error, and the
            // caller must look at `verdict`.
            if (!any) {
                any = true;
                verdict = ClassifyGoldSrcRconText(*text);
                if (verdict != GoldSrcRconVerdict::Output) {
                    return {};
                }
            }
            if (!output.Append(*text)) {
                // The rest may stream on: a new socket leaves it behind.
                udp_.reset();
                // Output cut at the size limit is returned without an error.
                RconResult result;
                result.output = output.Take();
                return result;
            }
            // With a command limit of 5000 ms and a quiet time of 300 ms, a datagram at 1000 moves
            // the end to 1300, while one at 4800 moves it to 5000, the deadline itself.
            end = std::min(deadline, Clock::now() + Limits().quiet);
        }
    }
    if (Cancelled()) {
        // What arrived before the cancel is handed over along with the cancelled result.
        RconResult result = CancelledResult();
        result.output = output.Take();
        return result;
    }
    // Has to come before the deadline check below: with no answer at all, `end` still equals the
    // deadline too.
    if (!any) {
        return Failure(RconError::TimedOut, "no console answer from " + Server().Text() +
                                                " within " + Millis(Limits().command));
    }
    RconResult result;
    if (end == deadline) {
        // Never quiet: a server that keeps sending is cut off at the limit.
        udp_.reset();
        result =
            Failure(RconError::TimedOut, "the output of " + Server().Text() +
                                             " did not end within " + Millis(Limits().command));
    }
    result.output = output.Take();
    return result;
}

// Opening again afterwards works, as Socket makes a new one when next needed.
void GoldSrcRcon::Close() {
    udp_.reset();
    challenge_.clear();
    password_.clear();
    open_ = false;
}

}  // namespace vistral
