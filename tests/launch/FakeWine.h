#pragma once
// The recording stand-in for wine: where it lives, what it logged, and the
// environment that points a start at it.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vistral::launch::testing {

// The folder holding the recording wine.
inline const std::filesystem::path kFakeWineFolder = FAKE_WINE_DIR;

using Args = std::vector<std::string>;

// The recording wine's log: one argument a line, each start closed by "<end>".
std::vector<Args> ReadStarts(const std::filesystem::path& log);

// Bounded: the started program runs on its own and may take a moment.
std::vector<Args> WaitForStarts(const std::filesystem::path& log, std::size_t count);

// Sets an environment variable for the scope, then puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace vistral::launch::testing
