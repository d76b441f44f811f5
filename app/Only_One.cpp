#include "app/Only_One.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vistral::app {
namespace {

// A folder only this user can have put there: a real folder (no link), owned
// by the user, that no one else may write to.
bool OwnFolder(const std::string& folder) {
    struct stat info {};
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string HomeFolder() {
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir == '/' ? entry->pw_dir
                                                                                 : "";
}

}  // namespace

std::vector<std::string> InstanceLockPaths(std::string_view name) {
    std::string file(name);
    std::replace(file.begin(), file.end(), '\\', '_');
    std::replace(file.begin(), file.end(), '/', '_');
    file += ".lock";
    const std::string uid = std::to_string(getuid());
    std::vector<std::string> paths;
    // Made by the system for the user's sessions; absent where there are none.
    if (const std::string runtime = "/run/user/" + uid; OwnFolder(runtime)) {
        paths.push_back(runtime + "/" + file);
    }
    // Always there, so starts that differ in the runtime folder still meet here.
    std::string shared = "/tmp/vistral-" + uid;
    mkdir(shared.c_str(), 0700);
    if (!OwnFolder(shared)) {
        // Someone else's folder of that name must not decide where our lock lives.
        shared = HomeFolder();
    }
    if (!shared.empty()) {
        paths.push_back(shared + "/" + file);
    }
    return paths;
}

InstanceCheck CheckFirstInstance(std::string_view name) {
    bool locked = false;
    std::string failures;
    const auto failed = [&failures](const std::string& path, int error) {
        failures +=
            (failures.empty() ? "" : "; ") + path + ": " + std::system_category().message(error);
    };
    const std::vector<std::string> paths = InstanceLockPaths(name);
    for (const std::string& path : paths) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            failed(path, errno);  // a place that cannot hold a lock leaves it to the others
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            if (error == EWOULDBLOCK) {
                return {InstanceCheck::Kind::AnotherRuns, {}};
            }
            failed(path, error);
            continue;
        }
        locked = true;  // fd stays open: the lock lives as long as the process
    }
    if (locked) {
        return {InstanceCheck::Kind::First, {}};
    }
    return {InstanceCheck::Kind::NoLock,
            paths.empty() ? "no folder of this user's own to hold it" : failures};
}

bool IsFirstInstance(std::string_view name) {
    return CheckFirstInstance(name).kind == InstanceCheck::Kind::First;
}

std::optional<int> RefusedStart(std::string_view name, std::ostream& err) {
    const InstanceCheck check = CheckFirstInstance(name);
    switch (check.kind) {
        case InstanceCheck::Kind::First:
            return std::nullopt;
        case InstanceCheck::Kind::AnotherRuns:
            return 0;
        case InstanceCheck::Kind::NoLock:
            break;
    }
    err << "vistral: the single-instance lock could not be made (" << check.reason
        << "); not starting, since another instance may be running\n";
    return 1;
}

}  // namespace vistral::app
