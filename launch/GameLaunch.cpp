/*
 * Takes a chosen grid row to a started game in two stages, using the windows through LaunchHost
 * and the system through LaunchProcesses. Run checks the row, asks the user what is needed, sends
 * running game clients a termination signal and hands the rest to host.After. Finish, run after
 * the wait, kills what is left of those clients, handles the anti-cheat client, builds the command
 * line and starts it. waiting_ links the two: it is set while the second stage is pending and
 * makes Run ignore further requests. SystemProcesses is the implementation of LaunchProcesses that
 * works on real processes.
 */
#include "launch/GameLaunch.h"

#include <sys/stat.h>

#include <cstdlib>

#include "launch/ArgumentCheck.h"
#include "launch/CommandLine.h"
#include "launch/ProcessStart.h"
#include "launch/SteamLaunch.h"
#include "scan/RowRules.h"

namespace vistral::launch {

bool SystemProcesses::IsRunning(std::string_view name) {
    return IsProcessRunning(name);
}

std::vector<ProcessId> SystemProcesses::Kill(std::string_view name) {
    return KillProcess(name);
}

void SystemProcesses::KillLeftovers(const std::vector<ProcessId>& ended) {
    launch::KillLeftovers(ended);
}

// Links are followed; a folder does not count, anything else that exists does.
bool SystemProcesses::FileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::optional<StartError> SystemProcesses::Start(const std::vector<std::string>& arguments) {
    const char* pathList = std::getenv("PATH");
    const auto program = ProgramArguments(arguments, pathList ? pathList : "");
    if (!program) {
        // ProgramArguments gives nothing in just two cases, so the kind of the name tells which
        // one it was. It hands an empty list back as it is, so front() exists here.
        return StartError{IsWindowsProgram(arguments.front()) ? StartError::Kind::NoWine
                                                              : StartError::Kind::NotOnPath,
                          arguments.front(), 0};
    }
    const StartResult result = StartDetached(*program);
    if (!result.started) {
        // For a Windows game this names wine, as that is the program that was executed.
        return StartError{StartError::Kind::NotExecuted,
                          program->empty() ? std::string() : program->front(), result.error};
    }
    return std::nullopt;
}

std::string StartErrorReason(const StartError& failure, const LaunchTexts& texts) {
    switch (failure.kind) {
        case StartError::Kind::NoWine:
            return texts.sWineNotFound;
        case StartError::Kind::NotOnPath:
            return FillIn(texts.sProgramNotOnPath, failure.program);
        case StartError::Kind::NotExecuted:
            break;
    }
    return SystemErrorText(failure);
}

std::string ConfirmationText(const LaunchRow& row, const LaunchTexts& texts) {
    return texts.sConnectToServer + row.address + "\n\r" + texts.sMapLabel + row.map + "\n\r" +
           texts.sPlayersLabel + row.players + " ?";
}

GameLaunch::GameLaunch(LaunchHost& host, LaunchProcesses& processes)
    : host_(host), processes_(processes) {}

std::optional<std::string> GameLaunch::Run(const LaunchRow& row, const LaunchSettings& settings,
                                           const LaunchTexts& texts) {
    // The placeholder row and a watched server that did not answer.
    if (waiting_ || row.address.empty() || row.players.empty()) {
        return std::nullopt;
    }
    if (ServerIsFull(row.players)) {
        host_.Error(texts.sServerFull);
        // From here on each way out returns the address, even a refusal or a cancel; only the rows
        // dropped above return nothing.
        return row.address;
    }
    // The folder comes from whatever host answered and goes to the game as
    // one argument: it must not read as an option, a command or a path.
    if (!IsGameFolderName(row.gameFolder)) {
        host_.Message(texts.sLaunchError + "\n" +
                      FillIn(texts.sBadGameFolder, ShownGameFolder(row.gameFolder),
                             std::to_string(kGameFolderMaxLength)));
        return row.address;
    }
    if (settings.conf && !host_.Confirm(ConfirmationText(row, texts))) {
        return row.address;
    }
    std::optional<std::string> password;
    if (WantsPassword(row.passwordFlag)) {
        password = host_.Password(texts.sEnterPassword, texts.sPasswordPrompt, row.address);
        if (!password) {
            return row.address;
        }
        // Passed as typed, but a line break pasted in would end the game's
        // console command early and run the rest as another one.
        if (HasControlCharacter(*password)) {
            host_.Error(texts.sPasswordControlCharacter);
            return row.address;
        }
    }
    host_.Joining();
    host_.CloseDetails();
    host_.Minimise();
    // Both games are ended, whichever one the row needs.
    std::vector<ProcessId> ended = processes_.Kill("hl.exe");
    for (const ProcessId& id : processes_.Kill("hl2.exe")) {
        ended.push_back(id);
    }
    // Set before After: a host that ran the continuation at once would otherwise leave it true for
    // good.
    waiting_ = true;
    // All but this is captured by value, because Run and its reference parameters may be gone when
    // the continuation runs.
    host_.After(kClientEndWait, [this, row, settings, texts, password, ended] {
        // Cleared first, so that no early return in Finish can block later launches.
        waiting_ = false;
        Finish(row, settings, texts, password, ended);
    });
    return row.address;
}

void GameLaunch::Finish(const LaunchRow& row, const LaunchSettings& settings,
                        const LaunchTexts& texts, const std::optional<std::string>& password,
                        const std::vector<ProcessId>& ended) {
    processes_.KillLeftovers(ended);
    const bool goldSrc = IsGoldSrc(row.engine);
    if (settings.CDRun) {
        // The old client is ended for either engine, but started again only for GoldSrc.
        processes_.Kill("cdeath.exe");
        if (goldSrc) {
            // The first warning shown carries a tick that ends them, this one's
            // second included.
            bool first = true;
            bool silenced = false;
            const auto warn = [&](const std::string& text) {
                if (silenced) {
                    return;
                }
                // With the path missing and the client not running, the first box has the tick and
                // the second is plain, or is skipped if the first was ticked.
                if (!first) {
                    host_.Warning(text);
                } else if (host_.WarningWithTick(text, texts.sDontWarnAgain)) {
                    silenced = true;
                    host_.AnticheatOff();
                }
                first = false;
            };
            if (processes_.FileExists(settings.cdp)) {
                processes_.Start({settings.cdp});
            } else {
                warn(texts.sAnticheatPathNotFound);
            }
            if (!processes_.IsRunning("cdeath.exe")) {
                warn(texts.sAnticheatNotRunning);
            }
        }
    }
    std::vector<std::string> arguments;
    if (goldSrc ? settings.Steam : settings.Steam2) {
        auto steam = SteamArguments(goldSrc ? settings.SteamPath : settings.SteamPath2, row.address,
                                    password);
        if (!steam) {
            host_.Restore();
            host_.Message(texts.sLaunchError);
            return;
        }
        arguments = std::move(*steam);
        // Needs at least two elements from SteamArguments; any after them stay out of
        // LastCommandLine.
        lastCommandLine_ = QuoteArgument(arguments[0]) + " " + QuoteArgument(arguments[1]);
    } else {
        const GameCommand command{goldSrc ? settings.Path : settings.Path2, row.gameFolder,
                                  password, goldSrc ? settings.Param : settings.Param2,
                                  row.address};
        // Recorded before the start, so a failed attempt can be read back too.
        lastCommandLine_ = CommandLineText(command);
        arguments = CommandArguments(command);
    }
    if (const auto failure = processes_.Start(arguments)) {
        // Run minimised the window, so it has to come back before the box is shown.
        host_.Restore();
        host_.Message(texts.sLaunchError + "\n" + StartErrorReason(*failure, texts));
        return;
    }
    if (settings.Eoc) {
        host_.CloseMain();
    }
}

}  // namespace vistral::launch
