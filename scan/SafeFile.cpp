#include "scan/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vistral {
namespace {

std::string Failure(std::string_view what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// The whole of an open file; the error of the read that failed, if one did.
std::string ReadAll(int in, std::string& bytes) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::strerror(errno);
        }
        if (n == 0) {
            return {};
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

FileRead ReadWholeFile(const std::string& path, std::size_t limit) {
    FileRead result;
    // Not blocking: a FIFO of that name must not hold up the start.
    const int in = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        result.missing = errno == ENOENT;
        if (!result.missing) {
            result.error = Failure("cannot open", path);
        }
        return result;
    }
    struct stat info {};
    if (fstat(in, &info) != 0) {
        result.error = Failure("cannot read", path);
    } else if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        result.error = Failure("cannot read", path);
    } else if (!S_ISREG(info.st_mode)) {
        result.error = "cannot read " + path + ": not a regular file";
    } else if (static_cast<unsigned long long>(info.st_size) > limit) {
        result.error = "cannot read " + path + ": longer than " + std::to_string(limit) + " bytes";
    } else if (const std::string error = ReadAll(in, result.bytes); !error.empty()) {
        result.error = "cannot read " + path + ": " + error;
    }
    close(in);
    if (!result.error.empty()) {
        result.bytes.clear();
    }
    return result;
}

std::string WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const std::string temporary = path + ".tmp";
    // A temporary left by a save that was killed half way goes first.
    if (unlink(temporary.c_str()) != 0 && errno != ENOENT) {
        return Failure("cannot remove", temporary);
    }
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        return Failure("cannot create", temporary);
    }
    // On disk before the rename, or a crash could leave the new name on no data.
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(out, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    std::string error;
    if (written < bytes.size()) {
        error = Failure("cannot write", temporary);
    } else if (fsync(out) != 0) {
        error = Failure("cannot flush", temporary);
    }
    if (close(out) != 0 && error.empty()) {
        error = Failure("cannot close", temporary);
    }
    if (error.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = Failure("cannot replace", path);
    }
    if (!error.empty()) {
        unlink(temporary.c_str());
        return error;
    }
    // The rename itself is on disk only once the folder is.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const int directory =
        open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        return Failure("cannot open the folder of", path);
    }
    const bool synced = fsync(directory) == 0;
    const std::string syncError = synced ? "" : Failure("cannot flush the folder of", path);
    close(directory);
    return syncError;
}

}  // namespace vistral
