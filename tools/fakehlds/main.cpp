// fakehlds: plays many GoldSrc and Source game servers on loopback addresses,
// for tests, benchmarks and demos of the browser.

#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "Config.h"
#include "FakeServer.h"
#include "Loop.h"
#include "Network.h"
#include "Options.h"
#include "Stats.h"

namespace {

using namespace fakehlds;

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int Run(const Options& options) {
    const auto text = ReadFile(options.configPath);
    if (!text) {
        std::cerr << "fakehlds: cannot read " << options.configPath << "\n";
        return 2;
    }
    const ConfigResult config = ParseConfig(*text, options.anyAddress);
    if (!config.error.empty()) {
        std::cerr << "fakehlds: " << options.configPath << ": " << config.error << "\n";
        return 2;
    }
    std::mt19937 random(std::random_device{}());
    std::vector<FakeServer> servers;
    servers.reserve(config.servers.size());
    try {
        for (const ServerConfig& server : config.servers) {
            servers.emplace_back(server, ChooseChallenge(server, random));
        }
    } catch (const std::runtime_error& e) {
        std::cerr << "fakehlds: " << e.what() << "\n";
        return 2;
    }

    const std::uint64_t fileLimit = RaiseFileLimit();
    const sigset_t signals = BlockLoopSignals();
    std::vector<ServerSockets> sockets(servers.size());
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const ServerConfig& server = servers[i].config();
        std::string error;
        sockets[i].udp = BindUdp(server.ip, server.port, error);
        // Only a server with a console config has the console's sockets, so
        // big fake LANs cost no more descriptors than before.
        if (error.empty() && server.console && server.personality == Personality::Source) {
            sockets[i].console = ListenTcp(server.ip, server.port, error);
        }
        if (error.empty() && !server.replyFromIp.empty() &&
            server.personality == Personality::GoldSrc) {
            sockets[i].falseReplies =
                BindUdp(server.replyFromIp,
                        server.replyFromPort ? server.replyFromPort : server.port, error);
        }
        if (!error.empty()) {
            std::cerr << "fakehlds: " << error << " (open file limit " << fileLimit << ")\n";
            return 1;
        }
    }
    Loop loop(servers, sockets, signals, options);
    if (!loop.error().empty()) {
        std::cerr << "fakehlds: " << loop.error() << "\n";
        return 1;
    }
    const std::string ready = "ready " + std::to_string(servers.size()) + "\n";
    if (!options.readyPath.empty() && !WriteFileAtomically(options.readyPath, ready)) {
        std::cerr << "fakehlds: cannot write " << options.readyPath << "\n";
        return 1;
    }
    std::cout << ready << std::flush;
    loop.Run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = ParseOptions(argc, argv, error);
    if (!options) {
        std::cerr << "fakehlds: " << error << "\n" << kUsage;
        return 2;
    }
    return Run(*options);
}
