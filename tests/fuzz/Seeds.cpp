// Writes the starting corpus of every fuzz target: a few small, well-formed and
// slightly broken inputs of each kind, built byte by byte.
// Usage: vistral_fuzz_seeds OUT_DIR [CAPTURES_DIR] (one folder per target is
// made inside). Replies as fakehlds sends them are added to the datagram
// targets, and so are the real replies in CAPTURES_DIR when it exists.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <utility>
#include <vector>
#include "ByteBuilder.h"
#include "Config.h"
#include "FakeServer.h"
#include "Replies.h"
#include "SourceConsole.h"

namespace {

using namespace std::string_view_literals;

using Bytes = vistral::test::ByteBuilder;

// Read as little-endian 32-bit numbers these are -1 and -2: the first leads a reply that fits one
// datagram, the second leads each part of a split one.
constexpr std::string_view kSingle = "\xFF\xFF\xFF\xFF"sv;
constexpr std::string_view kSplit = "\xFE\xFF\xFF\xFF"sv;

// The order of the calls is the wire layout. The two bytes after the game's description are one
// 16-bit number, low byte first: 240, 0 is 240.
std::string SourceInfo() {
    return Bytes()
        .Raw(kSingle)
        .Raw("I")
        .Byte(17)
        .Text("Test server")
        .Text("de_dust2")
        .Text("cstrike")
        .Text("Counter-Strike: Source")
        .Byte(240)
        .Byte(0)
        .Byte(5)
        .Byte(16)
        .Byte(0)
        .Raw("dl")
        .Byte(0)
        .Byte(1)
        .Text("1.0.0.22")
        .Take();
}

std::string GoldSrcInfo(bool withMod) {
    Bytes b;
    b.Raw(kSingle)
        .Raw("m")
        .Text("127.0.0.1:27015")
        .Text("\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB5\xD1\x80")  // "Сервер"
        .Text("cs_office")
        .Text("cstrike")
        .Text("Counter-Strike")
        .Byte(3)
        .Byte(32)
        .Byte(47)
        .Raw("dw")
        .Byte(0);
    // The flag byte and the mod block must agree: 1 promises the block and 0 means that the
    // closing two bytes come next. The empty text inside the block still has to be written, or the
    // numbers after it would shift.
    if (withMod) {
        b.Byte(1).Text("http://127.0.0.1").Text("").Byte(0).Int32(1).Int32(184000).Byte(0).Byte(1);
    } else {
        b.Byte(0);
    }
    return b.Byte(1).Byte(0).Take();
}

std::string InfoString() {
    return Bytes()
        .Raw(kSingle)
        .Text("infostringresponse")
        .Raw(
            "\\protocol\\47\\address\\127.0.0.1:27015\\players\\2\\max\\20"
            "\\gamedir\\valve\\description\\Half-Life\\hostname\\LAN party\\map\\crossfire"
            "\\type\\l\\password\\0\\os\\w\\secure\\0\\")
        .Byte(0)
        .Take();
}

// The body holds three players whatever is announced, so Players(9) promises six that are not
// there. The last number of each record is a float given by its bits: 0x42C80000 is 100.0 and
// 0x41200000 is 10.0.
std::string Players(std::uint8_t announced) {
    return Bytes()
        .Raw(kSingle)
        .Raw("D")
        .Byte(announced)
        .Byte(0)
        .Text("Player")
        .Int32(12)
        .Int32(0x42C80000)
        .Byte(1)
        .Text("\xD0\x98\xD0\xB3\xD1\x80\xD0\xBE\xD0\xBA")  // "Игрок" in UTF-8
        .Int32(-3)
        .Int32(0x41200000)
        .Byte(2)
        .Text("\xC8\xE3\xF0\xEE\xEA")  // "Игрок" in Windows-1251
        .Int32(7)
        .Int32(0)
        .Take();
}

// The count is 7 in two bytes, low byte first, and has to match the pairs below it. The
// single-reply header stays in the result, so a first part cut from it carries that header behind
// the split one.
std::string RulesBody() {
    return Bytes()
        .Raw(kSingle)
        .Raw("E")
        .Byte(7)
        .Byte(0)
        .Text("mp_timelimit")
        .Text("20")
        .Text("amx_timeleft")
        .Text("12:30")
        .Text("mp_friendlyfire")
        .Text("1")
        .Text("cdversion")
        .Text("4.14")
        .Text("amxmodx_version")
        .Text("1.8.2")
        .Text("amx_nextmap")
        .Text("de_inferno")
        .Text("sv_gravity")
        .Text("800")
        .Take();
}

// Part `number` of `total` of a split reply: the split header (`header` bytes
// in all) and the body.
std::string SplitPart(std::size_t header, std::uint8_t number, std::uint8_t total,
                      std::string_view body) {
    Bytes b;
    // Prefix and reply number take 8 bytes, and the branches below add 1, 2 or 4 to reach the
    // asked size. The number is the same in every call, so parts of equal header size belong to
    // one reply.
    b.Raw(kSplit).Int32(0x1234);
    if (header == 9) {
        // The part number sits in the high four bits and the total in the low four, so both must
        // stay below 16. Part 1 of 2 is 0x12.
        b.Byte(static_cast<std::uint8_t>(number << 4 | total));
    } else {
        b.Byte(total).Byte(number);
        if (header == 12) {
            // Low byte first these are 0x0578, or 1400. They bring the header from 10 bytes to 12.
            b.Byte(0x78).Byte(0x05);
        }
    }
    return b.Raw(body).Take();
}

// The delimiter, field number and key length bytes, then the key and the text.
std::string FieldsInput(char delimiter, std::uint8_t n, std::string_view key,
                        std::string_view text) {
    // The string work target takes the key length modulo 32, so a key of 32 bytes or more would
    // not be read back whole.
    return Bytes()
        .Byte(static_cast<std::uint8_t>(delimiter))
        .Byte(n)
        .Byte(static_cast<std::uint8_t>(key.size()))
        .Raw(key)
        .Raw(text)
        .Take();
}

using Seeds = std::vector<std::pair<std::string, std::string>>;

// An existing folder is kept and files of the same name are overwritten, but files left from an
// earlier run are not removed. Within one list a repeated name leaves just the later seed on disk.
bool WriteAll(const std::filesystem::path& dir, const Seeds& seeds) {
    std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A file that could not be opened is caught here too, because writing to a failed stream
        // leaves it failed.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
            return false;
        }
    }
    return true;
}

// Two servers as fakehlds plays them, with players, rules and a mod block.
std::vector<fakehlds::ServerConfig> FakeServers() {
    fakehlds::ServerConfig goldSrc;
    goldSrc.ip = "127.0.0.2";
    goldSrc.name = "\xCF\xF0\xE8\xE2\xE5\xF2";  // Windows-1251
    goldSrc.players = {{"alpha", 3}, {"\xD0\x91\xD0\xBE\xD1\x80\xD1\x8F", -1}};
    goldSrc.rules = {{"mp_timelimit", "20"}, {"sv_password", "0"}, {"cdrequired", "1"}};
    goldSrc.mod = fakehlds::ModInfo{"http://example.invalid", "", 1, 0, 0, 1};
    goldSrc.password = true;
    goldSrc.secure = true;
    fakehlds::ServerConfig source;
    source.ip = "127.0.0.3";
    source.personality = fakehlds::Personality::Source;
    source.players = {{"beta", 12}};
    // The value lengths run from 0 to 6, so rule_0, rule_7 and so on have empty values. Names and
    // values alone come to 1207 bytes, which makes for a long reply.
    for (int i = 0; i < 120; ++i) {
        source.rules.push_back({"rule_" + std::to_string(i), std::string(i % 7, 'v')});
    }
    source.split = fakehlds::SplitForm::Source;
    // One of the four bytes is zero, so code that treated the challenge as a C string would cut it
    // short.
    source.challenge = fakehlds::Challenge{'\x12', '\x34', '\x00', '\x78'};
    return {goldSrc, source};
}

// The replies of fakehlds's servers: every kind, and each part of a long one.
Seeds FakeReplies() {
    Seeds seeds;
    int n = 0;
    // The counter runs on across both servers, so a reply added in the middle renames all the
    // seeds after it.
    const auto add = [&](const std::string& bytes) {
        seeds.emplace_back("fakehlds-" + std::to_string(n++), bytes);
    };
    // Both servers give all three information formats, whatever their personality. One with no
    // challenge set answers with a default one.
    for (const fakehlds::ServerConfig& server : FakeServers()) {
        add(fakehlds::InfoStringReply(server));
        add(fakehlds::GoldSrcInfoReply(server));
        add(fakehlds::SourceInfoReply(server));
        add(fakehlds::PlayersReply(server));
        add(fakehlds::ChallengeReply(server.challenge.value_or(fakehlds::Challenge{})));
        for (const std::string& part :
             fakehlds::SplitReply(fakehlds::RulesReply(server), server.split, 0x1234)) {
            add(part);
        }
    }
    return seeds;
}

// Every file under the captures folder, each one datagram as a server sent it.
Seeds Captures(const std::filesystem::path& dir) {
    Seeds seeds;
    std::error_code error;
    // With the error code, a missing folder yields an empty list instead of an exception, and the
    // fakehlds seeds are still written.
    if (!std::filesystem::is_directory(dir, error)) {
        return seeds;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".bin") {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        // Just the nearest folder goes into the name: a/hl/players.bin becomes capture-hl-players.
        // Two captures that agree in folder name and stem would share one seed file.
        std::string name = "capture-" + entry.path().parent_path().filename().string() + "-" +
                           entry.path().stem().string();
        seeds.emplace_back(std::move(name), bytes);
    }
    return seeds;
}

// The two lists must be different objects, since a vector cannot insert a range of its own
// elements.
void Append(Seeds& to, const Seeds& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR [CAPTURES_DIR]\n", argv[0]);
        return 2;
    }
    Seeds datagrams = FakeReplies();
    if (argc == 3) {
        Append(datagrams, Captures(argv[2]));
    }
    const std::filesystem::path out = argv[1];
    const std::string sourceInfo = SourceInfo();
    const std::string rules = RulesBody();

    // The short seed loses its last 12 bytes, which cuts it right after the 'd' of "dl". The
    // challenge seed is exactly 9 bytes, the least for which the target expects a challenge to be
    // found.
    Seeds serverInfo{
        {"source", sourceInfo},
        {"source-short", sourceInfo.substr(0, sourceInfo.size() - 12)},
        {"goldsrc", GoldSrcInfo(false)},
        {"goldsrc-mod", GoldSrcInfo(true)},
        {"infostring", InfoString()},
        {"challenge", Bytes().Raw(kSingle).Raw("A").Int32(0x5A5A1234).Take()},
        {"split-rules", SplitPart(12, 0, 2, rules.substr(0, 40))},
    };
    // The 40 bytes of the cut seed end two bytes into the second player's last number, so a
    // decoder has to notice a record that stops halfway.
    Seeds players{
        {"three", Players(3)},
        {"announces-more", Players(9)},
        {"cut-score", Players(3).substr(0, 40)},
        {"empty", Bytes().Raw(kSingle).Raw("D").Byte(0).Take()},
    };
    // Byte 60 falls between two rules, right after the value of mp_friendlyfire, so the later part
    // opens with the name cdversion.
    Seeds rulesSeeds{
        {"single", rules},
        {"split-goldsrc", SplitPart(9, 0, 2, rules.substr(0, 60))},
        {"split-source", SplitPart(12, 0, 2, rules.substr(0, 60))},
        {"split-early-source", SplitPart(10, 0, 2, rules.substr(0, 60))},
        {"later-part", SplitPart(9, 1, 2, rules.substr(60))},
    };
    // The field numbers cover both sides of the range. Field 2 of the address is "27015", while 3
    // in the runs seed, 0 in info-last and 9 in info-missing name no field.
    Seeds stringWork{
        {"address", FieldsInput(':', 2, "", "127.0.0.1:27015")},
        {"runs", FieldsInput(':', 3, "", "::a::b::")},
        {"info-key", FieldsInput('\\', 1, "hostname", "\\hostname\\LAN\\map\\c1a0\\")},
        {"info-last", FieldsInput('\\', 0, "MAP", "\\hostname\\LAN\\map")},
        {"info-missing", FieldsInput('\\', 9, "players", "\\a\\\\b\\")},
    };
    // The mixed seed has a whole three-byte character, then a byte UTF-8 never uses and a lead
    // byte with nothing after it. The surrogate seed encodes U+D800 and a value above U+10FFFF,
    // both of which UTF-8 forbids.
    Seeds text{
        {"ascii", "127.0.0.1:27016"},
        {"utf8", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD1\x91\xD0\xB5"},
        {"cp1251", "\xCF\xF0\xE8\xE2\xE5\xF2 \xB8\xE5"},
        {"mixed", "abc\xE2\x82\xAC\xFF\xC3"},
        {"surrogate", "\xED\xA0\x80x\xF4\x90\x80\x80"},
        {"addresses", "127.0.0.1:27016\\127.0.0.10:27015\\127.0.0.1:27015"},
    };
    // The escape seed is written as two literals because a hex escape swallows every hex digit
    // after it: \x1B directly followed by e would be read as 0x1BE.
    Seeds rowEscape{
        {"plain", "127.0.0.1:27015"},
        {"separator", "\xD1\x86\x86"},
        {"escape",
         "\x1B\x1B"
         "e\x1Bx\x1B"},
        {"fields", "a\\b\\\\\\c\\d\xD1\x86\\\\e\x1B\\f"},
    };

    // Every datagram decoder starts from every real and fakehlds reply: each
    // must survive the others' kinds too.
    for (Seeds* target : {&serverInfo, &players, &rulesSeeds}) {
        Append(*target, datagrams);
    }
    for (const auto& [name, bytes] : datagrams) {
        // Server texts, as the text target takes them.
        if (bytes.size() > 6) {
            // Six bytes skip the four-byte prefix, the type and the byte after it. The size test
            // above keeps substr from throwing on shorter replies, and 64 bounds the text.
            text.emplace_back(name, bytes.substr(6, 64));
        }
        // Whole replies as fields and info keys, split at the rule and the field
        // delimiters, and as row texts to store.
        stringWork.emplace_back(name, FieldsInput('\\', 2, "map", bytes));
        // With a zero byte as delimiter, the zero-terminated names and values inside a reply
        // become the fields.
        stringWork.emplace_back(name + "-fields", FieldsInput('\0', 3, "", bytes));
        rowEscape.emplace_back(name, bytes);
    }

    // The consoles' replies as fakehlds sends them, and some a server must not.
    const std::string login = fakehlds::ConsolePacket(1, 0, "") + fakehlds::ConsolePacket(1, 2, "");
    const std::string output = fakehlds::ConsolePacket(2, 0, "hostname: x\n") +
                               fakehlds::ConsolePacket(2, 0, std::string(4000, 'o'));
    // The length 18 is needed because the literal holds zero bytes and would otherwise end at the
    // first. It is a 4-byte size of 14, then 4 bytes of id, 4 of type, a body of 00 01 00 00 and
    // two closing zeros.
    const std::string marker = fakehlds::ConsolePacket(3, 0, "") +
                               std::string("\x0E\0\0\0\x03\0\0\0\0\0\0\0\0\x01\0\0\0\0", 18);
    // The target feeds pieces of 1 plus the first byte modulo 64, so 0x01 before the login gives 2
    // bytes and 0x0C gives 13. A packet's size counts id, type and two zeros, at least 10, which
    // is why 9 is too small.
    Seeds sourceRcon{
        {"login", "\x01" + login},
        {"refused",
         "\x07" + fakehlds::ConsolePacket(1, 0, "") + fakehlds::ConsolePacket(-1, 2, "")},
        {"output-in-bytes", "\x00" + output + marker},
        {"output-in-pieces", "\x0C" + output + marker},
        {"oversized", "\x05" + login + Bytes().Int32(0x7FFFFFFF).Int32(2).Int32(0).Take()},
        {"undersized", "\x03" + Bytes().Int32(9).Int32(2).Int32(0).Byte(0).Take()},
    };
    // The map lists and player names are bare texts without a reply header. Two of them hold a
    // semicolon or a quote, characters with a meaning in a console command.
    Seeds goldSrcRcon{
        {"challenge",
         "\xFF\xFF\xFF\xFF"
         "challenge rcon 3391520115\n"},
        {"output", fakehlds::GoldSrcOutput("hostname: x\nmap     : de_dust2\n")},
        {"bad-password", fakehlds::GoldSrcOutput("Bad rcon_password.\n")},
        {"bad-challenge", fakehlds::GoldSrcOutput("Bad challenge.\n")},
        {"maps-goldsrc", "Dir:  cstrike/maps/*.bsp\n-------------\nas_oilrig.bsp\nde_dust2.bsp\n"},
        {"maps-source", "-------------\nPENDING:   (fs) cs_office.bsp\nPENDING:   (fs) x;y.bsp\n"},
        {"player-name", "Bob the Builder"},
        {"escaping-name", "a\" ; quit"},
    };

    // The chain stops at the first folder that fails, so the ones after it are not written and the
    // exit code is 1.
    const bool ok =
        WriteAll(out / "source_rcon", sourceRcon) && WriteAll(out / "goldsrc_rcon", goldSrcRcon) &&
        WriteAll(out / "server_info", serverInfo) && WriteAll(out / "players", players) &&
        WriteAll(out / "rules", rulesSeeds) && WriteAll(out / "string_work", stringWork) &&
        WriteAll(out / "text", text) && WriteAll(out / "row_escape", rowEscape);
    return ok ? 0 : 1;
}
