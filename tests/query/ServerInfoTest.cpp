#include "query/ServerInfo.h"

#include <gtest/gtest.h>

#include "ReplyBuilder.h"
#include "query/StringList.h"
#include "query/StringWork.h"

namespace vistral {
namespace {

using test::GoldSrcInfoReply;
using test::ReplyBuilder;
using test::SourceInfoReply;

TEST(DecodeSourceInfo, FillsEveryFieldFromItsOffset) {
    const auto row =
        DecodeSourceInfo(SourceInfoReply("Arena", "de_dust", 5, 16), "127.0.0.4:27016");
    ASSERT_TRUE(row);
    const ServerFields expected{{"127.0.0.4:27016", "Arena", "de_dust", "cstrike",
                                 "Counter-Strike: Source", "17", "5", "16", "d", "l", "1", "1",
                                 "1.0.0.18+", "2", "", "2"}};
    EXPECT_EQ(*row, expected);
}

TEST(DecodeSourceInfo, EmptyNameBecomesNonameAndTheMapFollows) {
    const auto row = DecodeSourceInfo(SourceInfoReply("", "de_dust", 0, 8), "127.0.0.2:27015");
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[Field::Name], "Noname Server");
    EXPECT_EQ((*row)[Field::Map], "de_dust");
}

TEST(DecodeGoldSrcInfo, FillsEveryFieldAndTakesSecureFromTheSecondToLastByte) {
    // Modification data one byte short of its layout: the secure flag is still
    // the second-to-last byte, but the bots count cannot be placed.
    const std::string longModData = std::string("\x01") + "http://example.com" + '\0' +
                                    std::string(300, 'z') + '\0' + std::string(10, '\0');
    for (const auto& [modData, bots] :
         {std::pair{std::string(1, '\0'), "3"}, std::pair{longModData, ""}}) {
        const auto row = DecodeGoldSrcInfo(GoldSrcInfoReply("Arena", "de_dust", 5, 16, modData, 1),
                                           "127.0.0.4:27015");
        ASSERT_TRUE(row);
        const ServerFields expected{{"127.0.0.4:27015", "Arena", "de_dust", "cstrike",
                                     "Counter-Strike", "47", "5", "16", "d", "w", "0", "1",
                                     "1.1.2.5+", "1", "", bots}};
        EXPECT_EQ(*row, expected) << modData.size();
    }
}

// The bots count where the reply has one, and unknown (empty), never 0, where
// it has none.
TEST(DecodeServerInfo, TheBotsCountWhereTheReplyHasOneAndUnknownElsewhere) {
    // A modification block as the published layout has it: link, download link,
    // a NUL byte, version and size (four bytes each), type and library flags.
    const std::string modBlock = std::string("\x01") + "http://mod.example" + '\0' + '\0' + '\0' +
                                 std::string("\x02\0\0\0\x10\0\0\0\x01\x00", 10);
    const std::string goldSrc = GoldSrcInfoReply("Arena", "de_dust", 5, 16);
    // An HLTV proxy's reply ends at its secure flag: no bots byte.
    const std::string hltv = goldSrc.substr(0, goldSrc.size() - 1);
    std::string source = SourceInfoReply("Arena", "de_dust", 5, 16);
    const std::size_t sourceBots = source.find("1.0.0.22") - 5;
    std::string sourceMany = source;
    sourceMany[sourceBots] = '\xFF';
    std::string sourceNone = source;
    sourceNone[sourceBots] = '\0';
    const std::string infoString =
        ReplyBuilder('i').Text("\\hostname\\Solo\\players\\4\\max\\8\\bots\\2").Bytes();
    const struct {
        const char* what;
        std::string reply;
        const char* bots;
    } cases[] = {
        {"Source", source, "2"},
        {"Source, 255 bots", sourceMany, "255"},
        {"Source, no bots", sourceNone, "0"},
        {"GoldSrc without modification data", goldSrc, "3"},
        {"GoldSrc with a modification block",
         GoldSrcInfoReply("Arena", "de_dust", 5, 16, modBlock, 1), "3"},
        {"GoldSrc with a modification block cut short",
         GoldSrcInfoReply("Arena", "de_dust", 5, 16, modBlock.substr(0, modBlock.size() - 1), 1),
         ""},
        {"GoldSrc with bytes after the count", goldSrc + std::string("\0\x05", 2), ""},
        {"GoldSrc with a modification flag of 2",
         GoldSrcInfoReply("Arena", "de_dust", 5, 16, "\x02", 1), ""},
        {"HLTV proxy", hltv, ""},
        {"info string, whatever its keys", infoString, ""},
    };
    for (const auto& c : cases) {
        const auto row = DecodeServerInfo(c.reply, "127.0.0.4:27015");
        ASSERT_TRUE(row) << c.what;
        EXPECT_EQ((*row)[Field::Bots], c.bots) << c.what;
    }
}

TEST(DecodeInfoString, TakesEveryFieldFromItsKey) {
    const std::string reply = ReplyBuilder('i')
                                  .Raw("nfostringresponse")
                                  .Byte(0)
                                  .Text(
                                      "\\protocol\\47\\address\\127.1.2.3:27016\\players\\3"
                                      "\\hostname\\Arena\\map\\de_dust\\gamedir\\cstrike"
                                      "\\description\\CS\\max\\20\\type\\d\\os\\l"
                                      "\\password\\0\\secure\\1")
                                  .Bytes();
    // The address the reply names is not where it came from: the row is the sender's.
    const ServerFields expected{{"127.0.0.9:27015", "Arena", "de_dust", "cstrike", "CS", "47", "3",
                                 "20", "d", "l", "0", "1", "1.1.2.5+", "1", "", ""}};
    EXPECT_EQ(DecodeInfoString(reply, "127.0.0.9:27015"), expected);
    EXPECT_EQ(DecodeServerInfo(reply, "127.0.0.9:27015"), expected);
}

TEST(DecodeInfoString, MissingKeysGiveNonameButTheAddressIsTheSenders) {
    const std::string reply = ReplyBuilder('i').Text("\\hostname\\Solo").Bytes();
    const ServerFields row = DecodeInfoString(reply, "127.0.0.9:27015");
    EXPECT_EQ(row[Field::Name], "Solo");
    EXPECT_EQ(row[Field::Address], "127.0.0.9:27015");
    EXPECT_EQ(row[Field::Players], "Noname Server");
    EXPECT_EQ(row[Field::Password], "Noname Server");
}

TEST(DecodeServerInfo, DropsEveryTruncationOfAFixedLayoutWithoutReadingPastIt) {
    const std::string source = SourceInfoReply("Arena", "de_dust", 5, 16);
    const std::string goldSrc = GoldSrcInfoReply("Arena", "de_dust", 5, 16);
    // Source is complete once its secure flag is in; GoldSrc once its secure
    // flag and bots count are in behind the password flag.
    const std::size_t sourceNeeds = source.find("1.0.0.22");
    const std::size_t goldSrcNeeds = goldSrc.size() - 1;
    for (const auto& [reply, needed] :
         {std::pair{source, sourceNeeds}, std::pair{goldSrc, goldSrcNeeds}}) {
        for (std::size_t size = 0; size <= reply.size(); ++size) {
            // A copy of exactly `size` bytes, so a sanitizer sees any read beyond.
            const std::string cut = reply.substr(0, size);
            const auto row = DecodeServerInfo(cut, "127.0.0.1:27015");
            EXPECT_EQ(row.has_value(), size >= needed) << "size " << size;
        }
    }
}

// Random bytes behind an 'I' or 'm' often hold enough NULs to pass for texts;
// flags other than 0 and 1 show them for what they are.
TEST(DecodeServerInfo, AReplyWhoseFlagsAreNotZeroOrOneIsNoServer) {
    const std::string source = SourceInfoReply("Arena", "de_dust", 5, 16);
    const std::size_t sourcePassword = source.find("1.0.0.22") - 2;
    const std::string goldSrc = GoldSrcInfoReply("Arena", "de_dust", 5, 16);
    const std::size_t goldSrcPassword = goldSrc.size() - 4;
    struct Case {
        const std::string& reply;
        std::size_t at;
        char value;
        bool server;
    };
    const Case cases[] = {
        {source, sourcePassword, '\x00', true},      {source, sourcePassword, '\x02', false},
        {source, sourcePassword + 1, '\x00', true},  {source, sourcePassword + 1, 'x', false},
        {goldSrc, goldSrcPassword, '\x01', true},    {goldSrc, goldSrcPassword, '\x05', false},
        {goldSrc, goldSrc.size() - 2, '\x00', true}, {goldSrc, goldSrc.size() - 2, '\xFF', false},
    };
    for (const Case& c : cases) {
        std::string reply = c.reply;
        reply[c.at] = c.value;
        EXPECT_EQ(DecodeServerInfo(reply, "127.0.0.1:27015").has_value(), c.server)
            << reply[4] << " byte " << c.at << " = " << static_cast<int>(c.value);
    }
}

TEST(ServerRow, JoinedRowReadsBackTheSameFieldsInTheirPositions) {
    auto row = DecodeSourceInfo(SourceInfoReply("Arena", "de_dust", 5, 16), "127.0.0.4:27016");
    ASSERT_TRUE(row);
    (*row)[Field::Ping] = "12";
    const ServerRow text = JoinServerRow(*row);
    EXPECT_EQ(FieldCount(text, kRowSeparator), 16u);
    EXPECT_EQ(ExtractField(text, 2, kRowSeparator), "Arena");
    EXPECT_EQ(ExtractField(text, 13, kRowSeparator), "1.0.0.18+");
    EXPECT_EQ(ExtractField(text, 15, kRowSeparator), "12");
    EXPECT_EQ(ExtractField(text, 16, kRowSeparator), "2");
    EXPECT_EQ(SplitServerRow(text), *row);
    EXPECT_EQ(RowKey(text), "127.0.0.4:27016");
}

TEST(ServerRow, EmptyTextsAndSeparatorBytesKeepEveryFieldInPlace) {
    // "Инноваций" in UTF-8 holds D1 86: the separator byte.
    const std::string cyrillicName =
        "\xD0\x98\xD0\xBD\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x86\xD0\xB8\xD0\xB9";
    auto row = DecodeSourceInfo(ReplyBuilder('I')
                                    .Byte(17)
                                    .Text(cyrillicName)
                                    .Text("")
                                    .Text("\x1B"
                                          "e")
                                    .Text("")
                                    .Raw(std::string(2, '\0'))
                                    .Byte(1)
                                    .Byte(2)
                                    .Byte(0)
                                    .Byte('d')
                                    .Byte(0)
                                    .Byte(0)
                                    .Byte(0)
                                    .Bytes(),
                                "127.0.0.2:27015");
    ASSERT_TRUE(row);
    (*row)[Field::Ping] = "5";
    const ServerRow text = JoinServerRow(*row);
    EXPECT_EQ(FieldCount(text, kRowSeparator), 16u);
    const ServerFields back = SplitServerRow(text);
    EXPECT_EQ(back, *row);
    EXPECT_EQ(back[Field::Name], cyrillicName);
    EXPECT_EQ(back[Field::Map], "");
    EXPECT_EQ(back[Field::Folder],
              "\x1B"
              "e");
    EXPECT_EQ(back[Field::Os], std::string(1, '\0'));
    EXPECT_EQ(RowField(text, Field::Players), "1");
    EXPECT_EQ(RowField(text, Field::Ping), "5");
}

// A known count, none, and unknown each read back as they were; unknown is
// stored as the empty text, not as "0", and a row of 15 fields, from before
// the count was kept, reads as unknown.
TEST(ServerRow, TheBotsCountKnownOrUnknownReadsBackAndAnOldRowHasNone) {
    for (const char* bots : {"4", "0", ""}) {
        auto row = DecodeSourceInfo(SourceInfoReply("Arena", "de_dust", 5, 16), "127.0.0.4:27016");
        ASSERT_TRUE(row);
        (*row)[Field::Ping] = "12";
        (*row)[Field::Bots] = bots;
        const ServerRow text = JoinServerRow(*row);
        EXPECT_EQ(SplitServerRow(text), *row) << bots;
        EXPECT_EQ(RowField(text, Field::Bots), bots);
        EXPECT_EQ(ExtractField(text, 16, kRowSeparator), *bots ? bots
                                                               : "\x1B"
                                                                 "e");
    }
    const std::string old =
        "127.0.0.4:27016\x86"
        "Arena\x86"
        "de_dust\x86"
        "cstrike\x86"
        "CS\x86"
        "47\x86"
        "5\x86"
        "16\x86"
        "d\x86"
        "w\x86"
        "0\x86"
        "1\x86"
        "1.1.2.5+\x86"
        "1\x86"
        "12";
    ASSERT_EQ(FieldCount(old, kRowSeparator), 15u);
    const ServerFields fields = SplitServerRow(old);
    EXPECT_EQ(fields[Field::Ping], "12");
    EXPECT_EQ(fields[Field::Players], "5");
    EXPECT_EQ(fields[Field::Bots], "");
}

// A field set in place reads back as set, and every other field as it was:
// texts that are empty or hold the separator and escape bytes, set into rows of
// 16 fields and into shorter ones, which get empty fields up to it.
TEST(ServerRow, AFieldSetInPlaceReadsBackAndLeavesTheOthers) {
    ServerFields hostile;
    for (std::size_t i = 0; i < kRowFieldCount; ++i) {
        hostile.texts[i] = i % 3 == 0 ? ""
                                      : "f" + std::to_string(i) +
                                            "\x86\x1B"
                                            "e";
    }
    const std::string texts[] = {"",
                                 "12",
                                 "\x86",
                                 "\x1B",
                                 "\x1B"
                                 "e",
                                 "a\x86\x86"
                                 "b"};
    for (const std::string& text : texts) {
        for (std::size_t n = 1; n <= kRowFieldCount; ++n) {
            SCOPED_TRACE("field " + std::to_string(n) + " set to " + text);
            ServerRow row = JoinServerRow(hostile);
            SetRowField(row, static_cast<Field>(n), text);
            ServerFields expected = hostile;
            expected.texts[n - 1] = text;
            EXPECT_EQ(row, JoinServerRow(expected));
        }
    }
    // A row of three fields: its fourth to fifteenth come empty.
    ServerRow shortRow =
        "127.0.0.4:27015\x86"
        "Arena\x86"
        "de_dust";
    SetRowField(shortRow, Field::Ping, "7");
    ServerFields expected;
    expected[Field::Address] = "127.0.0.4:27015";
    expected[Field::Name] = "Arena";
    expected[Field::Map] = "de_dust";
    expected[Field::Ping] = "7";
    EXPECT_EQ(SplitServerRow(shortRow), expected);
    EXPECT_EQ(FieldCount(shortRow, kRowSeparator), 15u);
}

// Rows split one after the other into one ServerFields read as each alone,
// and field by field as RowField reads them: short rows, separator runs and a
// row that ends in a separator among them.
TEST(ServerRow, RowsSplitIntoOneSetOfFieldsReadAsEachAlone) {
    ServerFields full;
    for (std::size_t i = 0; i < kRowFieldCount; ++i) {
        full.texts[i] = std::string(i * 5, static_cast<char>('a' + i)) + "\x86";
    }
    const std::string rows[] = {
        JoinServerRow(full),
        JoinServerRow(ServerFields{}),
        "127.0.0.4:27015\x86"
        "Arena",
        "127.0.0.4:27015\x86\x86\x86"
        "Arena\x86"
        "de_dust\x86",
        "\x86\x86",
        "",
        JoinServerRow(full) +
            "\x86"
            "extra",
    };
    ServerFields reused;
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        SplitServerRow(row, reused);
        EXPECT_EQ(reused, SplitServerRow(row));
        for (std::size_t n = 1; n <= kRowFieldCount; ++n) {
            EXPECT_EQ(reused.texts[n - 1], RowField(row, static_cast<Field>(n))) << n;
        }
    }
}

// A server answers the info string query without a count and the engine query
// with one: whichever comes last, its row keeps the count.
TEST(ServerRow, ARowWithoutABotsCountKeepsThePreviousRowsCount) {
    const auto rowWith = [](const char* players, const char* bots) {
        ServerFields f;
        f[Field::Address] = "127.0.0.4:27015";
        f[Field::Players] = players;
        f[Field::Bots] = bots;
        return JoinServerRow(f);
    };
    const struct {
        const char* before;
        const char* after;
        const char* kept;
    } cases[] = {{"4", "", "4"}, {"4", "2", "2"}, {"", "", ""}, {"", "0", "0"}, {"0", "", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " then " + c.after);
        StringList found;
        StoreServerRow(found, rowWith("5", c.before));
        StoreServerRow(found, rowWith("6", c.after));
        ASSERT_EQ(found.Size(), 1u);
        const std::string row = found.Snapshot()[0];
        EXPECT_EQ(RowField(row, Field::Bots), c.kept);
        EXPECT_EQ(RowField(row, Field::Players), "6") << "the later row is the one kept";
    }
}

}  // namespace
}  // namespace vistral
