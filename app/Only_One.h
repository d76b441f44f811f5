#pragma once
// One running instance per user: lock files held with flock for the whole run.
// The kernel drops the locks when the process ends, even on a crash.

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

// True when this process now holds every lock of `name` it could make; false
// when another process holds one of them, or none could be made. The locks
// are kept until exit.
bool IsFirstInstance(std::string_view name);

}  // namespace vistral::app
