#pragma once
// A fakehlds process for one test: started on a config text, stopped by its
// PID when the test ends, and its request counters read from its stats file.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistral::e2e {

class FakeHlds {
  public:
    // Starts fakehlds on `config` and waits (boundedly) for its "ready" line.
    explicit FakeHlds(std::string_view config, std::vector<std::string> extraArgs = {});
    ~FakeHlds();
    FakeHlds(const FakeHlds&) = delete;
    FakeHlds& operator=(const FakeHlds&) = delete;

    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }
    const std::filesystem::path& directory() const { return directory_; }
    std::string Errors() const;     // what it wrote to stderr
    std::string ReadyFile() const;  // what it wrote to its --ready file

    // Its exit status once it has ended, waiting at most `timeout`.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    // SIGTERM, then SIGKILL if it lingers; its exit status (-1 when killed).
    int Stop();

    // The stats file once it counts at least `received` datagrams in all.
    std::string WaitForStats(std::uint64_t received) const;

  private:
    std::filesystem::path directory_;
    pid_t pid_ = -1;
    int stdout_ = -1;
    bool ready_ = false;
    std::optional<int> status_;
};

// The map the information reply of the server at `dotted`:`port` names now,
// asked over loopback; "(no reply)" when none comes within two seconds.
std::string MapNow(const std::string& dotted, std::uint16_t port = 27015);

// A counter of one server in a stats text: "received", "sent" or a request
// kind such as "players_probe".
std::optional<std::uint64_t> StatsCount(std::string_view stats, std::string_view address,
                                        std::string_view counter);

}  // namespace vistral::e2e
