#include "launch/ArgumentCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace vistral::launch {
namespace {

TEST(ArgumentCheck, AGameFolderIsAShortPlainName) {
    const std::string longest(kGameFolderMaxLength, 'a');
    const struct {
        std::string folder;
        bool accepted;
    } cases[] = {
        {"valve", true},
        {"cstrike", true},
        {"my_mod-2.0", true},
        {"Left4Dead2", true},
        {longest, true},
        {longest + "a", false},
        {"", false},
        {"-game", false},    // read as an option
        {".hidden", false},  // a way out of the game's folder starts so
        {"../valve", false},
        {"val ve", false},
        {"valve;rm", false},
        {"valve/maps", false},
        {"ва", false},  // letters beyond ASCII
        {std::string("va\0lve", 6), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsGameFolderName(c.folder), c.accepted) << c.folder;
    }
}

TEST(ArgumentCheck, ControlCharactersAreFoundAnywhereInTheText) {
    const struct {
        std::string text;
        bool control;
    } cases[] = {
        {"secret", false},
        {"пароль", false},
        {"", false},
        {"a\tb", true},
        {"line\n", true},
        {"\x7f", true},  // DEL
        {"a\xc2\x85"
         "b",
         true},  // NEL, a C1 control
        {"\x1b[31m", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasControlCharacter(c.text), c.control) << c.text;
    }
}

TEST(ArgumentCheck, FillInReplacesBothMarksInOnePass) {
    EXPECT_EQ(FillIn("folder %1 in %2", "valve", "/games"), "folder valve in /games");
    // A mark inside what is filled in stays as it is.
    EXPECT_EQ(FillIn("%1 and %2", "%2", "b"), "%2 and b");
    EXPECT_EQ(FillIn("100%", "x"), "100%");
    EXPECT_EQ(FillIn("%3 %1", "x"), "%3 x");
}

TEST(ArgumentCheck, AShownFolderIsVisibleAndCut) {
    const std::string longest(kGameFolderMaxLength, 'a');
    EXPECT_EQ(ShownGameFolder("valve"), "valve");
    EXPECT_EQ(ShownGameFolder(longest), longest);
    EXPECT_EQ(ShownGameFolder(longest + "bc"), longest + "\u2026");
    // Control and direction characters never reach a message as themselves.
    for (const std::string hostile : {"a\nb", "a\u202eb", "\x1b[2J"}) {
        const std::string shown = ShownGameFolder(hostile);
        EXPECT_FALSE(HasControlCharacter(shown)) << shown;
        EXPECT_EQ(shown.find("\u202e"), std::string::npos) << shown;
        EXPECT_NE(shown, hostile);
    }
}

}  // namespace
}  // namespace vistral::launch
