#pragma once
// The request counters as a small JSON document, one server per line so that
// a test can also pick a server's line by its address.

#include <string>
#include <string_view>
#include <vector>

#include "FakeServer.h"

namespace fakehlds {

std::string StatsJson(const std::vector<FakeServer>& servers);

// Writes to a temporary file next to `path` and renames it over `path`, so a
// reader never sees half a file.
bool WriteFileAtomically(const std::string& path, std::string_view content);

}  // namespace fakehlds
