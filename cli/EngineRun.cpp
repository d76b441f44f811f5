#include "cli/EngineRun.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <thread>

#include "cli/Json.h"

namespace vistral::cli {

EngineRun::EngineRun(DetailsSink* sink, QueryEngine::Echo echo) : engine_(found_, sink, echo) {
    engine_.Listen().SetObserver(
        [this](const ReceivedDatagram& datagram, ReplyKind kind) { Observe(datagram, kind); });
    engine_.Rows().SetStoredObserver(
        [this](std::string_view row, ReplyKind kind) { Stored(row, kind); });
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

namespace {

// Where a reply type sits in an entry of types_, above the address and port.
constexpr unsigned kKindShift = 56;

std::uint64_t AddressOf(std::uint64_t entry) {
    return entry & ((std::uint64_t{1} << kKindShift) - 1);
}

// "a.b.c.d:port", as a row's address reads, as one number; nothing for any
// other text.
std::optional<std::uint64_t> AddressKey(std::string_view address) {
    const std::size_t colon = address.rfind(':');
    std::array<char, INET_ADDRSTRLEN> host{};
    if (colon == std::string_view::npos || colon >= host.size()) {
        return std::nullopt;
    }
    address.copy(host.data(), colon);
    in_addr parsed{};
    unsigned port = 0;
    const std::string_view digits = address.substr(colon + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (inet_pton(AF_INET, host.data(), &parsed) != 1 || error != std::errc() ||
        end != digits.data() + digits.size() || port > 0xFFFF) {
        return std::nullopt;
    }
    return std::uint64_t{parsed.s_addr} << 16 | port;
}

}  // namespace

void EngineRun::Stored(std::string_view row, ReplyKind kind) {
    // The type of the reply the stored row was built from: a reply that failed
    // to decode made no row and names no type.
    if (kind != ReplyKind::SourceInfo && kind != ReplyKind::GoldSrcInfo &&
        kind != ReplyKind::InfoString) {
        return;
    }
    const auto key = AddressKey(RowKey(row));
    if (!key) {
        return;
    }
    const std::lock_guard lock(typesMutex_);
    types_.push_back(*key | std::uint64_t{static_cast<std::uint8_t>(kind)} << kKindShift);
}

std::string_view EngineRun::TypeOf(std::string_view address) const {
    const auto key = AddressKey(address);
    const std::lock_guard lock(typesMutex_);
    if (typesInOrder_ != types_.size()) {
        // Stable: of one address's entries the latest stays last, and is kept.
        std::ranges::stable_sort(types_, {}, AddressOf);
        const auto last = std::unique(
            types_.rbegin(), types_.rend(),
            [](std::uint64_t a, std::uint64_t b) { return AddressOf(a) == AddressOf(b); });
        types_.erase(types_.begin(), last.base());
        typesInOrder_ = types_.size();
    }
    const auto found = key ? std::ranges::lower_bound(types_, *key, {}, AddressOf) : types_.end();
    if (found == types_.end() || AddressOf(*found) != *key) {
        return "unknown";
    }
    switch (static_cast<ReplyKind>(*found >> kKindShift)) {
        case ReplyKind::SourceInfo:
            return "I";
        case ReplyKind::GoldSrcInfo:
            return "m";
        default:
            return "i";
    }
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
