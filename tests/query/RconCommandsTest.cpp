// The one-click commands' helpers: the map list of both engines' "maps *"
// output, the kick command of a hostile player name, and the output bound.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/RconCommands.h"
#include "query/RconSession.h"

namespace vistral {
namespace {

using Maps = std::vector<std::string>;

// A map is a word ending in exactly ".bsp", given without that ending and in the order listed.
// Exact repeats are dropped, but names differing only in case are both kept. An empty name, one
// holding a slash, semicolon or quote, or one over 64 characters is passed over: 64 b's stay, 65
// a's go.
TEST(ParseMapList, ReadsBothEnginesListsAndPassesNoiseOver) {
    const struct {
        std::string output;
        Maps maps;
    } cases[] = {
        {"Dir:  cstrike/maps/*.bsp\n-------------\nas_oilrig.bsp\ncs_747.bsp\nde_dust2.bsp\n",
         {"as_oilrig", "cs_747", "de_dust2"}},
        {"-------------\nPENDING:   (fs) cs_office.bsp\nPENDING:   (fs) de_nuke.bsp\r\n",
         {"cs_office", "de_nuke"}},
        {"de_dust2.bsp\nDE_DUST2.BSP\nde_dust2.bsp\n", {"de_dust2", "DE_DUST2"}},
        {"Unknown command \"maps\"\n", {}},
        {".bsp\nde_aztec.bspx\nmaps/x.bsp\nevil;quit.bsp\nbad\"q.bsp\n" + std::string(65, 'a') +
             ".bsp\n" + std::string(64, 'b') + ".bsp\n",
         {std::string(64, 'b')}},
        {"", {}},
        {"fy_pool_day.bsp", {"fy_pool_day"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(ParseMapList(c.output), c.maps);
    }
}

// The name goes between quotes on a console line, so a quote or line break in it could start a
// second command. Semicolons and control characters are refused too, while backslashes and UTF-8
// letters pass unchanged. Refusal gives no command at all, never an altered name.
TEST(KickCommand, QuotesANameOrRefusesOneThatWouldEscape) {
    const struct {
        std::string name;
        std::optional<std::string> command;
    } cases[] = {
        {"Bob the Builder", "kick \"Bob the Builder\""},
        {"Привет", "kick \"Привет\""},
        {"[TAG] x#1 \\o/", "kick \"[TAG] x#1 \\o/\""},
        {"", std::nullopt},
        {"a\" ; quit", std::nullopt},
        {"x;rcon_password y", std::nullopt},
        {"line\nquit", std::nullopt},
        {"cr\rquit", std::nullopt},
        {"tab\tname", std::nullopt},
        {std::string("nul\0quit", 8), std::nullopt},
        {"del\x7F", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KickCommand(c.name), c.command);
    }
}

TEST(RconOutput, KeepsItsBoundThenCutsAndMarks) {
    RconOutput output(10);
    EXPECT_TRUE(output.Append("12345"));
    EXPECT_TRUE(output.Append("67890"));  // exactly the bound
    EXPECT_FALSE(output.Append("x"));
    EXPECT_FALSE(output.Append("more"));
    EXPECT_TRUE(output.Cut());
    // The mark comes on top of the ten bytes kept, and once, though two appends were refused.
    EXPECT_EQ(output.Take(), "1234567890" + std::string(kOutputCutMark));

    RconOutput big(4);
    // A piece that crosses the bound is kept up to it, not dropped whole.
    EXPECT_FALSE(big.Append("abcdefgh"));
    EXPECT_EQ(big.Take(), "abcd" + std::string(kOutputCutMark));
}

}  // namespace
}  // namespace vistral
