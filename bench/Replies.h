/*
 * Builds fixed query replies and row fields for the benchmarks to work on. The datagram builders
 * chain appends on a byte builder, open with the same four-byte header, and let Take hand over the
 * finished bytes. ServerFieldsFor fills the fields of a row instead, taking its address from
 * Address. Output depends on the arguments alone and no state is shared, so calls need no order
 * and repeated runs measure the same input.
 */
#pragma once
// Reply datagrams and server rows for the benchmarks, built byte by byte the
// way servers send them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <utility>
#include <vector>
#include "ByteBuilder.h"

#include "query/ServerRow.h"

namespace vistral::bench {

using Bytes = vistral::test::ByteBuilder;

// The -1 header of a datagram that is whole, not one part of a split reply.
inline constexpr std::string_view kSingle{"\xFF\xFF\xFF\xFF", 4};

// "10.0.x.y:27015", a distinct LAN address for every n below 62,500.
inline std::string Address(std::size_t n) {
    return "10.0." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1) + ":27015";
}

// The type byte "I" fixes the order of what follows. "dl" is Raw because server type and system
// are two one-byte fields, not a terminated string.
inline std::string SourceInfoReply() {
    return Bytes()
        .Raw(kSingle)
        .Raw("I")
        .Byte(17)
        .Text("LAN Source server #1 | de_dust2 all day")
        .Text("de_dust2")
        .Text("cstrike")
        .Text("Counter-Strike: Source")
        .Byte(240)
        .Byte(0)
        .Byte(12)
        .Byte(24)
        .Byte(0)
        .Raw("dl")
        .Byte(0)
        .Byte(1)
        .Text("1.0.0.34")
        .Take();
}

inline std::string GoldSrcInfoReply() {
    // The name's literal is cut before "3" because a hex escape takes every hex digit after it:
    // joined, \x96 and 3 would read as \x963.
    return Bytes()
        .Raw(kSingle)
        .Raw("m")
        .Text("127.0.0.1:27015")
        // "Сервер общежития №3" in UTF-8
        .Text(
            "\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB5\xD1\x80 \xD0\xBE\xD0\xB1\xD1\x89"
            "\xD0\xB5\xD0\xB6\xD0\xB8\xD1\x82\xD0\xB8\xD1\x8F \xE2\x84\x96"
            "3")
        .Text("de_inferno")
        .Text("cstrike")
        .Text("Counter-Strike")
        .Byte(14)
        .Byte(32)
        .Byte(47)
        .Raw("dw")
        .Byte(0)
        .Byte(1)  // modification data follows
        .Text("http://127.0.0.1/")
        .Text("")
        .Byte(0)
        .Int32(1)
        .Int32(184000)
        .Byte(0)
        .Byte(1)
        .Byte(1)  // secure
        .Byte(0)  // bots
        .Take();
}

// Keys and values alternate between backslashes and numbers are decimal text, so a value cannot
// hold a backslash itself.
inline std::string InfoStringReply() {
    return Bytes()
        .Raw(kSingle)
        .Text("infostringresponse")
        .Raw(
            "\\protocol\\47\\address\\127.0.0.1:27015\\players\\14\\proxytarget\\0\\lan\\1"
            "\\max\\32\\bots\\0\\gamedir\\cstrike\\description\\Counter-Strike"
            "\\hostname\\LAN party server\\map\\de_nuke\\type\\d\\password\\0\\os\\w"
            "\\secure\\1\\")
        .Byte(0)
        .Take();
}

// A players reply; every third name is Cyrillic in UTF-8, every third in
// Windows-1251.
inline std::string PlayersReply(std::uint8_t count) {
    static constexpr std::string_view kNames[] = {
        "Player",
        "\xD0\x98\xD0\xB3\xD1\x80\xD0\xBE\xD0\xBA",  // "Игрок"
        "\xD1\x91\xD0\xB6\xD0\xB8\xD0\xBA",          // "ёжик"
        "[LAN] Sniper",
        "\xCC\xE5\xE4\xE2\xE5\xE4\xFC",  // "Медведь" in Windows-1251
        "\xC2\xEE\xEB\xEA",              // "Волк" in Windows-1251
    };
    Bytes b;
    b.Raw(kSingle).Raw("D").Byte(count);
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::string_view name = kNames[i % std::size(kNames)];
        // Scores run from -5 to 34, so negative ones occur: i = 0 gives -5, i = 10 gives 25. The
        // last field is a float sent as its bits; 0x44480000 is 800.0 seconds.
        b.Byte(i)
            .Text(std::string(name) + std::to_string(i))
            .Int32(i * 7 % 40 - 5)
            .Int32(0x44480000);
    }
    return b.Take();
}

// A rules reply of `count` rules as one body, before it is split.
inline std::string RulesBody(std::uint16_t count) {
    static constexpr std::pair<std::string_view, std::string_view> kKnown[] = {
        {"mp_timelimit", "30"},      {"amx_timeleft", "17:42"},    {"mp_friendlyfire", "0"},
        {"amx_nextmap", "de_aztec"}, {"amxmodx_version", "1.8.2"}, {"metamod_version", "1.21"},
        {"hlguard_version", "1.8"},  {"statsme_version", "2.8.1"},
    };
    Bytes b;
    // The rule count is 16 bits, low byte first: 300 goes out as 0x2C, 0x01.
    b.Raw(kSingle)
        .Raw("E")
        .Byte(static_cast<std::uint8_t>(count & 0xFF))
        .Byte(static_cast<std::uint8_t>(count >> 8));
    for (std::uint16_t i = 0; i < count; ++i) {
        if (i < std::size(kKnown)) {
            b.Text(kKnown[i].first).Text(kKnown[i].second);
        } else {
            // The index keeps the names distinct while values wrap at 1000: rule 77 gets "1".
            b.Text("sv_setting_" + std::to_string(i)).Text(std::to_string(i * 13 % 1000));
        }
    }
    return b.Take();
}

// The fields of a typical LAN server `n`; `variant` changes what a second reply
// changes (players and ping).
inline ServerFields ServerFieldsFor(std::size_t n, int variant = 0) {
    ServerFields f;
    // The address ignores `variant`, so both variants describe one server and the second row can
    // replace the first.
    f[Field::Address] = Address(n);
    f[Field::Name] = "LAN server " + std::to_string(n) +
                     " \xD0\xBA\xD0\xBE\xD0\xBC\xD0\xBD\xD0\xB0\xD1\x82\xD0\xB0";
    // Map, folder and game all follow n % 3, so they agree: remainder 2 is a Half-Life server on
    // crossfire.
    f[Field::Map] = (n % 3 == 0) ? "de_dust2" : (n % 3 == 1) ? "cs_office" : "crossfire";
    f[Field::Folder] = n % 3 == 2 ? "valve" : "cstrike";
    f[Field::Game] = n % 3 == 2 ? "Half-Life" : "Counter-Strike";
    f[Field::Protocol] = "47";
    // Modulo 33 keeps the count within 0 to 32, the maximum below; n = 77 with variant 1 gives 12.
    f[Field::Players] = std::to_string((n + static_cast<std::size_t>(variant)) % 33);
    f[Field::Max] = "32";
    f[Field::ServerType] = "d";
    f[Field::Os] = n % 2 ? "l" : "w";
    f[Field::Password] = "0";
    f[Field::Secure] = "1";
    f[Field::Version] = "1.1.2.5+";
    f[Field::Engine] = "1";
    f[Field::Ping] = variant == 0 ? "" : std::to_string(n % 90 + 1);
    return f;
}

}  // namespace vistral::bench
