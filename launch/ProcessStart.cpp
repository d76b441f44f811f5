#include "launch/ProcessStart.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace vistral::launch {
namespace {

// Between fork and exec only async-signal-safe calls.
[[noreturn]] void ReportAndExit(int pipeFd, int error) {
    const ssize_t written = write(pipeFd, &error, sizeof error);
    static_cast<void>(written);
    _exit(127);
}

[[noreturn]] void RunGrandchild(char* const* argv, int pipeFd) {
    // Dispositions set to ignore and the blocked mask survive exec: the game
    // gets the defaults.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int signal : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        std::signal(signal, SIG_DFL);
    }
    // Sockets and files of this program are not the game's.
    if (pipeFd > 3) {
        close_range(3, static_cast<unsigned>(pipeFd) - 1, 0);
    }
    close_range(static_cast<unsigned>(pipeFd) + 1, ~0U, 0);
    execv(argv[0], argv);
    ReportAndExit(pipeFd, errno);
}

}  // namespace

std::string SystemErrorText(const StartError& failure) {
    // Unlike strerror, safe on any thread.
    return failure.program + ": " + std::system_category().message(failure.error);
}

StartResult StartDetached(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front().empty()) {
        return {false, ENOENT};
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    // The pipe closes by itself on a successful exec; a failure writes errno.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return {false, errno};
    }
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        return {false, error};
    }
    if (child == 0) {
        close(fds[0]);
        // The intermediate child ends at once, so the game is adopted by init
        // (or the nearest subreaper) and never becomes our zombie.
        if (setsid() < 0) {
            ReportAndExit(fds[1], errno);
        }
        const pid_t grandchild = fork();
        if (grandchild < 0) {
            ReportAndExit(fds[1], errno);
        }
        if (grandchild == 0) {
            RunGrandchild(argv.data(), fds[1]);
        }
        _exit(0);
    }
    close(fds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = read(fds[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(fds[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        return {false, error};
    }
    return {true, 0};
}

}  // namespace vistral::launch
