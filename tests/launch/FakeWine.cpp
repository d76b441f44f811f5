/*
 * Reads the starts logged by the recording wine, waits for them, and changes environment variables
 * for a scope. WaitForStarts polls the log through ReadStarts.
 */
#include "FakeWine.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace vistral::launch::testing {

std::vector<Args> ReadStarts(const std::filesystem::path& log) {
    std::vector<Args> starts;
    std::ifstream in(log);
    Args current;
    for (std::string line; std::getline(in, line);) {
        if (line == "<end>") {
            // Only the closing line completes a start, so one still being written is left out.
            starts.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(line);
        }
    }
    return starts;
}

std::vector<Args> WaitForStarts(const std::filesystem::path& log, std::size_t count) {
    // About ten seconds at most; after that the caller gets whatever is there, possibly fewer than
    // count.
    for (int tries = 0; tries < 1000; ++tries) {
        auto starts = ReadStarts(log);
        if (starts.size() >= count) {
            return starts;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadStarts(log);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        old_ = old;
    }
    // The old value was copied above because setenv may invalidate getenv's pointer.
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        setenv(name_, old_->c_str(), 1);
    } else {
        unsetenv(name_);
    }
}

}  // namespace vistral::launch::testing
