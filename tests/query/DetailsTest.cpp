/*
 * Checks how the bytes of a players or rules reply become sorted players, ordered rules, a short
 * summary and a grid of text cells. Two helpers build replies byte by byte, so a test can cut them
 * short, split them in parts or give them a false count. Rules pass through two steps: RulesText
 * takes the text out of a datagram and DecodeRules splits that text into pairs, which lets parts
 * be joined in between. The summary and grid tests start from ready-made lists and need no reply
 * bytes. No state is shared between tests.
 */
#include "query/Details.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ReplyBuilder.h"

namespace vistral {
namespace {

using test::ReplyBuilder;

// A players reply: count byte, then index, name, score and time per record.
std::string PlayersReply(std::uint8_t count,
                         const std::vector<std::pair<std::string, std::int32_t>>& records) {
    // The count is passed apart from the records so that a reply can announce more records than it
    // carries.
    ReplyBuilder reply('D');
    reply.Byte(count);
    std::uint8_t index = 0;
    for (const auto& [name, score] : records) {
        reply.Byte(index++).Text(name).Int32(score).Int32(0x43000000);
    }
    return reply.Bytes();
}

// The count is narrowed to one byte and followed by a zero byte, so a list of more than 255 rules
// would announce a wrong count.
std::string RulesReply(const std::vector<std::pair<std::string, std::string>>& rules) {
    ReplyBuilder reply('E');
    reply.Byte(static_cast<std::uint8_t>(rules.size())).Byte(0);
    for (const auto& [name, value] : rules) {
        reply.Text(name).Text(value);
    }
    return reply.Bytes();
}

// The second byte alone decides the result: 0x30 is added to it after D0 and 0x70 after D1. So D0
// 9F gives 9F + 30 = CF, and D1 80 gives 80 + 70 = F0.
TEST(ConvertCyrillicName, MapsTwoByteCyrillicOntoWindows1251) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\xD0\x9F\xD1\x80\xD0\xB8", "\xCF\xF0\xE8"},  // При
        {"\xD0\x90\xD0\xBF", "\xC0\xEF"},              // А, п: the ends of the D0 range
        {"\xD1\x8F", "\xFF"},                          // я
        {"\xD0\x81", "\xB1"},                          // Ё by the same arithmetic
        {"abc", "abc"},
        {"\xE2\x98\x85", "\xE2\x98\x85"},  // other sequences untouched
        {"x\xD0", "x\xD0"},                // a lead byte at the end stays
        {"\xD1", "\xD1"},
    };
    for (const auto& [name, converted] : cases) {
        EXPECT_EQ(ConvertCyrillicName(name), converted);
    }
}

TEST(DecodePlayers, ReadsNamesAndSignedFragsAndSortsTheEntries) {
    // 300 and 256 need more than the lowest score byte, which alone would read as 44 and 0.
    const std::string reply = PlayersReply(
        4, {{"zed", 300}, {"\xD0\x9F\xD1\x80\xD0\xB8", -1}, {"Bob", 256}, {"alice", 0}});
    // Plain byte order would put "Bob" before "alice", so the expected order ignores case. The
    // converted name starts with CF and comes last, which holds only if bytes are compared as
    // unsigned.
    const std::vector<Player> expected{
        {"alice", 0}, {"Bob", 256}, {"zed", 300}, {"\xCF\xF0\xE8", -1}};
    EXPECT_EQ(DecodePlayers(reply), expected);
}

TEST(DecodePlayers, ScoreBytesAreLittleEndianSigned) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"\xFF\xFF\xFF\xFF", -1}, {"\x2C\x01\x00\x00", 300}, {"\x00\x01\x00\x00", 256}};
    for (const auto& [bytes, frags] : cases) {
        // The score's length of 4 is given explicitly because the bytes contain zeros: a view made
        // from the pointer alone would be empty for 00 01 00 00. Lowest byte first, 2C 01 00 00 is
        // 44 + 1 * 256 = 300.
        const std::string reply = ReplyBuilder('D')
                                      .Byte(1)
                                      .Byte(0)
                                      .Text("p")
                                      .Raw(std::string_view(bytes, 4))
                                      .Int32(0)
                                      .Bytes();
        const auto players = DecodePlayers(reply);
        // An assertion rather than an expectation, since the next line would index an empty
        // vector.
        ASSERT_EQ(players.size(), 1u);
        EXPECT_EQ(players[0].frags, frags);
    }
}

// A name runs to its zero byte whatever it holds: a control or direction
// character inside it neither ends it nor moves the records after it.
TEST(DecodePlayers, NamesRunToTheirZeroByteWhateverTheyHold) {
    // The override character's literal is split before "exe.lave" because a hex escape takes every
    // hex digit that follows, and the "e" would become part of it.
    const std::pair<std::string, std::string> cases[] = {
        {"tab\there", "tab\there"},
        {"esc\x1B[31mred", "esc\x1B[31mred"},
        {"line\nfeed", "line\nfeed"},
        {"cr\rlf", "cr\rlf"},
        {"\x01\x02\x1F", "\x01\x02\x1F"},
        {"del\x7F", "del\x7F"},
        {"\xE2\x80\xAE"
         "exe.lave",
         "\xE2\x80\xAE"
         "exe.lave"},                                                // right-to-left override
        {"\xE2\x81\xA6x\xE2\x81\xA9", "\xE2\x81\xA6x\xE2\x81\xA9"},  // an isolate around x
        {"\xE2\x80\x8B\xE2\x80\x8B", "\xE2\x80\x8B\xE2\x80\x8B"},    // zero-width spaces only
        {"\xD0\x9F\t\xD1\x80", "\xCF\t\xF0"},  // Cyrillic around a tab, converted
        {"", ""},
    };
    for (const auto& [name, decoded] : cases) {
        SCOPED_TRACE(name);
        // The record after the tested name shows whether decoding found the right end: a name
        // ended too early or too late would spoil the name or score of "last".
        const std::string reply = PlayersReply(3, {{"first", 12}, {name, -7}, {"last", 300}});
        std::vector<Player> players = DecodePlayers(reply);
        std::vector<Player> expected{{"first", 12}, {decoded, -7}, {"last", 300}};
        const auto byName = [](const Player& a, const Player& b) { return a.name < b.name; };
        // Both lists are put in the same plain byte order, so the test does not depend on where
        // the decoder sorts unusual names. The three names of a case differ, so the order is
        // unambiguous.
        std::sort(players.begin(), players.end(), byName);
        std::sort(expected.begin(), expected.end(), byName);
        EXPECT_EQ(players, expected);
    }
}

TEST(DecodePlayers, StopsAtTheEndOfTheDatagram) {
    // Each record ends in a four-byte score and a four-byte time. Cutting 4 bytes removes just the
    // last time, while cutting 5 also takes a byte of the last score. The cut at 6 keeps the
    // header and count byte, the cut at 5 the header alone.
    const std::string two = PlayersReply(2, {{"one", 1}, {"two", 2}});
    const struct {
        std::string reply;
        std::size_t players;
    } cases[] = {
        {PlayersReply(0, {}), 0},
        {PlayersReply(200, {{"one", 1}, {"two", 2}}), 2},  // count beyond the records
        {two.substr(0, two.size() - 4), 2},                // last time missing: not read anyway
        {two.substr(0, two.size() - 5), 1},                // last score cut: record dropped
        {two.substr(0, 6), 0},
        {two.substr(0, 5), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodePlayers(c.reply).size(), c.players) << c.reply.size();
    }
}

TEST(DecodeRules, ReadsPairsInReplyOrder) {
    // The names are not in alphabetical order, so sorting them as players are sorted would fail
    // here. An empty value still makes a pair.
    const std::string reply =
        RulesReply({{"mp_timelimit", "20"}, {"sv_gravity", "800"}, {"nextlevel", ""}});
    const std::vector<Rule> expected{
        {"mp_timelimit", "20"}, {"sv_gravity", "800"}, {"nextlevel", ""}};
    EXPECT_EQ(DecodeRules(RulesText(reply)), expected);
}

TEST(DecodeRules, JoinsSplitPartsAndLeavesOutAnUnclosedLastPair) {
    const std::string whole = RulesReply({{"a", "1"}, {"bb", "22"}, {"ccc", "333"}});
    const std::string header = "\xFE\xFF\xFF\xFF\x01\x02\x03\x04";
    // Split inside the value of "bb".
    const std::size_t cut = whole.find("22") + 1;
    const std::string first = header + '\x02' + whole.substr(0, cut);
    const std::string second = header + '\x12' + whole.substr(cut);
    // The second part's text starts after 9 bytes, the 8 of the header and the part byte. Joining
    // must come before decoding, or the halves of "22" would never meet.
    const std::string joined = RulesText(first) + RulesText(second, 9);
    const std::vector<Rule> all{{"a", "1"}, {"bb", "22"}, {"ccc", "333"}};
    EXPECT_EQ(DecodeRules(joined), all);
    const std::vector<Rule> firstOnly{{"a", "1"}};
    // The first part alone ends in a "2" without its zero byte, so "bb" is left out instead of
    // being given a shortened value.
    EXPECT_EQ(DecodeRules(RulesText(first)), firstOnly);
    EXPECT_TRUE(DecodeRules(RulesText(whole.substr(0, 7))).empty());
    EXPECT_TRUE(DecodeRules("").empty());
}

TEST(SummarizeDetails, AppliesTheRuleTableInReplyOrder) {
    const SelectedServer server{"Counter-Strike", "de_dust", "0", "1.1.2.5+/47"};
    struct Case {
        std::vector<Rule> rules;
        DetailsSummary summary;
    };
    // Order matters for the time: mp_timelimit puts its text in front of what is there, while
    // amx_timeleft replaces it all. In the third case "20 min" is replaced by " (05:12 left)",
    // then "30 min" and "40 min" go in front in turn. Friendly fire is "Yes" for exactly "1", and
    // stays empty without the rule. Names match by case, so MP_TIMELIMIT adds nothing.
    const Case cases[] = {
        {{{"amx_timeleft", "05:12"}, {"mp_timelimit", "20"}},
         {"Counter-Strike;  Map: de_dust", "20 min (05:12 left)", "", "", "", "1.1.2.5+/47"}},
        {{{"mp_timelimit", "20"}, {"amx_timeleft", "05:12"}},
         {"Counter-Strike;  Map: de_dust", " (05:12 left)", "", "", "", "1.1.2.5+/47"}},
        {{{"mp_timelimit", "20"},
          {"amx_timeleft", "05:12"},
          {"mp_timelimit", "30"},
          {"mp_timelimit", "40"}},
         {"Counter-Strike;  Map: de_dust", "40 min30 min (05:12 left)", "", "", "", "1.1.2.5+/47"}},
        {{{"mp_friendlyfire", "1"}},
         {"Counter-Strike;  Map: de_dust", "", "Yes", "", "", "1.1.2.5+/47"}},
        {{{"mp_friendlyfire", "1.0"}},
         {"Counter-Strike;  Map: de_dust", "", "No", "", "", "1.1.2.5+/47"}},
        {{{"csguard_version", "1"},
          {"hlguard_version", "2"},
          {"cdversion", "4.3"},
          {"hlg_version", "3"}},
         {"Counter-Strike;  Map: de_dust", "", "", "", "CDeath v4.3;  HLG v3; ", "1.1.2.5+/47"}},
        {{{"statsme_version", "2.8"},
          {"amxmodx_version", "1.8"},
          {"amx_version", "0.9"},
          {"chicken_version", "1"},
          {"metamod_version", "1.19"},
          {"clanmod_version", "2"},
          {"MP_TIMELIMIT", "9"}},
         {"Counter-Strike;  Map: de_dust", "", "",
          "SM v2.8; AMXX v1.8; Amx v0.9; Chicken v1; MM v1.19; CM v2; ", "", "1.1.2.5+/47"}},
        {{{"amx_nextmap", "de_aztec"}},
         {"Counter-Strike;  Map: de_dust;  Next: de_aztec", "", "", "", "", "1.1.2.5+/47"}},
        {{{"amx_nextmap", ""}}, {"Counter-Strike;  Map: de_dust", "", "", "", "", "1.1.2.5+/47"}},
    };
    for (const auto& c : cases) {
        // The message reads the first rule, so a case added here needs at least one.
        EXPECT_EQ(SummarizeDetails(c.rules, server), c.summary) << c.rules.front().name;
    }
}

TEST(SummarizeDetails, SecureServerAddsTheSecurityModule) {
    // The third field, "1" here and "0" in the table above, turns the module's text on. It follows
    // whatever the rules added and keeps its leading space even when it stands alone.
    const SelectedServer secure{"Half-Life", "crossfire", "1", "1.1.2.5+"};
    EXPECT_EQ(SummarizeDetails({}, secure).anticheat, " Valve's Security Module.");
    EXPECT_EQ(SummarizeDetails({{"cdversion", "4"}}, secure).anticheat,
              "CDeath v4;  Valve's Security Module.");
}

TEST(DetailsGridCells, PlacesPlayersAndRulesSideBySide) {
    const DetailsHeaders headers{"Nick", "Kills", "Rule", "Value"};
    const auto empty = DetailsGridCells({}, {}, headers);
    // The header row is followed by as many rows as the longer list needs, but at least one: two
    // empty lists still give a blank row.
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0], headers);
    // The extra parentheses keep the macro from taking the commas inside the braces as argument
    // separators.
    EXPECT_EQ(empty[1], (DetailsRow{"", "", "", ""}));

    std::vector<Player> players{{"a", 1}, {"b", -2}, {"c", 3}};
    std::vector<Rule> rules;
    for (int i = 0; i < 20; ++i) {
        rules.push_back({"r" + std::to_string(i), std::to_string(i)});
    }
    // Row i holds player i - 1 and rule i - 1. With 3 players and 20 rules there are 1 + 20 = 21
    // rows, and from row 4 on the player cells are blank.
    const auto grid = DetailsGridCells(players, rules, headers);
    ASSERT_EQ(grid.size(), 21u);
    EXPECT_EQ(grid[2], (DetailsRow{"b", "-2", "r1", "1"}));
    EXPECT_EQ(grid[4], (DetailsRow{"", "", "r3", "3"}));
    EXPECT_EQ(grid[20], (DetailsRow{"", "", "r19", "19"}));
}

}  // namespace
}  // namespace vistral
