#pragma once
// One running instance per user: lock files held with flock for the whole run.
// The kernel drops the locks when the process ends, even on a crash.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vistral::app {

inline constexpr std::string_view kInstanceName = "Vistral_v1.0.5";

// Every place the lock of `name` is taken: the user's runtime folder
// /run/user/<uid> when the system made one, and a folder of the user's own in
// /tmp (the home folder of the password database when /tmp/vistral-<uid> is
// someone else's). Found from the user id alone, never from the environment,
// so a start from a terminal and one from a desktop launcher meet.
std::vector<std::string> InstanceLockPaths(std::string_view name);

// What taking the locks of `name` found. The locks taken are kept until exit.
struct InstanceCheck {
    enum class Kind {
        First,        // this process holds every lock of `name` it could make
        AnotherRuns,  // another process holds one of them
        NoLock,       // none could be made
    };
    Kind kind = Kind::First;
    std::string reason;  // for NoLock: each place tried and why it failed
};
InstanceCheck CheckFirstInstance(std::string_view name);

// True when the check finds this process the first; false when another runs
// or no lock could be made.
bool IsFirstInstance(std::string_view name);

// The start's decision: nothing when this run goes on; otherwise the exit
// status. A second instance ends quietly with 0, as the user expects of a
// second click; a run that could make no lock ends with 1 and says why on `err`,
// since it cannot tell whether another runs.
std::optional<int> RefusedStart(std::string_view name, std::ostream& err);

}  // namespace vistral::app
