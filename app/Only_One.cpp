#include "app/Only_One.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace vistral::app {

std::string InstanceLockPath(std::string_view name) {
    std::string file(name);
    std::replace(file.begin(), file.end(), '\\', '_');
    std::replace(file.begin(), file.end(), '/', '_');
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (runtime != nullptr && *runtime == '/') {
        folder = runtime;
    } else {
        folder = "/tmp/vistral-" + std::to_string(getuid());
        mkdir(folder.c_str(), 0700);
        // Someone else's folder of that name must not decide where our lock lives.
        struct stat info {};
        if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != getuid()) {
            const char* home = std::getenv("HOME");
            folder = home != nullptr ? home : ".";
        }
    }
    return folder + "/" + file + ".lock";
}

bool IsFirstInstance(std::string_view name) {
    const std::string path = InstanceLockPath(name);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    return true;  // fd stays open: the lock lives as long as the process
}

}  // namespace vistral::app
