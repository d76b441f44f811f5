// hostile: a hostile responder on the LAN, for trying the engine's defences.
// Usage: hostile MODE ADDRESS:PORT [--count N] [--seconds S] [--seed N]
//                [--spoof ADDRESS:PORT]
// MODE: challenge, flood, spoof, long, random or mixed. Prints "ready" once
// bound, and what it received and sent when it ends. Bind it only to loopback
// or inside a network namespace.

#include <arpa/inet.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "Hostile.h"

namespace {

constexpr const char* kUsage =
    "usage: hostile (challenge|flood|spoof|long|random|mixed|players) ADDRESS:PORT\n"
    "               [--count N] [--seconds S] [--seed N] [--spoof ADDRESS:PORT]\n";

std::stop_source stopSource;

void OnSignal(int) {
    stopSource.request_stop();
}

bool Number(const std::string& text, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2 || args.size() % 2 != 0) {
        std::cerr << kUsage;
        return 2;
    }
    hostile::Options options;
    const auto mode = hostile::ModeNamed(args[0]);
    const std::size_t colon = args[1].rfind(':');
    std::uint64_t port = 0;
    if (!mode || colon == std::string::npos ||
        inet_pton(AF_INET, args[1].substr(0, colon).c_str(), &options.address) != 1 ||
        !Number(args[1].substr(colon + 1), port) || port == 0 || port > 65535) {
        std::cerr << kUsage;
        return 2;
    }
    options.mode = *mode;
    options.port = static_cast<std::uint16_t>(port);
    for (std::size_t i = 2; i < args.size(); i += 2) {
        std::uint64_t value = 0;
        if (args[i] == "--spoof") {
            options.spoofed = args[i + 1];
        } else if (!Number(args[i + 1], value)) {
            std::cerr << kUsage;
            return 2;
        } else if (args[i] == "--count") {
            options.maxSent = value;
        } else if (args[i] == "--seconds") {
            options.duration = std::chrono::seconds(value);
        } else if (args[i] == "--seed") {
            options.seed = static_cast<std::uint32_t>(value);
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    const int fd = hostile::Bind(options);
    if (fd < 0) {
        std::cerr << "hostile: cannot bind " << args[1] << "\n";
        return 1;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::cout << "ready " << args[1] << std::endl;
    hostile::Counts counts;
    hostile::Run(fd, options, counts, stopSource.get_token());
    close(fd);
    std::cout << "received " << counts.received.load() << " sent " << counts.sent.load()
              << std::endl;
    return 0;
}
