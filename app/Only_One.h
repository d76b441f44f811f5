#pragma once
// One running instance per user: a lock file held with flock for the whole run.
// The kernel drops the lock when the process ends, even on a crash.

#include <string>
#include <string_view>

namespace vistral::app {

inline constexpr std::string_view kInstanceName = "Vistral_v1.0.5";

// Where the lock of `name` lives: the user's runtime folder, else a folder of
// the user's own in /tmp.
std::string InstanceLockPath(std::string_view name);

// True when this process now holds the lock of `name`; false when another
// process holds it, or no lock could be made. The lock is kept until exit.
bool IsFirstInstance(std::string_view name);

}  // namespace vistral::app
