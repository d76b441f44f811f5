// The server information replies of fakehlds, read back with the engine's
// decoders. The tests in this file own the addresses 127.21.0.0/16, so that
// tests running side by side never share a socket.

#include <gtest/gtest.h>

#include "FakeHlds.h"
#include "LoopbackClient.h"
#include "query/Packets.h"
#include "query/ServerInfo.h"

namespace vistral::e2e {
namespace {

using namespace std::string_literals;

// The twelve fields both info replies carry, in row order from Address to
// Secure, and the bots count that only the engine's replies carry.
struct InfoFields {
    std::string address, name, map, folder, game, protocol, players, max, type, os, password,
        secure, bots;
};

// The row an info-string reply gives has no bots count: unknown.
ServerFields Expected(const InfoFields& f, std::string_view version, std::string_view engine,
                      bool countsBots = true) {
    ServerFields row;
    row[Field::Address] = f.address;
    row[Field::Name] = f.name;
    row[Field::Map] = f.map;
    row[Field::Folder] = f.folder;
    row[Field::Game] = f.game;
    row[Field::Protocol] = f.protocol;
    row[Field::Players] = f.players;
    row[Field::Max] = f.max;
    row[Field::ServerType] = f.type;
    row[Field::Os] = f.os;
    row[Field::Password] = f.password;
    row[Field::Secure] = f.secure;
    row[Field::Version] = version;
    // The callers pass "1" for GoldSrc servers and "2" for Source ones.
    row[Field::Engine] = engine;
    row[Field::Bots] = countsBots ? f.bots : "";
    return row;
}

// The first server gives no player count, so its two player lines make it 2; the third has no
// player lines and states 9. The second pins down the defaults.
constexpr std::string_view kGoldSrcServers = R"(
server 127.21.1.1:27015 goldsrc
name Classic Dust
map de_dust2
folder cstrike
description Counter-Strike
player 5 alpha
player 7 beta
max 20
password 1
secure 1
os w
type l
protocol 48

# every setting left at its default
server 127.21.1.2:27016 goldsrc

server 127.21.1.3:27015 goldsrc
name Half-Life DM
map crossfire
folder valve
description Half-Life
players 9
max 16
secure 1
bots 3
mod_link http://example.com/mod
mod_download http://example.com/dl
mod_version 2
mod_size 123456
mod_cldll 1
)";

// One row for each server of kGoldSrcServers. What the config leaves out is expected at its
// default, such as protocol 47 or 32 slots, so a changed default in fakehlds shows up here first,
// in the second row above all.
const InfoFields kGoldSrcRows[] = {
    {"127.21.1.1:27015", "Classic Dust", "de_dust2", "cstrike", "Counter-Strike", "48", "2", "20",
     "l", "w", "1", "1", "0"},
    {"127.21.1.2:27016", "Fake Server", "de_dust2", "cstrike", "Counter-Strike", "47", "0", "32",
     "d", "l", "0", "0", "0"},
    {"127.21.1.3:27015", "Half-Life DM", "crossfire", "valve", "Half-Life", "47", "9", "16", "d",
     "l", "0", "1", "3"},
};

TEST(FakeHldsInfo, GoldSrcAnswersTheInfoStringQuery) {
    FakeHlds fake(kGoldSrcServers);
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    LoopbackClient client;
    for (const InfoFields& row : kGoldSrcRows) {
        const std::string reply = client.Ask(row.address, kInfoStringQuery);
        ASSERT_EQ(ClassifyReply(reply), ReplyKind::InfoString) << row.address;
        // The zero byte and the backslash after it belong to the reply; the s suffix makes the
        // literal a std::string that keeps the text past that zero.
        EXPECT_TRUE(reply.starts_with("\xFF\xFF\xFF\xFFinfostringresponse\0\\"s)) << row.address;
        EXPECT_TRUE(reply.ends_with('\0')) << row.address;
        // The bots field is expected empty even for the third server, whose config sets 3.
        EXPECT_EQ(DecodeInfoString(reply, row.address), Expected(row, kGoldSrcVersion, "1", false))
            << row.address;
    }
}

TEST(FakeHldsInfo, GoldSrcAnswersTheEngineInfoQueryWithAnMReply) {
    FakeHlds fake(kGoldSrcServers);
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    LoopbackClient client;
    for (const InfoFields& row : kGoldSrcRows) {
        // Send and Receive stand in for Ask because the sender's address is checked as well and
        // handed to the decoder.
        client.Send(row.address, kEngineInfoQuery);
        const auto reply = client.Receive();
        ASSERT_TRUE(reply) << row.address;
        ASSERT_EQ(ClassifyReply(reply->bytes), ReplyKind::GoldSrcInfo) << row.address;
        EXPECT_EQ(reply->sender, row.address);
        // The reply names its own address first.
        EXPECT_TRUE(reply->bytes.starts_with("\xFF\xFF\xFF\xFFm" + row.address + '\0'));
        const auto fields = DecodeGoldSrcInfo(reply->bytes, reply->sender);
        ASSERT_TRUE(fields) << row.address;
        EXPECT_EQ(*fields, Expected(row, kGoldSrcVersion, "1")) << row.address;
    }
}

TEST(FakeHldsInfo, GoldSrcModDataSitsBetweenThePasswordAndTheSecureFlag) {
    FakeHlds fake(kGoldSrcServers);
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    LoopbackClient client;
    struct Case {
        std::string_view address;
        std::string tail;  // from the password byte to the end
    };
    // In the second tail the flag 01 opens the mod data: two links, an empty string, then version
    // 2 and size 123456 as 4-byte numbers, low byte first. 123456 is 0x1E240, hence 40 E2 01 00.
    // Two more mod bytes follow, and the last two bytes are secure 1 and bots 3.
    const Case cases[] = {
        {"127.21.1.1:27015", "\x01\x00\x01\x00"s},  // password, no mod, secure, bots
        {"127.21.1.3:27015",
         "\x00\x01http://example.com/mod\0http://example.com/dl\0\0"
         "\x02\x00\x00\x00\x40\xE2\x01\x00\x00\x01\x01\x03"s},
    };
    for (const Case& c : cases) {
        const std::string reply = client.Ask(c.address, kEngineInfoQuery);
        // On a shorter reply the unsigned subtraction below would wrap and substr would throw, so
        // the test has to end here.
        ASSERT_GT(reply.size(), c.tail.size()) << c.address;
        EXPECT_EQ(reply.substr(reply.size() - c.tail.size()), c.tail) << c.address;
    }
}

TEST(FakeHldsInfo, SourceAnswersTheEngineInfoQueryWithAnIReply) {
    FakeHlds fake(R"(
server 127.21.2.1:27015 source
name Office Hours
map cs_office
players 3
max 24
bots 2
secure 1
os w
appid 240
version 1.0.0.18

server 127.21.2.2:27015 source
name Пустой сервер
map de_nuke
folder cstrike
description Counter-Strike: Source
password 1
type l
protocol 15
edf 0
)");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    struct Case {
        InfoFields row;
        std::string tail;  // from the application number to the end
    };
    // A tail starts with the application number, 240 as F0 00, then has a byte each for players,
    // maximum and bots: 3, 24 (0x18) and 2 in the first case. Type, system, the password and
    // secure flags and the version follow. The literals are split before a hex digit, as \x02d
    // would be read as one escape. The first reply ends with one more zero byte, which `edf 0`
    // leaves out of the second.
    const Case cases[] = {
        {{"127.21.2.1:27015", "Office Hours", "cs_office", "cstrike", "Counter-Strike: Source",
          "17", "3", "24", "d", "w", "0", "1", "2"},
         "\xF0\x00\x03\x18\x02"
         "dw\x00\x01"
         "1.0.0.18\0\0"s},
        {{"127.21.2.2:27015", "Пустой сервер", "de_nuke", "cstrike", "Counter-Strike: Source", "15",
          "0", "32", "l", "l", "1", "0", "0"},
         "\xF0\x00\x00\x20\x00"
         "ll\x01\x00"
         "1.0.0.18\0"s},
    };
    LoopbackClient client;
    for (const Case& c : cases) {
        client.Send(c.row.address, kEngineInfoQuery);
        const auto reply = client.Receive();
        ASSERT_TRUE(reply) << c.row.address;
        ASSERT_EQ(ClassifyReply(reply->bytes), ReplyKind::SourceInfo) << c.row.address;
        EXPECT_TRUE(reply->bytes.ends_with(c.tail)) << c.row.address;
        const auto fields = DecodeServerInfo(reply->bytes, reply->sender);
        ASSERT_TRUE(fields) << c.row.address;
        // The Cyrillic server name is expected in the same UTF-8 as in the config, unlike player
        // names, which DecodePlayers turns into Windows-1251.
        EXPECT_EQ(*fields, Expected(c.row, kSourceVersion, "2")) << c.row.address;
    }
}

TEST(FakeHldsInfo, InfoChallengeAnswersOnlyAQueryCarryingTheChallenge) {
    FakeHlds fake(R"(
server 127.21.3.1:27015 source
name Modern
info_challenge 1
challenge 00ff1200

server 127.21.3.2:27015 source
name Classic
challenge 0a0b0c0d
)");
    ASSERT_TRUE(fake.ready()) << fake.Errors();
    const ChallengeBytes modern{'\x00', '\xFF', '\x12', '\x00'};
    // The length is given because the first byte is zero: read as a C string, the challenge would
    // come out empty.
    const std::string withModern = std::string(kEngineInfoQuery) + std::string(modern.data(), 4);
    const std::string withWrong = std::string(kEngineInfoQuery) + "\x01\x02\x03\x04"s;
    struct Case {
        std::string_view address;
        std::string query;
        ReplyKind reply;
    };
    // With info_challenge on, a query with no challenge or a wrong one brings the challenge back,
    // and the right one brings the information. Without that setting, four extra bytes after the
    // query change nothing.
    const Case cases[] = {
        {"127.21.3.1:27015", std::string(kEngineInfoQuery), ReplyKind::Challenge},
        {"127.21.3.1:27015", withWrong, ReplyKind::Challenge},
        {"127.21.3.1:27015", withModern, ReplyKind::SourceInfo},
        {"127.21.3.2:27015", std::string(kEngineInfoQuery), ReplyKind::SourceInfo},
        {"127.21.3.2:27015", withWrong, ReplyKind::SourceInfo},
    };
    LoopbackClient client;
    for (const Case& c : cases) {
        const std::string reply = client.Ask(c.address, c.query);
        ASSERT_EQ(ClassifyReply(reply), c.reply) << c.address << " query size " << c.query.size();
        if (c.reply == ReplyKind::Challenge) {
            EXPECT_EQ(reply.size(), 9u);
            EXPECT_EQ(ChallengeOf(reply), modern);
        } else {
            const auto fields = DecodeSourceInfo(reply, c.address);
            ASSERT_TRUE(fields);
            // The two servers differ in name, so this also shows that the reply came from the
            // server that was asked.
            EXPECT_EQ((*fields)[Field::Name],
                      c.address == "127.21.3.1:27015" ? "Modern" : "Classic");
        }
    }
}

}  // namespace
}  // namespace vistral::e2e
