#include "query/Listener.h"

#include "query/Details.h"
#include "query/Packets.h"
#include "query/ServerInfo.h"
#include "query/ThreadName.h"

namespace vistral {

Listener::Listener(UdpClient& udp, RowPinger& rows, QueryClock& clock, DetailsTarget& details,
                   DetailsSink* sink)
    : udp_(udp), rows_(rows), clock_(clock), details_(details), sink_(sink) {}

Listener::~Listener() {
    Stop();
}

void Listener::Start() {
    if (udp_.IsOpen()) {
        worker_ = std::jthread([this](const std::stop_token& stop) { Work(stop); });
        reader_ = std::jthread([this](const std::stop_token& stop) { Read(stop); });
    }
}

void Listener::Stop() {
    reader_.request_stop();
    worker_.request_stop();
    // The reader waits on the socket with no time limit: end that wait now.
    stopReading_.Signal();
    if (reader_.joinable()) {
        reader_.join();
    }
    if (worker_.joinable()) {
        worker_.join();
    }
}

void Listener::Read(const std::stop_token& stop) {
    NameThisThread("vistral-read");
    while (!stop.stop_requested()) {
        try {
            // Nothing but a datagram or the stop is a reason to wake; at rest,
            // the replies of one pass are read in a wakeup or two, not one each.
            queue_.Push(udp_.Receive(std::nullopt, &stopReading_, kGather));
        } catch (...) {
            ++failures_;
        }
    }
}

void Listener::Work(const std::stop_token& stop) {
    NameThisThread("vistral-replies");
    while (!stop.stop_requested()) {
        // A datagram, the stop or the end of a split reply's time: nothing else
        // has to be done, so nothing else wakes the handler.
        WaitLimit wait;
        if (const auto left = split_.TimeLeft(SplitAssembler::Clock::now())) {
            wait = std::chrono::ceil<std::chrono::milliseconds>(*left);
        }
        try {
            HandleBatch(queue_.Take(wait, stop), stop);
            queue_.Handled();
            for (auto& reply : split_.Expire(details_.Get(), SplitAssembler::Clock::now())) {
                DeliverSplit(std::move(reply));
            }
        } catch (...) {
            ++failures_;
        }
    }
}

void Listener::HandleBatch(std::span<const ReceivedDatagram> datagrams,
                           const std::stop_token& stop) {
    for (const ReceivedDatagram& datagram : datagrams) {
        if (stop.stop_requested()) {
            break;
        }
        // One datagram is one unit of work: whatever fails in it is dropped
        // with it, and the next one is handled as usual.
        try {
            HandleOne(datagram);
        } catch (...) {
            ++failures_;
        }
    }
    SendQueued();
}

void Listener::Handle(const ReceivedDatagram& datagram) {
    try {
        HandleOne(datagram);
    } catch (...) {
        SendQueued();  // what it answered before it failed
        throw;
    }
    SendQueued();
}

void Listener::Queue(const Endpoint& to, std::string_view request) {
    Answer& answer = answers_.emplace_back();
    answer.to = ToSockaddr(to);
    answer.size = static_cast<std::uint8_t>(request.copy(answer.bytes.data(), answer.bytes.size()));
}

void Listener::SendQueued() {
    if (!answers_.empty()) {
        outgoing_.clear();
        for (const Answer& answer : answers_) {
            outgoing_.push_back({answer.to, std::string_view(answer.bytes.data(), answer.size)});
        }
        answers_.clear();
        udp_.SendEach(outgoing_);
    }
    // The rows' echo requests go out now rather than within their gather time,
    // from the echo loop's thread: this one goes on to the next replies.
    rows_.SendGatheredSoon();
}

bool Listener::FromDetailsServer(const Endpoint& sender) const {
    const auto server = details_.Get();
    return server && *server == sender;
}

// A split reply put back together goes where its single-datagram form would.
void Listener::DeliverSplit(std::optional<SplitAssembler::Reply> reply) {
    if (!reply || !sink_) {
        return;
    }
    const Completeness completeness = reply->whole ? Completeness::Whole : Completeness::Partial;
    if (ClassifyReply(reply->bytes) == ReplyKind::Players) {
        sink_->PlayersReceived(std::move(reply->bytes), completeness);
    } else if (ClassifyReply(reply->bytes) == ReplyKind::Rules) {
        sink_->RulesReceived(RulesText(reply->bytes), completeness);
    }
}

void Listener::AnswerChallenge(const ReceivedDatagram& datagram,
                               DetailsTarget::Clock::time_point now) {
    const auto challenge = ChallengeOf(datagram.bytes);
    if (!challenge) {
        return;
    }
    if (details_.TakeChallenge(datagram.sender, now)) {
        Queue(datagram.sender, PlayersRequestWithChallenge(*challenge));
        Queue(datagram.sender, RulesRequestWithChallenge(*challenge));
    }
    // Servers updated since late 2020 answer the engine info query only when it
    // carries their challenge; answered once for each query sent, so a server
    // that keeps challenging cannot keep us talking.
    if (clock_.TakeChallengeAnswer(datagram.sender)) {
        Queue(datagram.sender, EngineInfoQueryWithChallenge(*challenge));
    }
}

void Listener::HandleOne(const ReceivedDatagram& datagram) {
    const auto now = SplitAssembler::Clock::now();
    const ReplyKind kind = ClassifyReply(datagram.bytes);
    if (observer_) {
        observer_(datagram, kind);
    }
    switch (kind) {
        case ReplyKind::Rules:
            if (FromDetailsServer(datagram.sender) && sink_) {
                sink_->RulesReceived(RulesText(datagram.bytes), Completeness::Whole);
            }
            break;
        case ReplyKind::SplitRulesFirst:
        case ReplyKind::SplitPart:
            // Players and rules alike; the assembler takes the details server's only.
            DeliverSplit(split_.Add(datagram.bytes, datagram.sender, details_.Get(), now));
            break;
        case ReplyKind::Challenge:
            AnswerChallenge(datagram, now);
            break;
        case ReplyKind::Players:
            if (FromDetailsServer(datagram.sender) && sink_) {
                sink_->PlayersReceived(datagram.bytes, Completeness::Whole);
            }
            break;
        case ReplyKind::SourceInfo:
        case ReplyKind::InfoString:
        case ReplyKind::GoldSrcInfo:
            // Only a server we asked may add a row: a host cannot fill the list
            // with replies nobody asked for.
            if (!clock_.Queried(datagram.sender)) {
                break;
            }
            if (auto fields = DecodeServerInfo(datagram.bytes, datagram.sender.Text())) {
                rows_.Add(std::move(*fields), datagram.sender, kind);
            }
            break;
        case ReplyKind::Unknown:
            break;
    }
}

}  // namespace vistral
