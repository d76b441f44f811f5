/*
 * Pins down how a game's command line is built, as one text and as an argument vector, and how
 * quoting and splitting undo each other. The first tests compare tables of inputs with exact
 * results, where blanks, quotes and backslashes matter to the character. The last test builds real
 * folders and files to see which wine a PATH search picks and when a program is run through it.
 */
#include "launch/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Children.h"

namespace vistral::launch {
namespace {

using Args = std::vector<std::string>;

// Each row is checked both ways: QuoteArgument must give the quoted form, and SplitParameters must
// read that form back as one argument. A backslash is doubled only where a quote follows it, as in
// x\"y, which becomes "x\\\"y" with the inner quote escaped too.
TEST(CommandArguments, QuotingReadsBackAsTheSameSingleArgument) {
    const std::pair<std::string, std::string> cases[] = {
        {"cstrike", "cstrike"},
        {"my mod", "\"my mod\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\Half Life\\", "\"C:\\Half Life\\\\\""},  // a closing backslash is doubled
        {"a\\\\b c", "\"a\\\\b c\""},                  // inner backslashes stay
        {"x\\\"y", "\"x\\\\\\\"y\""},
        {"C:\\games\\mod", "C:\\games\\mod"},  // no blank, nothing to quote
        {"-dev", "-dev"},
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(QuoteArgument(text), quoted) << text;
        EXPECT_EQ(SplitParameters(quoted), Args{text}) << text;
    }
}

// Quotes group without ending an argument, so -a"b c"d is the single argument -ab cd, and "" alone
// gives an empty one. A backslash before a blank is an ordinary character, one before a quote
// makes the quote literal, and an unclosed quote runs to the end of the text.
TEST(CommandArguments, ParametersSplitAtBlanksWithQuotesGrouping) {
    const std::pair<const char*, Args> cases[] = {
        {"-console -unsecure -noauth -nomaster", {"-console", "-unsecure", "-noauth", "-nomaster"}},
        {"", {}},
        {"   \t ", {}},
        {"  -console\t\t-steam  ", {"-console", "-steam"}},
        {"+exec \"my config.cfg\" -w 800", {"+exec", "my config.cfg", "-w", "800"}},
        {"+name \"\"", {"+name", ""}},
        {"-a\"b c\"d", {"-ab cd"}},
        {"C:\\dir\\ \\\"q\\\"", {"C:\\dir\\", "\"q\""}},
        {"\"open", {"open"}},
    };
    for (const auto& [parameters, arguments] : cases) {
        EXPECT_EQ(SplitParameters(parameters), arguments) << parameters;
    }
}

struct CommandCase {
    const char* what;
    GameCommand command;
    std::string text;
    Args arguments;
};

// The two forms differ on purpose in these rows. The text holds the password as typed, without
// quotes, while the vector keeps it as one argument whatever it contains. Folder and address are
// quoted in the text when they hold blanks. An empty password or folder leaves two blanks in the
// text and an empty string in the vector.
TEST(CommandArguments, TextAndVectorOfTheGameCommand) {
    const std::string param = "-console -unsecure -noauth -nomaster";
    const CommandCase cases[] = {
        {"GoldSrc with a password",
         {"d:\\valve\\hl.exe", "cstrike", "secret", param, "127.0.0.4:27015"},
         "d:\\valve\\hl.exe -game cstrike +password secret " + param + " +connect 127.0.0.4:27015",
         {"d:\\valve\\hl.exe", "-game", "cstrike", "+password", "secret", "-console", "-unsecure",
          "-noauth", "-nomaster", "+connect", "127.0.0.4:27015"}},
        {"empty password: one blank before the parameters",
         {"/g/hl.exe", "valve", "", "-console", "127.0.0.4:27015"},
         "/g/hl.exe -game valve +password  -console +connect 127.0.0.4:27015",
         {"/g/hl.exe", "-game", "valve", "+password", "", "-console", "+connect",
          "127.0.0.4:27015"}},
        {"password with blanks, quotes and a leading +",
         {"/g/hl.exe", "valve", "+quit \"x\" y", "", "127.0.0.4:27015"},
         "/g/hl.exe -game valve +password +quit \"x\" y  +connect 127.0.0.4:27015",
         {"/g/hl.exe", "-game", "valve", "+password", "+quit \"x\" y", "+connect",
          "127.0.0.4:27015"}},
        {"no password, empty parameters",
         {"/home/me/Half Life/hl_linux", "cstrike", std::nullopt, "", "127.0.0.4:27015"},
         "/home/me/Half Life/hl_linux -game cstrike  +connect 127.0.0.4:27015",
         {"/home/me/Half Life/hl_linux", "-game", "cstrike", "+connect", "127.0.0.4:27015"}},
        {"folder and address from the network with blanks",
         {"/g/hl2.exe", "my \"mod\"", std::nullopt, "-console -steam", "-x +exec a"},
         "/g/hl2.exe -game \"my \\\"mod\\\"\" -console -steam +connect \"-x +exec a\"",
         {"/g/hl2.exe", "-game", "my \"mod\"", "-console", "-steam", "+connect", "-x +exec a"}},
        {"empty folder stays an argument",
         {"/g/hl.exe", "", std::nullopt, "-console", "127.0.0.4:27015"},
         "/g/hl.exe -game  -console +connect 127.0.0.4:27015",
         {"/g/hl.exe", "-game", "", "-console", "+connect", "127.0.0.4:27015"}},
    };
    for (const CommandCase& c : cases) {
        EXPECT_EQ(CommandLineText(c.command), c.text) << c.what;
        EXPECT_EQ(CommandArguments(c.command), c.arguments) << c.what;
    }
}

// Only the last four characters count: ".exe" alone is enough, while "/g/hl.exe.sh" ends otherwise
// and "/g/hlexe" lacks the dot.
TEST(CommandArguments, WindowsProgramsByTheirEndingInAnyCase) {
    const std::pair<const char*, bool> cases[] = {
        {"/g/hl.exe", true}, {"C:\\HL\\HL.EXE", true}, {"x.ExE", true},
        {".exe", true},      {"/g/hl_linux", false},   {"/g/hl.sh", false},
        {"/g/exe", false},   {"/g/hl.exe.sh", false},  {"/g/hlexe", false},
        {"", false},
    };
    for (const auto& [path, windows] : cases) {
        EXPECT_EQ(IsWindowsProgram(path), windows) << path;
    }
}

TEST(CommandArguments, WindowsProgramsRunThroughTheWineOnPath) {
    testing::TempFolder empty, bin, notExecutable;
    // A folder whose name merely begins with wine must not be taken for it.
    std::filesystem::create_directories(bin.path() / "wine-dir");
    const auto wine = bin.path() / "wine";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // its permissions change.
    std::ofstream(wine) << "#!/bin/sh\n";
    std::filesystem::permissions(wine, std::filesystem::perms::owner_all);
    std::ofstream(notExecutable.path() / "wine") << "#!/bin/sh\n";
    std::filesystem::permissions(notExecutable.path() / "wine", std::filesystem::perms::owner_read);
    std::filesystem::create_directories(empty.path() / "wine");  // a folder is not a program

    // The search has to pass a wine without the execute bit, a folder called wine and an empty
    // entry before it reaches the real one in the last folder.
    const std::string path =
        notExecutable.path().string() + ":" + empty.path().string() + "::" + bin.path().string();
    EXPECT_EQ(FindOnPath("wine", path), wine.string());
    EXPECT_EQ(ProgramArguments({"/g/HL.Exe", "-game", "x"}, path),
              (Args{wine.string(), "/g/HL.Exe", "-game", "x"}));
    EXPECT_EQ(ProgramArguments({"/g/hl_linux", "-game", "x"}, path),
              (Args{"/g/hl_linux", "-game", "x"}));
    // The only wine on this PATH is a folder, so there is nothing to run the program through.
    EXPECT_EQ(ProgramArguments({"/g/hl.exe"}, empty.path().string()), std::nullopt);
    EXPECT_EQ(ProgramArguments({"/g/hl_linux"}, ""), Args{"/g/hl_linux"}) << "no wine needed";
}

}  // namespace
}  // namespace vistral::launch
