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

// Why a program did not start, carried to the box the user reads.
struct StartError {
    enum class Kind {
        NoWine,       // a Windows program, and no wine on PATH to run it through
        NotExecuted,  // the system refused: `error` says why
        NotOnPath,    // a program named without a folder, on no folder of PATH
    };
    Kind kind = Kind::NotExecuted;
    std::string program;  // what was to be executed
    int error = 0;        // errno of the failed step, for NotExecuted

    bool operator==(const StartError&) const = default;
};

// The program and the system's words for `error`, e.g.
// "/games/hl.exe: Permission denied".
std::string SystemErrorText(const StartError& failure);

// Executes arguments[0] (a path as it stands, not searched on PATH) with
// `arguments` as its argv, in a session of its own. Fails when the program
// cannot be executed.
StartResult StartDetached(const std::vector<std::string>& arguments);

}  // namespace vistral::launch
