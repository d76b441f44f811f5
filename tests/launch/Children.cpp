/*
 * Starts, watches and ends real processes for the tests, and makes the temporary folders their
 * programs are copied to. Start enters each child in pids_, Reap takes it out once it has been
 * waited for, and the destructor kills and reaps what is still listed. A pid therefore stays
 * listed only while it belongs to this object.
 */
#include "Children.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace vistral::launch::testing {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vistral-launch-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path CopyOfSleep(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path target = folder / name;
    std::filesystem::copy_file("/bin/sleep", target,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(target, std::filesystem::perms::owner_all);
    return target;
}

Children::~Children() {
    for (const pid_t pid : pids_) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

pid_t Children::Start(const std::filesystem::path& program, const std::string& argv0,
                      bool ignoreTerm) {
    const std::string path = program.string();
    std::string seconds = "120";
    std::string first = argv0;
    char* argv[] = {first.data(), seconds.data(), nullptr};
    // The exec is seen through a pipe, so the child is the program when Start returns.
    int fds[2];
    // A successful exec closes the child's write end through O_CLOEXEC, and so does _exit after a
    // failed one; either way the parent's read returns.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2");
    }
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork");
    }
    if (pid == 0) {
        close(fds[0]);
        if (ignoreTerm) {
            // An ignored signal stays ignored across exec, so the copied program inherits this.
            signal(SIGTERM, SIG_IGN);
        }
        execv(path.c_str(), argv);
        _exit(127);
    }
    // The parent's own write end must go first, or the read below would never see the end of the
    // pipe.
    close(fds[1]);
    char byte = 0;
    while (read(fds[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(fds[0]);
    pids_.push_back(pid);
    return pid;
}

std::optional<int> Children::Reap(pid_t pid) {
    // A bound, not a measure: a child that SIGTERM ends goes at once.
    for (int tries = 0; tries < 1000; ++tries) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // Once reaped, the pid may be reused by the system, so the destructor must not signal
            // it.
            pids_.erase(std::remove(pids_.begin(), pids_.end(), pid), pids_.end());
            return WIFSIGNALED(status) ? std::optional<int>(WTERMSIG(status)) : std::nullopt;
        }
        if (done < 0) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

bool Children::Alive(pid_t pid) const {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold ')', so the last one counts: in
    // "42 (a) b) S 1" the state is two characters after it.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

}  // namespace vistral::launch::testing
