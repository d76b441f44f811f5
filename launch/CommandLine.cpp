/*
 * Builds a game's command line in two forms from one GameCommand and works out which file has to
 * be executed for it. CommandLineText writes one string, while CommandArguments makes the vector,
 * with SplitParameters breaking up the free parameter text by Windows quoting rules.
 * ProgramArguments then replaces or prefixes the first element, using IsWindowsProgram and
 * FindOnPath, so that starting it needs no further search.
 */
#include "launch/CommandLine.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vistral::launch {

std::string QuoteArgument(std::string_view text) {
    if (text.find_first_of(" \t\"") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    // Backslashes seen but not yet written, since their number in the output depends on what
    // follows. For a\"b the one held becomes three before the quote: doubled to two, plus one to
    // escape the quote.
    std::size_t backslashes = 0;
    for (const char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there they are doubled.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');  // before the closing quote
    quoted += '"';
    return quoted;
}

std::vector<std::string> SplitParameters(std::string_view parameters) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    std::size_t i = 0;
    while (i < parameters.size()) {
        const char c = parameters[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) {
                arguments.push_back(std::move(current));
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        // Set by an opening quote as well, so "" gives an empty argument instead of nothing.
        inArgument = true;
        if (c == '\\') {
            std::size_t run = 0;
            while (i < parameters.size() && parameters[i] == '\\') {
                ++run;
                ++i;
            }
            // Three backslashes and a quote give one backslash and a literal quote; two and a
            // quote give one backslash, and the quote is left for the next pass, where it opens or
            // closes a group.
            if (i < parameters.size() && parameters[i] == '"') {
                current.append(run / 2, '\\');
                if (run % 2 == 1) {
                    current += '"';
                    ++i;
                }
            } else {
                current.append(run, '\\');
            }
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
        } else {
            current += c;
        }
        ++i;
    }
    if (inArgument) {
        arguments.push_back(std::move(current));
    }
    return arguments;
}

std::string CommandLineText(const GameCommand& command) {
    std::string text = command.executable + " -game " + QuoteArgument(command.gameFolder);
    if (command.password) {
        text += " +password " + *command.password;
    }
    text += " " + command.parameters + " +connect " + QuoteArgument(command.address);
    return text;
}

std::vector<std::string> CommandArguments(const GameCommand& command) {
    std::vector<std::string> arguments{command.executable, "-game", command.gameFolder};
    if (command.password) {
        arguments.insert(arguments.end(), {"+password", *command.password});
    }
    for (std::string& parameter : SplitParameters(command.parameters)) {
        arguments.push_back(std::move(parameter));
    }
    arguments.insert(arguments.end(), {"+connect", command.address});
    return arguments;
}

bool IsWindowsProgram(std::string_view path) {
    // Without this, size() - 4 would wrap round and substr would throw.
    if (path.size() < 4) {
        return false;
    }
    const std::string_view end = path.substr(path.size() - 4);
    // Setting bit 0x20 turns 'E' (0x45) into 'e' (0x65), so .EXE and .Exe match too.
    return end[0] == '.' && (end[1] | 0x20) == 'e' && (end[2] | 0x20) == 'x' &&
           (end[3] | 0x20) == 'e';
}

std::optional<std::string> FindOnPath(std::string_view name, std::string_view pathList) {
    std::size_t start = 0;
    // The end itself is a valid start: after the colon of "/usr/bin:" start is 9, the size, and
    // the empty last entry still gets its turn.
    while (start <= pathList.size()) {
        const auto colon = pathList.find(':', start);
        const std::string_view dir =
            pathList.substr(start, colon == std::string_view::npos ? colon : colon - start);
        // An empty entry is the working directory, as the shell reads it.
        std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/";
        candidate += name;
        struct stat info {};
        // Directories usually carry the execute bit as well, so access alone would accept one.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string_view::npos) {
            break;
        }
        start = colon + 1;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> ProgramArguments(std::vector<std::string> arguments,
                                                         std::string_view pathList) {
    if (arguments.empty()) {
        return arguments;
    }
    if (!IsWindowsProgram(arguments.front())) {
        // A bare name is looked up as a shell would, never taken from the
        // working folder.
        if (arguments.front().find('/') != std::string::npos) {
            return arguments;
        }
        auto found = FindOnPath(arguments.front(), pathList);
        if (!found) {
            return std::nullopt;
        }
        arguments.front() = std::move(*found);
        return arguments;
    }
    auto wine = FindOnPath("wine", pathList);
    if (!wine) {
        return std::nullopt;
    }
    // hl.exe -game valve becomes /usr/bin/wine hl.exe -game valve when wine is found there.
    arguments.insert(arguments.begin(), std::move(*wine));
    return arguments;
}

}  // namespace vistral::launch
