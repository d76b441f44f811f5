#pragma once
// Child processes for the process-table tests: copies of sleep under the names
// a game client has, started with any argv[0], ended and reaped by the test.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vistral::launch::testing {

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Copies sleep into `folder` as `name`, executable.
std::filesystem::path CopyOfSleep(const std::filesystem::path& folder, const std::string& name);

class Children {
  public:
    ~Children();  // SIGKILL and reap whatever is left

    // Runs `program` with `argv0` as argv[0], sleeping long; with
    // `ignoreTerm`, SIGTERM is ignored.
    pid_t Start(const std::filesystem::path& program, const std::string& argv0,
                bool ignoreTerm = false);

    // Waits, bounded, for `pid` to end; the signal that ended it, or nothing
    // when it did not end or ended by itself.
    std::optional<int> Reap(pid_t pid);

    // Whether `pid` still runs (not reaped, not a zombie).
    bool Alive(pid_t pid) const;

  private:
    std::vector<pid_t> pids_;
};

}  // namespace vistral::launch::testing
