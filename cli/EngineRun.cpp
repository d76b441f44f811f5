#include "cli/EngineRun.h"

#include <thread>

#include "cli/Json.h"

namespace vistral::cli {

EngineRun::EngineRun(DetailsSink* sink) : engine_(found_, sink) {
    engine_.Listen().SetObserver(
        [this](const ReceivedDatagram& datagram, ReplyKind kind) { Observe(datagram, kind); });
    engine_.Rows().SetStoredObserver(
        [this](const ServerFields& row, ReplyKind kind) { Stored(row, kind); });
}

EngineRun::~EngineRun() {
    Stop();
}

void EngineRun::Start() {
    if (!engine_.SocketError().empty()) {
        throw EngineError(engine_.SocketError());
    }
    start_ = Clock::now();
    engine_.Start();
}

void EngineRun::Collect(std::chrono::milliseconds wait) {
    std::this_thread::sleep_for(wait);
    // What was read within the wait is handled, and the rows of hosts that
    // ignore echo are stored when their wait runs out. The listener first: its
    // handling is what adds rows.
    const auto deadline = Clock::now() + wait + RowPinger::kEchoWait * 2;
    const auto settled = [this] { return engine_.Listen().Idle() && engine_.Rows().Idle(); };
    while (!settled() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void EngineRun::Stop() {
    engine_.Stop();
}

void EngineRun::Observe(const ReceivedDatagram&, ReplyKind) {
    ++received_;
    Clock::rep none = 0;
    firstReply_.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
}

void EngineRun::Stored(const ServerFields& row, ReplyKind kind) {
    // The type of the reply the stored row was built from: a reply that failed
    // to decode made no row and names no type.
    std::string type;
    switch (kind) {
        case ReplyKind::SourceInfo:
            type = "I";
            break;
        case ReplyKind::GoldSrcInfo:
            type = "m";
            break;
        case ReplyKind::InfoString:
            type = "i";
            break;
        default:
            return;
    }
    const std::lock_guard lock(typesMutex_);
    types_[row[Field::Address]] = type;
}

std::string EngineRun::TypeOf(const std::string& address) const {
    const std::lock_guard lock(typesMutex_);
    const auto found = types_.find(address);
    return found == types_.end() ? "unknown" : found->second;
}

long long EngineRun::MsSinceStart(Clock::time_point at) const {
    if (at.time_since_epoch().count() == 0) {
        return -1;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(at - start_).count();
}

std::string EngineRun::StatsJson(std::size_t rows) const {
    return JsonObject()
        .Number("sent", static_cast<long long>(engine_.Udp().SentCount()))
        .Number("received", static_cast<long long>(received_.load()))
        .Number("rows", static_cast<long long>(rows))
        .Number("first_reply_ms",
                MsSinceStart(Clock::time_point(Clock::duration(firstReply_.load()))))
        .Number("last_row_ms", MsSinceStart(engine_.Rows().LastStored()))
        .Number("dropped", static_cast<long long>(engine_.DroppedReplies()))
        .Number("failures", static_cast<long long>(engine_.Failures()))
        .Str();
}

}  // namespace vistral::cli
