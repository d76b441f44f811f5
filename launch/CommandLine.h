#pragma once
// The game's command line: the text the user can read, and the argument
// vector the game is really started with.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistral::launch {

// `text` as one argument of a Windows command line: quoted when it holds a
// blank, a tab or a double quote, with the backslashes and quotes inside
// escaped so that it reads back unchanged.
std::string QuoteArgument(std::string_view text);

// Splits parameters the way a Windows program reads its command line: blanks
// and tabs separate, double quotes group, \" is a quote.
std::vector<std::string> SplitParameters(std::string_view parameters);

struct GameCommand {
    std::string executable;               // Path or Path2 as stored
    std::string gameFolder;               // column 9
    std::optional<std::string> password;  // when the server asked for one
    std::string parameters;               // Param or Param2
    std::string address;                  // host:port
};

// EXE -game FOLDER [+password PASSWORD] PARAMS +connect ADDRESS, as text.
std::string CommandLineText(const GameCommand& command);

// The same as arguments: the folder, the password and the address are one
// argument each whatever they hold.
std::vector<std::string> CommandArguments(const GameCommand& command);

// Whether `path` names a Windows program (ends in ".exe", any case).
bool IsWindowsProgram(std::string_view path);

// The first executable file called `name` in the directories of `pathList`.
std::optional<std::string> FindOnPath(std::string_view name, std::string_view pathList);

// What to execute for `arguments`: a Windows program through the wine found on
// `pathList` (nothing when there is none), a program named without a folder as
// found on `pathList` (nothing when it is on none), anything else as it stands.
std::optional<std::vector<std::string>> ProgramArguments(std::vector<std::string> arguments,
                                                         std::string_view pathList);

}  // namespace vistral::launch
