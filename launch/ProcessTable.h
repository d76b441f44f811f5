#pragma once
// The user's running processes, read from /proc: finding game clients by
// image name and ending them.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistral::launch {

// A process as it was when seen: its pid together with its start time, so a
// pid the system has since handed to another process is never signalled.
struct ProcessId {
    pid_t pid = 0;
    std::uint64_t startTime = 0;  // clock ticks after boot
    bool operator==(const ProcessId&) const = default;
};

struct ProcessEntry {
    ProcessId id;
    pid_t parent = 0;
    std::vector<std::string> imageNames;  // whole names and their file-name parts
};

// Which processes a walk sees: always only those of this real user id; a test
// narrows it to its own children.
struct ProcessScope {
    std::string procRoot = "/proc";
    std::optional<pid_t> parent;
};

// The image names of a process: the target of its exe link and its argv[0],
// each whole and by its file-name part (split at '/' and '\', as a Wine
// process shows its Windows path); for wine's loader or its start script, the
// program it was given too, so a client is found while Wine still starts it.
std::vector<std::string> ImageNamesOf(std::string_view exeTarget, std::string_view cmdline);

// Whether any image name equals `name`, upper-cased in ASCII only. "hl.exe"
// also finds the native hl_linux, "hl2.exe" hl2_linux.
bool MatchesName(const std::vector<std::string>& imageNames, std::string_view name);

// The live processes of this user in `scope`, this process left out.
std::vector<ProcessEntry> ListProcesses(const ProcessScope& scope = {});

bool IsProcessRunning(std::string_view name, const ProcessScope& scope = {});

// Sends SIGTERM to every match; ones that cannot be signalled are skipped.
// Returns those signalled.
std::vector<ProcessId> KillProcess(std::string_view name, const ProcessScope& scope = {});

// SIGKILL to each of `ended` that still runs as the same process. Returns
// those signalled.
std::vector<ProcessId> KillLeftovers(const std::vector<ProcessId>& ended,
                                     const ProcessScope& scope = {});

}  // namespace vistral::launch
