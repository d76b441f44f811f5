#include "Stats.h"

#include <cstdio>
#include <fstream>

namespace fakehlds {
namespace {

std::string Quoted(std::string_view text) {
    // Built by appending: GCC 12 at -O3 takes "x" + string for an overlapping copy (-Wrestrict).
    return std::string(1, '"').append(text).append(1, '"');
}

std::string Member(std::string_view name, std::uint64_t value) {
    return Quoted(name) + ": " + std::to_string(value);
}

std::string ServerLine(const FakeServer& server) {
    const Counters& c = server.counters();
    std::string line =
        "{\"address\": " + Quoted(server.config().Address()) +
        ", \"personality\": " + Quoted(PersonalityName(server.config().personality)) + ", " +
        Member("received", c.received) + ", " + Member("sent", c.sent) + ", \"requests\": {";
    for (std::size_t k = 0; k < kRequestKindCount; ++k) {
        line += (k > 0 ? ", " : "") + Member(KindName(static_cast<RequestKind>(k)), c.byKind[k]);
    }
    return line + "}}";
}

}  // namespace

std::string StatsJson(const std::vector<FakeServer>& servers) {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    for (const FakeServer& server : servers) {
        received += server.counters().received;
        sent += server.counters().sent;
    }
    // Built by appending: GCC 12 at -O3 takes "x" + string for an overlapping copy (-Wrestrict).
    std::string json = std::string(1, '{').append(Member("received", received));
    json += ", " + Member("sent", sent) + ", \"servers\": [\n";
    for (std::size_t i = 0; i < servers.size(); ++i) {
        json += ServerLine(servers[i]) + (i + 1 < servers.size() ? ",\n" : "\n");
    }
    return json + "]}\n";
}

bool WriteFileAtomically(const std::string& path, std::string_view content) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out.flush()) {
            return false;
        }
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace fakehlds
