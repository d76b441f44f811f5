/*
 * Checks the list of joined servers in memory, as text and on disk. Recording a join edits the
 * vector, newest first; formatting turns each entry into one line of tab-separated fields, and
 * parsing reverses that. Parsing is all or nothing: an error comes with an empty history. Reading
 * and writing a file build on the same format, and a read also tells a missing file from one it
 * cannot use.
 */
#include "scan/JoinHistory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vistral {
namespace {

JoinedServer Joined(const std::string& address, std::int64_t time, const std::string& name = "x") {
    return {.address = address, .name = name, .game = "cstrike", .map = "de_dust2", .time = time};
}

TEST(JoinHistory, ANewJoinGoesOnTopOncePerAddressAndTheOldestBeyondTheLimitGo) {
    std::vector<JoinedServer> history;
    RecordJoin(history, Joined("127.0.0.1:27015", 1));
    RecordJoin(history, Joined("127.0.0.2:27015", 2));
    // The address is the key: this join replaces the first entry with its new name and time, and
    // moves it to the top.
    RecordJoin(history, Joined("127.0.0.1:27015", 3, "renamed"));
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0], Joined("127.0.0.1:27015", 3, "renamed"));
    EXPECT_EQ(history[1], Joined("127.0.0.2:27015", 2));

    // Sixty new addresses push out both earlier entries. The last join, .60, is in front, and with
    // 50 kept the oldest left is .11.
    for (int i = 0; i < 60; ++i) {
        RecordJoin(history, Joined("10.0.0." + std::to_string(i + 1) + ":27015", 10 + i));
    }
    ASSERT_EQ(history.size(), kJoinHistorySize);
    EXPECT_EQ(history.front().address, "10.0.0.60:27015");
    EXPECT_EQ(history.back().address, "10.0.0.11:27015");
}

TEST(JoinHistory, AServersTextsComeBackAsTheyWentIn) {
    // The first name holds a real tab and also a backslash followed by the letter t; escaping must
    // keep the two apart. Empty texts and a time of zero are valid as well.
    const std::vector<JoinedServer> history{
        {"127.0.0.2:27015", "tab\there\nline\rcr\\back\\t", "<b>game</b>", "map\x01", 7},
        {"cs.example.net:27016", "", "", "", 0},
        {"127.0.0.3:1", "Сервер 😀 &amp; %1", "valve", "crossfire", 1'800'000'000},
    };
    const std::string bytes = FormatJoinHistory(history);
    // The line feed inside the first name must be escaped, or there would be four.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3);
    const JoinHistoryParse parse = ParseJoinHistory(bytes);
    EXPECT_EQ(parse.error, "");
    EXPECT_EQ(parse.history, history);
}

TEST(JoinHistory, ALineItCannotTakeMakesTheFileBroken) {
    const std::string good = "5\t127.0.0.2:27015\tcstrike\tde_dust2\tArena\n";
    // Fields are split at raw tabs before escapes are undone: in "a lone backslash" the tab after
    // the backslash still separates, so the error is a damaged text and not a wrong field count.
    const struct {
        const char* what;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"four fields", good + "5\t127.0.0.2:27016\tcstrike\tArena\n", "line 2: not five fields"},
        {"six fields", "5\t127.0.0.2:27015\ta\tb\tc\td\n", "line 1: not five fields"},
        {"no time", "\t127.0.0.2:27015\ta\tb\tc\n", "line 1: no time"},
        {"a negative time", "-5\t127.0.0.2:27015\ta\tb\tc\n", "line 1: no time"},
        {"a time with words", "5s\t127.0.0.2:27015\ta\tb\tc\n", "line 1: no time"},
        {"a lone backslash", "5\t127.0.0.2:27015\ta\\\tb\tc\n", "line 1: a damaged text"},
        {"an unknown escape", "5\t127.0.0.2:27015\ta\\x\tb\tc\n", "line 1: a damaged text"},
        {"no port", "5\t127.0.0.2\ta\tb\tc\n", "line 1: no server address"},
        {"a port with a sign", "5\t127.0.0.2:+27015\ta\tb\tc\n", "line 1: no server address"},
        {"an option for an address", "5\t-connect x:1\ta\tb\tc\n", "line 1: no server address"},
        {"an empty line", good + "\n", "line 2: not five fields"},
        {"too long a text", "5\t127.0.0.2:27015\t" + std::string(5000, 'a') + "\tb\tc\n",
         "line 1: a damaged text"},
    };
    for (const auto& c : cases) {
        const JoinHistoryParse parse = ParseJoinHistory(c.bytes);
        EXPECT_EQ(parse.error, c.error) << c.what;
        // The valid first line of some cases is given up too.
        EXPECT_TRUE(parse.history.empty()) << c.what;
    }
    std::string many;
    // The loop runs to 51 entries, one too many. Unlike recording a join, which drops the oldest,
    // parsing refuses the whole text.
    for (int i = 0; i <= static_cast<int>(kJoinHistorySize); ++i) {
        many += "5\t10.0.0." + std::to_string(i + 1) + ":27015\ta\tb\tc\n";
    }
    EXPECT_EQ(ParseJoinHistory(many).error, "more than 50 entries");
}

TEST(JoinHistory, TheFileIsReadAsHostileAndWrittenWhole) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("join-history-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "history.txt").string();

    JoinHistoryRead read = ReadJoinHistory(path);
    // No file yet is a normal state, flagged without an error.
    EXPECT_TRUE(read.missing);
    EXPECT_EQ(read.error, "");

    const std::vector<JoinedServer> history{Joined("127.0.0.2:27015", 9, "a\tb")};
    EXPECT_EQ(WriteJoinHistory(path, history), "");
    read = ReadJoinHistory(path);
    EXPECT_FALSE(read.missing);
    EXPECT_EQ(read.history, history);

    std::ofstream(path) << "garbage\n";
    read = ReadJoinHistory(path);
    EXPECT_EQ(read.error, path + ", line 1: not five fields");
    EXPECT_TRUE(read.history.empty());

    // Grows the file to 2 MiB. The garbage line is still at its start, yet the error must be about
    // the length.
    std::filesystem::resize_file(path, 2 << 20);
    read = ReadJoinHistory(path);
    EXPECT_NE(read.error.find("longer than"), std::string::npos) << read.error;

    std::filesystem::remove(path);
    // A directory in the file's place exists but cannot be read as a history, so it must be an
    // error and not count as missing.
    std::filesystem::create_directory(path);
    read = ReadJoinHistory(path);
    EXPECT_FALSE(read.missing);
    EXPECT_NE(read.error, "");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vistral
