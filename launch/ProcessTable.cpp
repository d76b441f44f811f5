/*
 * Finds processes by program name under a /proc tree and signals them. ListProcesses reads the
 * entries into ProcessEntry records with ReadRealUid, ReadStat and ImageNamesOf, and
 * IsProcessRunning and KillProcess match those records against a name. KillProcess returns the ids
 * it signalled, which KillLeftovers takes later to end by SIGKILL those still there. A process is
 * known by pid and start time together, and SignalSame compares both before a signal goes out,
 * since a pid can be reused in between. Processes can vanish between two reads, so a failed read
 * costs at most that one entry.
 */
#include "launch/ProcessTable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vistral::launch {
namespace {

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

std::string_view FileNamePart(std::string_view path) {
    // Both separators count, since a program run by wine may be named by a Windows path:
    // C:\Games\hl.exe gives hl.exe.
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void AddNames(std::vector<std::string>& names, std::string_view whole) {
    if (whole.empty()) {
        return;
    }
    names.emplace_back(whole);
    const std::string_view part = FileNamePart(whole);
    if (!part.empty() && part.size() != whole.size()) {
        names.emplace_back(part);
    }
}

bool IsWineLoader(std::string_view fileName) {
    static constexpr std::array<std::string_view, 4> kLoaders = {"WINE", "WINE64", "WINE-PRELOADER",
                                                                 "WINE64-PRELOADER"};
    const std::string upper = UpperAscii(fileName);
    return std::find(kLoaders.begin(), kLoaders.end(), upper) != kLoaders.end();
}

// A process may end between the open and the read, and the read then fails
// (ESRCH): that is nothing read, never an exception (a stream's buffer read
// through iterators throws it past every check).
std::optional<std::string> ReadWhole(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    std::array<char, 4096> buffer{};
    // Files in /proc do not tell their length in advance, so the loop goes on until read returns
    // 0.
    for (;;) {
        const ssize_t count = read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            close(fd);
            // An error part way drops the text read so far, so a caller never parses half a file.
            if (count < 0) {
                return std::nullopt;
            }
            return text;
        }
        text.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

struct StatFields {
    char state = '?';
    pid_t parent = 0;
    std::uint64_t startTime = 0;
};

// The command name in /proc/PID/stat may hold blanks and ')', so the fields
// are read after the last ')'.
std::optional<StatFields> ReadStat(const std::string& procRoot, pid_t pid) {
    const auto text = ReadWhole(procRoot + "/" + std::to_string(pid) + "/stat");
    if (!text) {
        return std::nullopt;
    }
    const auto close = text->rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(text->substr(close + 1));
    StatFields stat;
    long long parent = 0;
    fields >> stat.state >> parent;
    std::string skipped;
    // State and parent were fields 3 and 4; the seventeen from 5 to 21 are read as words and
    // dropped.
    for (int field = 5; field < 22 && fields; ++field) {  // up to the start time, field 22
        fields >> skipped;
    }
    fields >> stat.startTime;
    if (!fields) {
        return std::nullopt;
    }
    stat.parent = static_cast<pid_t>(parent);
    return stat;
}

std::optional<uid_t> ReadRealUid(const std::string& procRoot, pid_t pid) {
    std::ifstream in(procRoot + "/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Uid:", 0) == 0) {
            std::istringstream values(line.substr(4));
            unsigned long long uid = 0;
            // The line lists real, effective, saved and filesystem ids in that order, so the first
            // number is the real one.
            if (values >> uid) {
                return static_cast<uid_t>(uid);
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string ReadExeTarget(const std::string& procRoot, pid_t pid) {
    const std::string link = procRoot + "/" + std::to_string(pid) + "/exe";
    std::array<char, 4096> buffer{};
    const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
    // readlink cuts a long target without saying so; a full buffer may be such a cut and counts as
    // unknown.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return {};
    }
    std::string target(buffer.data(), static_cast<std::size_t>(length));
    // Linux adds this to the link when the program file was removed or replaced while running;
    // left in place, the path would no longer end in the program's name.
    static constexpr std::string_view kDeleted = " (deleted)";
    if (target.ends_with(kDeleted)) {
        target.resize(target.size() - kDeleted.size());
    }
    return target;
}

std::optional<pid_t> PidOf(const char* entry) {
    if (*entry == '\0') {
        return std::nullopt;
    }
    long long pid = 0;
    for (const char* p = entry; *p != '\0'; ++p) {
        // Names such as "self" or "12a" are no process directories.
        if (*p < '0' || *p > '9' || pid > 1'000'000'000) {
            return std::nullopt;
        }
        pid = pid * 10 + (*p - '0');
    }
    return static_cast<pid_t>(pid);
}

// Signals `id` only while it is still the process that was seen. A pidfd holds
// the process, so the start time checked through it cannot change under us.
bool SignalSame(const ProcessId& id, int signal, const ProcessScope& scope) {
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    // Opened before the start time is read. The other way round, the pid could pass to a new
    // process between the check and the opening.
    const long fd = syscall(SYS_pidfd_open, id.pid, 0);
    if (fd >= 0) {
        const auto now = ReadStat(scope.procRoot, id.pid);
        long sent = -1;
        if (now && now->startTime == id.startTime) {
            sent = syscall(SYS_pidfd_send_signal, static_cast<int>(fd), signal, nullptr, 0);
        }
        close(static_cast<int>(fd));
        return sent == 0;
    }
#endif
    // Without a pidfd the same comparison is made by pid. If the process has gone, ReadStat finds
    // nothing or another start time, and no signal is sent.
    const auto now = ReadStat(scope.procRoot, id.pid);
    return now && now->startTime == id.startTime && kill(id.pid, signal) == 0;
}

}  // namespace

std::vector<std::string> ImageNamesOf(std::string_view exeTarget, std::string_view cmdline) {
    std::vector<std::string> names;
    AddNames(names, exeTarget);
    std::array<std::string_view, 3> argv{};
    std::size_t start = 0;
    for (std::string_view& argument : argv) {
        if (start >= cmdline.size()) {
            break;
        }
        const auto end = cmdline.find('\0', start);
        argument = cmdline.substr(start, end == std::string_view::npos ? end : end - start);
        // Steps over the NUL that ends each argument: "wine\0hl.exe\0" gives wine, then hl.exe.
        start = end == std::string_view::npos ? cmdline.size() : end + 1;
    }
    AddNames(names, argv[0]);
    // "wine X.exe", or a shell running wine's start script: X is the client.
    if (IsWineLoader(FileNamePart(argv[0])) || IsWineLoader(FileNamePart(exeTarget))) {
        AddNames(names, argv[1]);
    } else if (IsWineLoader(FileNamePart(argv[1]))) {
        // For /bin/sh /usr/bin/wine hl.exe the second argument is the loader, so the third names
        // the client.
        AddNames(names, argv[2]);
    }
    return names;
}

bool MatchesName(const std::vector<std::string>& imageNames, std::string_view name) {
    const std::string wanted = UpperAscii(name);
    std::string native;
    // The Linux builds run under other names, so asking for hl.exe also finds hl_linux.
    if (wanted == "HL.EXE") {
        native = "HL_LINUX";
    } else if (wanted == "HL2.EXE") {
        native = "HL2_LINUX";
    }
    return std::any_of(imageNames.begin(), imageNames.end(), [&](const std::string& image) {
        const std::string upper = UpperAscii(image);
        return upper == wanted || (!native.empty() && upper == native);
    });
}

std::vector<ProcessEntry> ListProcesses(const ProcessScope& scope) {
    std::vector<ProcessEntry> entries;
    DIR* dir = opendir(scope.procRoot.c_str());
    if (dir == nullptr) {
        return entries;
    }
    const uid_t self = getuid();
    const pid_t own = getpid();
    while (const dirent* entry = readdir(dir)) {
        const auto pid = PidOf(entry->d_name);
        // Leaving itself out keeps this program from signalling itself by name.
        if (!pid || *pid == own) {
            continue;
        }
        const auto uid = ReadRealUid(scope.procRoot, *pid);
        const auto stat = ReadStat(scope.procRoot, *pid);
        // A zombie (Z) or dead (X) process has ended, though its entry may linger until the parent
        // collects it; listing it would report a client as still running.
        if (!uid || *uid != self || !stat || stat->state == 'Z' || stat->state == 'X') {
            continue;
        }
        if (scope.parent && stat->parent != *scope.parent) {
            continue;
        }
        // An unreadable command line counts as empty, which leaves the exe link as the only source
        // of names.
        const auto cmdline =
            ReadWhole(scope.procRoot + "/" + std::to_string(*pid) + "/cmdline").value_or("");
        ProcessEntry process{{*pid, stat->startTime},
                             stat->parent,
                             ImageNamesOf(ReadExeTarget(scope.procRoot, *pid), cmdline)};
        if (!process.imageNames.empty()) {
            entries.push_back(std::move(process));
        }
    }
    closedir(dir);
    return entries;
}

bool IsProcessRunning(std::string_view name, const ProcessScope& scope) {
    const auto processes = ListProcesses(scope);
    return std::any_of(processes.begin(), processes.end(), [&](const ProcessEntry& process) {
        return MatchesName(process.imageNames, name);
    });
}

std::vector<ProcessId> KillProcess(std::string_view name, const ProcessScope& scope) {
    std::vector<ProcessId> signalled;
    for (const ProcessEntry& process : ListProcesses(scope)) {
        // Only ids whose signal was really sent are returned, as KillLeftovers later acts on such
        // a list.
        if (MatchesName(process.imageNames, name) && SignalSame(process.id, SIGTERM, scope)) {
            signalled.push_back(process.id);
        }
    }
    return signalled;
}

std::vector<ProcessId> KillLeftovers(const std::vector<ProcessId>& ended,
                                     const ProcessScope& scope) {
    std::vector<ProcessId> signalled;
    for (const ProcessId& id : ended) {
        // Looked up by id, not by name, so a client started since then is left alone. If pid 4242
        // had start time 900 and now shows 1500, SignalSame refuses it.
        const auto now = ReadStat(scope.procRoot, id.pid);
        if (now && now->state != 'Z' && now->state != 'X' && SignalSame(id, SIGKILL, scope)) {
            signalled.push_back(id);
        }
    }
    return signalled;
}

}  // namespace vistral::launch
