#pragma once
// The friends list's own file beside the settings, written whole through a
// temporary file so that a crash never leaves half of it.

#include <QString>
#include <vector>

#include "scan/Friends.h"

namespace vistral::app {

// The friends in the file; none when it is missing. `error` says why a file
// that is there could not be read.
std::vector<Friend> ReadFriends(const QString& path, QString* error = nullptr);
// Why the file could not be written; empty when it was.
QString WriteFriends(const QString& path, const std::vector<Friend>& friends);

}  // namespace vistral::app
