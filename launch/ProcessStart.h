#pragma once
// Starting a program from an argument vector, with no shell, detached: it is
// not waited for, leaves no zombie and outlives this program.

#include <string>
#include <vector>

namespace vistral::launch {

struct StartResult {
    bool started = false;
    int error = 0;  // errno of the failed step when not started
};

// Executes arguments[0] (a path as it stands, not searched on PATH) with
// `arguments` as its argv, in a session of its own. Fails when the program
// cannot be executed.
StartResult StartDetached(const std::vector<std::string>& arguments);

}  // namespace vistral::launch
