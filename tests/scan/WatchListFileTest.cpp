#include "scan/WatchListFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vistral {
namespace {

TEST(ParseWatchList, LineRules) {
    const std::pair<std::string_view, std::vector<std::string>> cases[] = {
        {"a:1\nb:2\n", {"a:1", "b:2"}},
        {"a:1\r\nb:2\r\n", {"a:1", "b:2"}},
        {"a:1\r\n\r\nb:2", {"a:1", "", "b:2"}},  // empty line kept; last line without end read
        {"a\r:1\nb:2\r", {"a:1", "b:2"}},        // lone CR dropped
        {"a:1\nb:2\x1A"
         "c:3\n",
         {"a:1", "b:2"}},  // 0x1A ends the file
        {"", {}},
        {"\n", {""}},
    };
    for (const auto& [bytes, entries] : cases) {
        EXPECT_EQ(ParseWatchList(bytes), entries) << bytes;
    }
}

TEST(SaveWatchList, WritesCrLfAfterEveryEntryAndReadsBack) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vistral-watch-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "servers.scn").string();
    const std::vector<std::string> entries{"127.0.0.2:27015", "", "host.example:27016"};
    ASSERT_TRUE(SaveWatchList(path, entries));
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, "127.0.0.2:27015\r\n\r\nhost.example:27016\r\n");
    EXPECT_EQ(LoadWatchList(path), entries);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // A write that cannot be made leaves the old file whole.
    std::filesystem::create_directory(path + ".tmp");
    EXPECT_FALSE(SaveWatchList(path, {"other:1"}));
    EXPECT_EQ(LoadWatchList(path), entries);
    EXPECT_FALSE(LoadWatchList((dir / "missing.scn").string()));
    std::filesystem::remove_all(dir);
}

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WriteWatchList, RemovesATemporaryLeftByAKilledSave) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vistral-stale-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "servers.scn";
    // What a save killed after writing its temporary leaves: longer than the
    // new list, so a save that wrote over it in place would leave its tail.
    std::ofstream(path.string() + ".tmp", std::ios::binary) << std::string(100, 'x');
    EXPECT_EQ(WriteWatchList(path.string(), {"127.0.0.2:27015"}), "");
    EXPECT_EQ(Contents(path), "127.0.0.2:27015\r\n");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
    std::filesystem::remove_all(dir);
}

TEST(WriteWatchList, SaysWhyASaveFailedAndLeavesTheOldFile) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vistral-fail-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "servers.scn");  // a folder where the file goes
    struct Case {
        std::filesystem::path path;
        std::string_view says;
    };
    const Case cases[] = {
        {dir / "missing" / "servers.scn", "cannot create"},
        {dir / "servers.scn", "cannot replace"},
    };
    for (const Case& c : cases) {
        const std::string error = WriteWatchList(c.path.string(), {"127.0.0.2:27015"});
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(c.path.filename().string()), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(c.path.string() + ".tmp"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "servers.scn"));
    std::filesystem::remove_all(dir);
}

// Only a file that is not there is missing; one that is there and cannot be
// read says why, and is never taken for a first start.
TEST(ReadWatchList, TellsAMissingFileFromAnUnreadableOne) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vistral-read-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "folder.scn");
    std::filesystem::create_symlink("loop.scn", dir / "loop.scn");
    std::ofstream(dir / "list.scn", std::ios::binary) << "a:1\r\nb:2";
    struct Case {
        const char* name;
        bool missing;
        std::string_view says;  // empty when read
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"list.scn", false, "", {"a:1", "b:2"}},
        {"missing.scn", true, "", {}},
        {"folder.scn", false, "cannot read", {}},
        {"loop.scn", false, "cannot open", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WatchListRead read = ReadWatchList((dir / c.name).string());
        EXPECT_EQ(read.missing, c.missing);
        EXPECT_EQ(read.entries, c.entries);
        if (c.says.empty()) {
            EXPECT_EQ(read.error, "");
        } else {
            EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
            EXPECT_NE(read.error.find(c.name), std::string::npos) << read.error;
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vistral
