#pragma once
// Whole files, read without trusting what stands at their path and written so
// that a crash or a kill leaves the old file or the new one, never half of either.

#include <cstddef>
#include <string>
#include <string_view>

namespace vistral {

// What reading a file gave. A file that is not there is no error (a first
// start); a file that is there but cannot be read must not be taken for one.
struct FileRead {
    std::string bytes;
    bool missing = false;  // no file of that name
    std::string error;     // why the file that is there could not be read; empty when read
};

// The whole regular file at `path`, read without blocking on a FIFO; a file
// longer than `limit` bytes is not read, and that is its error.
FileRead ReadWholeFile(const std::string& path, std::size_t limit = std::string::npos);

// `bytes` written to `path`.tmp beside the file (a stale one left by a killed
// save is removed first), flushed to disk, renamed over the file, and the
// folder flushed. What went wrong, for the user to read; empty when saved.
std::string WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace vistral
