// The sweep pass's send rate: 65,024 datagrams (third number 0 to 254 by 2,
// fourth 1 to 254), to loopback addresses, beside a bare sender of the same
// datagrams: one sendto each, and sendmmsg in batches. Run inside a private
// network namespace (scripts/bench does).

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <vector>

#include "query/Packets.h"
#include "scan/ScanPass.h"

namespace vistral {
namespace {

using Clock = std::chrono::steady_clock;

const SweepRange kRange{"127", "0", "0", "254", "1", "254"};

// The sweep's targets, worked out beforehand: the bare senders do nothing else.
std::vector<sockaddr_in> SweepTargets() {
    std::vector<sockaddr_in> targets;
    for (std::uint32_t t = 0; t <= 254; t += 2) {
        for (std::uint32_t u = 1; u <= 254; ++u) {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(127U << 24 | t << 8 | u);
            a.sin_port = htons(kSweepPort);
            targets.push_back(a);
        }
    }
    return targets;
}

constexpr std::array<std::string_view, 2> kQueries{kInfoStringQuery, kEngineInfoQuery};

std::size_t RawSendto(int fd, const std::vector<sockaddr_in>& targets) {
    std::size_t sent = 0;
    for (const sockaddr_in& to : targets) {
        for (const std::string_view q : kQueries) {
            sent += sendto(fd, q.data(), q.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                           sizeof to) == static_cast<ssize_t>(q.size());
        }
    }
    return sent;
}

// A bare batched sender: one sendmmsg per 1,024 datagrams, messages built once.
std::size_t RawBatched(int fd, std::vector<mmsghdr>& messages) {
    std::size_t sent = 0;
    for (std::size_t at = 0; at < messages.size();) {
        const auto count = std::min<std::size_t>(1024, messages.size() - at);
        const int done = sendmmsg(fd, messages.data() + at, static_cast<unsigned>(count), 0);
        if (done <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(done);
        at += static_cast<std::size_t>(done);
    }
    return sent;
}

struct RawSocket {
    RawSocket() : fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~RawSocket() { close(fd); }
    int fd;
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Each iteration runs the pass and the bare batched sender one after the other,
// so the ratio of the two is taken under the same load.
void BM_SweepPass(benchmark::State& state) {
    UdpClient udp;
    QueryClock clock;
    ScanPassInputs inputs;
    inputs.mode = ScanMode::Sweep;
    inputs.range = kRange;
    std::vector<sockaddr_in> targets = SweepTargets();
    std::vector<iovec> parts;
    std::vector<mmsghdr> messages;
    for (sockaddr_in& to : targets) {
        for (const std::string_view q : kQueries) {
            parts.push_back(iovec{const_cast<char*>(q.data()), q.size()});
            mmsghdr m{};
            m.msg_hdr.msg_name = &to;
            m.msg_hdr.msg_namelen = sizeof to;
            messages.push_back(m);
        }
    }
    for (std::size_t i = 0; i < messages.size(); ++i) {
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    const RawSocket raw;
    double passTime = 0;
    double rawTime = 0;
    std::size_t sent = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const ScanPassResult result = RunScanPass(inputs, udp, clock);
        const auto passEnd = Clock::now();
        const std::size_t rawSent = RawBatched(raw.fd, messages);
        const auto rawEnd = Clock::now();
        if (!result.completed || rawSent != messages.size()) {
            state.SkipWithError("a sweep ended early");
            break;
        }
        passTime += Seconds(passEnd - start);
        rawTime += Seconds(rawEnd - passEnd);
        state.SetIterationTime(Seconds(passEnd - start));
        sent += result.sent;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));
    state.counters["datagrams_per_pass"] =
        static_cast<double>(sent) / static_cast<double>(state.iterations());
    state.counters["raw_batched_ms"] = rawTime * 1000 / static_cast<double>(state.iterations());
    state.counters["x_raw_batched"] = passTime / rawTime;
}
BENCHMARK(BM_SweepPass)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The same datagrams with one sendto each, for the gain of batching.
void BM_RawSendtoSweep(benchmark::State& state) {
    const std::vector<sockaddr_in> targets = SweepTargets();
    const RawSocket raw;
    for (auto _ : state) {
        if (RawSendto(raw.fd, targets) != 2 * targets.size()) {
            state.SkipWithError("a send failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2 *
                            static_cast<std::int64_t>(targets.size()));
}
BENCHMARK(BM_RawSendtoSweep)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace vistral
