/*
 * Holds what both console protocols share: cancelling, the wrong-password limit, command checks,
 * bounded output and the choice of session class. HeldBack reads the failure record that
 * WrongPassword adds to, both under the server's text form, so sessions given the same
 * RconFailureLimit share one count per server. Failures come back as results carrying a kind and a
 * message.
 */
#include "query/RconSession.h"

#include <algorithm>

#include "query/GoldSrcRcon.h"
#include "query/SourceRcon.h"

namespace vistral {

RconSession::RconSession(const Endpoint& server, RconLimits limits, RconFailureLimit& failures)
    : server_(server), limits_(limits), failures_(failures) {}

void RconSession::Cancel() {
    // The flag is set before the signal, so a thread woken by it already sees the session as
    // cancelled.
    cancelled_ = true;
    wakeup_.Signal();
}

std::optional<RconResult> RconSession::HeldBack() {
    const long long wait = failures_.SecondsToWait(server_.Text());
    if (wait <= 0) {
        return std::nullopt;
    }
    return Failure(RconError::TooManyFailures, "too many wrong passwords for " + server_.Text() +
                                                   ": try again in " + std::to_string(wait) + " s");
}

RconResult RconSession::WrongPassword() {
    failures_.Failed(server_.Text());
    return Failure(RconError::BadPassword, server_.Text() + " refused the console password");
}

RconResult RconSession::Failure(RconError error, std::string message) const {
    RconResult result;
    result.error = error;
    result.message = std::move(message);
    return result;
}

RconResult RconSession::CancelledResult() const {
    return Failure(RconError::Cancelled, "stopped");
}

std::optional<RconResult> RconSession::CheckCommand(std::string_view command, bool open) const {
    // Tested first, so a cancelled session reports Cancelled even for a bad command.
    if (Cancelled()) {
        return CancelledResult();
    }
    if (command.empty()) {
        return Failure(RconError::BadInput, "no command");
    }
    if (command.size() > kMaxRconText || command.find('\0') != std::string_view::npos) {
        return Failure(RconError::BadInput, "the command is too long or holds a NUL");
    }
    if (!open) {
        return Failure(RconError::BadInput, "the console is not open");
    }
    return std::nullopt;
}

bool RconOutput::Append(std::string_view text) {
    if (cut_) {
        return false;
    }
    if (text_.size() + text.size() > most_) {
        // Until the cut, text_ never exceeds most_, so the subtraction cannot wrap. With a bound
        // of 10 and 8 bytes held, 5 more add 2 and then the mark, which goes beyond the bound.
        // Text that fills the bound exactly is not cut.
        text_.append(text.substr(0, most_ - text_.size()));
        text_ += kOutputCutMark;
        cut_ = true;
        return false;
    }
    text_ += text;
    return true;
}

std::string RconOutput::Take() {
    return std::move(text_);
}

std::chrono::milliseconds Left(RconSession::Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - RconSession::Clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

std::unique_ptr<RconSession> MakeRconSession(RconProtocol protocol, const Endpoint& server,
                                             RconLimits limits, RconFailureLimit& failures) {
    if (protocol == RconProtocol::Source) {
        return std::make_unique<SourceRcon>(server, limits, failures);
    }
    return std::make_unique<GoldSrcRcon>(server, limits, failures);
}

}  // namespace vistral
