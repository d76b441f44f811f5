#include "cli/ReplyJson.h"

#include <gtest/gtest.h>

#include "../query/ReplyBuilder.h"
#include "cli/Arguments.h"
#include "cli/Json.h"

namespace vistral::cli {
namespace {

using test::ReplyBuilder;

TEST(JsonText, EscapesAndShowsNonUtf8AsWindows1251) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a\"b\\c", R"("a\"b\\c")"},
        {std::string_view("\x01\n\0", 3), R"("\u0001\n\u0000")"},
        {"\xCF\xF0\xE8", "\"При\""},
        {"\xD0\x9F", "\"П\""},
    };
    for (const auto& [bytes, json] : cases) {
        EXPECT_EQ(JsonText(bytes), json);
    }
}

TEST(DatagramJson, PrintsEachKindOfReply) {
    const std::string info = test::SourceInfoReply("Arena", "de_dust", 5, 16);
    EXPECT_EQ(DatagramJson(info, "127.0.0.9:27016"),
              R"({"type":"I","address":"127.0.0.9:27016","name":"Arena","map":"de_dust",)"
              R"("folder":"cstrike","game":"Counter-Strike: Source","protocol":"17","players":"5",)"
              R"("max":"16","servertype":"d","os":"l","password":"1","secure":"1",)"
              R"("version":"1.0.0.18+","engine":"2"})");
    const std::string players = ReplyBuilder('D')
                                    .Byte(2)
                                    .Byte(0)
                                    .Text("\xD0\xAF")
                                    .Int32(-3)
                                    .Int32(0)
                                    .Byte(1)
                                    .Text("b")
                                    .Int32(4)
                                    .Int32(0)
                                    .Bytes();
    EXPECT_EQ(DatagramJson(players, ""),
              R"({"type":"D","players":[{"name":"b","frags":4},{"name":"Я","frags":-3}]})");
    const std::string rules =
        ReplyBuilder('E').Byte(1).Byte(0).Text("sv_gravity").Text("800").Bytes();
    EXPECT_EQ(DatagramJson(rules, ""),
              R"({"type":"E","rules":[{"name":"sv_gravity","value":"800"}]})");
    for (const std::string& other :
         {ReplyBuilder('A').Raw("1234").Bytes(), std::string("junk"), info.substr(0, 20)}) {
        EXPECT_EQ(DatagramJson(other, ""), R"({"type":"unknown"})");
    }
}

TEST(ParseHostPort, AcceptsOnlyHostAndAPortInRange) {
    EXPECT_EQ(ParseHostPort("127.0.0.4:27016")->Text(), "127.0.0.4:27016");
    EXPECT_EQ(ParseHostPort("host.example:1")->port, 1);
    for (const char* bad :
         {"", "host", ":27015", "host:", "host:0", "host:65536", "host:12x", "host:-1"}) {
        EXPECT_FALSE(ParseHostPort(bad)) << bad;
    }
}

}  // namespace
}  // namespace vistral::cli
