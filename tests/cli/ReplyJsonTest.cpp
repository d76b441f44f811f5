/*
 * Checks the exact JSON text printed for server replies, from single strings and objects up to
 * whole datagrams, and the parsing of a host with an optional port. The comparisons are on whole
 * strings, so the order of members, the quoting and the absence of spaces are part of what is
 * fixed here. Datagrams are built byte by byte, while the server fields are filled in directly.
 */
#include "cli/ReplyJson.h"

#include <gtest/gtest.h>

#include "../query/ReplyBuilder.h"
#include "cli/Arguments.h"
#include "cli/Json.h"

namespace vistral::cli {
namespace {

using test::ReplyBuilder;

TEST(JsonText, EscapesAndShowsNonUtf8AsWindows1251) {
    // The explicit length 3 keeps the zero byte, at which a plain literal would end. CF F0 E8 is
    // not valid UTF-8, as F0 cannot follow CF, so it is read as Windows-1251. D0 9F is valid UTF-8
    // and stays one letter instead of becoming two.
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
              R"("folder":"cstrike","game":"Counter-Strike: Source","protocol":17,"players":5,)"
              R"("max":16,"servertype":"d","os":"l","password":true,"secure":true,)"
              R"("version":"1.0.0.18+","engine":"2","bots":2})");
    // The first byte announces two players. The lower score is sent first, so the expected output,
    // 4 before -3, shows that players are ordered by frags and not by arrival.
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
    // A server reply cut to 20 bytes gives the same bare object as junk: no fields from a partly
    // read datagram are printed.
    for (const std::string& other :
         {ReplyBuilder('A').Raw("1234").Bytes(), std::string("junk"), info.substr(0, 20)}) {
        EXPECT_EQ(DatagramJson(other, ""), R"({"type":"unknown"})");
    }
}

// Counts print as numbers and flags as booleans, as a script compares them; a
// count the server did not send as a whole number is null, and a flag is set
// only by 1, as the program reads it.
TEST(ServerJson, TypesCountsAndFlags) {
    struct Case {
        std::string_view text;
        std::string_view count;
        std::string_view flag;
    };
    // 007 prints as 7, since JSON allows no leading zeros. The twenty-digit number becomes null
    // rather than wrapping or stopping at a limit, and 255 is a valid count yet a false flag.
    const Case cases[] = {
        {"0", "0", "false"},     {"1", "1", "true"},
        {"255", "255", "false"}, {"007", "7", "false"},
        {"", "null", "false"},   {"Noname Server", "null", "false"},
        {"-1", "null", "false"}, {"12x", "null", "false"},
        {"+3", "null", "false"}, {"99999999999999999999", "null", "false"},
    };
    for (const Case& c : cases) {
        ServerFields fields;
        // Every field gets the same text, so one case covers its printing as a string, a count and
        // a flag.
        for (std::string& text : fields.texts) {
            text = c.text;
        }
        const std::string json = ServerJson("i", fields, true);
        const std::string text = JsonText(c.text);
        // Text members pass through JsonText and keep their quotes; counts and flags go in bare.
        // Here ping stands between engine and bots, a member the datagram output above does not
        // have.
        const std::string expected =
            std::string(R"({"type":"i","address":)") + text + R"(,"name":)" + text + R"(,"map":)" +
            text + R"(,"folder":)" + text + R"(,"game":)" + text + R"(,"protocol":)" +
            std::string(c.count) + R"(,"players":)" + std::string(c.count) + R"(,"max":)" +
            std::string(c.count) + R"(,"servertype":)" + text + R"(,"os":)" + text +
            R"(,"password":)" + std::string(c.flag) + R"(,"secure":)" + std::string(c.flag) +
            R"(,"version":)" + text + R"(,"engine":)" + text + R"(,"ping":)" +
            std::string(c.count) + R"(,"bots":)" + std::string(c.count) + "}";
        EXPECT_EQ(json, expected) << c.text;
    }
}

TEST(JsonObject, MembersJoinAnotherObject) {
    // Members takes an object already printed and joins what is inside its braces, so a file name
    // can be put ahead of a finished reply.
    EXPECT_EQ(JsonObject().Text("file", "-").Members(R"({"type":"unknown"})").Str(),
              R"({"file":"-","type":"unknown"})");
    EXPECT_EQ(JsonObject().Members(R"({"a":1})").Bool("b", false).Null("c").Str(),
              R"({"a":1,"b":false,"c":null})");
    // An empty object adds nothing, not even a comma, which would make the result invalid JSON.
    EXPECT_EQ(JsonObject().Text("file", "x").Members("{}").Str(), R"({"file":"x"})");
}

TEST(ParseHostPort, AcceptsHostWithAPortInRangeOr27015) {
    EXPECT_EQ(ParseHostPort("127.0.0.4:27016")->Text(), "127.0.0.4:27016");
    EXPECT_EQ(ParseHostPort("host.example:1")->port, 1);
    EXPECT_EQ(ParseHostPort("127.0.0.4")->Text(), "127.0.0.4:27015");
    // The default port applies only when there is no colon: "host:" is refused, not read as 27015.
    // 0 and 65536 lie just outside the accepted range, and 12x fails as a whole instead of being
    // read as 12.
    for (const char* bad :
         {"", ":27015", "host:", "host:0", "host:65536", "host:12x", "host:-1", ":"}) {
        EXPECT_FALSE(ParseHostPort(bad)) << bad;
    }
}

}  // namespace
}  // namespace vistral::cli
