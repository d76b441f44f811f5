// Heap allocations per stored row: each server's information reply decoded,
// completed with its ping and stored, the way the listener does it; every server
// answers twice, so half the rows are new and half replace one. Counted by a
// global operator new of this program's own, so it runs alone.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Replies.h"
#include "query/Packets.h"
#include "query/Pinger.h"
#include "query/QueryClock.h"
#include "query/RowPinger.h"
#include "query/ServerInfo.h"
#include "query/StringList.h"

namespace {

std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> allocated{0};

}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    allocated.fetch_add(size, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// GCC takes the free below for one of a pointer from new; here it pairs with the malloc above.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace vistral::bench {
namespace {

// Every echo request is answered at the next look.
class AnsweringPinger : public Pinger {
  public:
    bool SendEcho(in_addr_t to) override {
        answers_.push_back(to);
        return true;
    }
    std::optional<in_addr_t> ReceiveReply(WaitLimit, Wakeup*) override {
        if (answers_.empty()) {
            return std::nullopt;
        }
        const in_addr_t host = answers_.front();
        answers_.pop_front();
        return host;
    }

  private:
    std::deque<in_addr_t> answers_;
};

struct Reply {
    Endpoint sender;
    std::string bytes;
};

// Half GoldSrc, half Source servers, each at its own address.
std::vector<Reply> LanReplies(std::size_t servers) {
    const std::string goldsrc = GoldSrcInfoReply();
    const std::string source = SourceInfoReply();
    std::vector<Reply> replies;
    replies.reserve(servers);
    for (std::size_t n = 0; n < servers; ++n) {
        const auto host = static_cast<std::uint32_t>(0x0A000000u | (n / 250) << 8 | (n % 250 + 1));
        replies.push_back(Reply{Endpoint{htonl(host), 27015}, n % 2 ? source : goldsrc});
    }
    return replies;
}

void BM_AllocationsPerStoredRow(benchmark::State& state) {
    const bool echo = state.range(0) != 0;
    const auto servers = static_cast<std::size_t>(state.range(1));
    const std::vector<Reply> replies = LanReplies(servers);
    std::size_t counted = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = allocations.load();
        const std::size_t bytesBefore = allocated.load();
        StringList found;
        QueryClock clock;
        RowPinger rows(found, echo ? std::make_unique<AnsweringPinger>() : nullptr, clock,
                       RowPinger::Clock::now, false);
        for (int pass = 0; pass < 2; ++pass) {
            for (const Reply& reply : replies) {
                auto fields = DecodeServerInfo(reply.bytes, reply.sender.Text());
                rows.Add(std::move(*fields), reply.sender, ClassifyReply(reply.bytes));
                if (echo && rows.WaitingRows() >= RowPinger::kEchoBatch) {
                    rows.Turn(std::chrono::milliseconds(0));
                }
            }
            rows.SendGathered();
            while (!rows.Idle()) {
                rows.Turn(std::chrono::milliseconds(0));
            }
        }
        benchmark::DoNotOptimize(found.Size());
        counted += allocations.load() - before;
        bytes += allocated.load() - bytesBefore;
        if (found.Size() != servers) {
            state.SkipWithError("rows were lost");
            return;
        }
    }
    const double rowsStored = static_cast<double>(state.iterations() * 2 * servers);
    state.counters["allocs/row"] = static_cast<double>(counted) / rowsStored;
    state.counters["bytes/row"] = static_cast<double>(bytes) / rowsStored;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(2 * servers));
}

BENCHMARK(BM_AllocationsPerStoredRow)
    ->ArgNames({"echo", "servers"})
    ->Args({0, 10000})
    ->Args({1, 10000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistral::bench
