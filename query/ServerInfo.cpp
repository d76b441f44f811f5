#include "query/ServerInfo.h"

#include <algorithm>
#include <array>
#include <string>

#include "query/ByteReader.h"
#include "query/Packets.h"
#include "query/StringWork.h"

namespace vistral {
namespace {

std::string Decimal(std::uint8_t byte) {
    return std::to_string(byte);
}
std::string Character(std::uint8_t byte) {
    return std::string(1, static_cast<char>(byte));
}

std::string NameOrNoname(std::string_view name) {
    return name.empty() ? std::string(kNonameServer) : std::string(name);
}

// A text that ends with its NUL inside the datagram; nothing when the datagram
// ends first, for then the reply is not whole.
std::optional<std::string_view> WholeText(ByteReader& reader) {
    if (reader.Rest().find('\0') == std::string_view::npos) {
        return std::nullopt;
    }
    return reader.String();
}

// Name, map, game folder and description, one string after the other; false
// when one of them runs to the datagram's end.
bool ReadTexts(ByteReader& reader, ServerFields& row) {
    const auto name = WholeText(reader);
    const auto map = WholeText(reader);
    const auto folder = WholeText(reader);
    const auto game = WholeText(reader);
    if (!game) {
        return false;
    }
    row[Field::Name] = NameOrNoname(*name);
    row[Field::Map] = *map;
    row[Field::Folder] = *folder;
    row[Field::Game] = *game;
    return true;
}

// Password and secure flags are 0 or 1; any other value shows the reply is
// not what it claims to be.
bool IsFlag(std::uint8_t byte) {
    return byte <= 1;
}

// The bots count of a GoldSrc reply, `reader` at its modification flag: the
// byte after the secure flag, where the published layout puts the two behind
// the modification fields. Known only when that layout ends exactly at the
// datagram's end, so that its secure flag is the second-to-last byte the flag
// is read from; an HLTV proxy's reply ends at the flag and tells no count.
std::string GoldSrcBots(ByteReader reader) {
    const auto mod = reader.Byte();
    if (!mod || *mod > 1) {
        return {};
    }
    // Link and download texts, a NUL byte, version and size (four bytes each),
    // type and client library flags.
    if (*mod == 1 &&
        (!WholeText(reader) || !WholeText(reader) || !reader.Skip(1 + 4 + 4 + 1 + 1))) {
        return {};
    }
    const auto secure = reader.Byte();
    const auto bots = reader.Byte();
    if (!secure || !bots || !reader.Rest().empty()) {
        return {};
    }
    return Decimal(*bots);
}

void SetEngine(ServerFields& row, std::string_view version, std::string_view engine) {
    // A new string moved in: GCC 12 at -O3 takes assigning a short one for an overlapping copy.
    row[Field::Version] = std::string(version);
    row[Field::Engine] = std::string(engine);
}

}  // namespace

std::optional<ServerFields> DecodeSourceInfo(std::string_view datagram, std::string_view sender) {
    ByteReader reader(datagram, 5);
    const auto protocol = reader.Byte();
    if (!protocol) {
        return std::nullopt;
    }
    ServerFields row;
    row[Field::Address] = sender;
    row[Field::Protocol] = Decimal(*protocol);
    if (!ReadTexts(reader, row)) {
        return std::nullopt;
    }
    reader.Skip(2);  // application number
    const auto players = reader.Byte();
    const auto max = reader.Byte();
    const auto bots = reader.Byte();
    const auto type = reader.Byte();
    const auto os = reader.Byte();
    const auto password = reader.Byte();
    const auto secure = reader.Byte();
    if (!secure || !IsFlag(*password) || !IsFlag(*secure)) {
        return std::nullopt;
    }
    row[Field::Players] = Decimal(*players);
    row[Field::Max] = Decimal(*max);
    row[Field::ServerType] = Character(*type);
    row[Field::Os] = Character(*os);
    row[Field::Password] = Decimal(*password);
    row[Field::Secure] = Decimal(*secure);
    row[Field::Bots] = Decimal(*bots);
    SetEngine(row, kSourceVersion, "2");
    return row;
}

std::optional<ServerFields> DecodeGoldSrcInfo(std::string_view datagram, std::string_view sender) {
    ByteReader reader(datagram, 5);
    ServerFields row;
    row[Field::Address] = sender;
    // The server's own address text is skipped: the sender is where it is.
    if (!WholeText(reader) || !ReadTexts(reader, row)) {
        return std::nullopt;
    }
    const auto players = reader.Byte();
    const auto max = reader.Byte();
    const auto protocol = reader.Byte();
    const auto type = reader.Byte();
    const auto os = reader.Byte();
    const auto password = reader.Byte();
    // The secure flag and the bots count lie behind the password flag.
    if (!password || reader.Rest().size() < 2 || !IsFlag(*password)) {
        return std::nullopt;
    }
    row[Field::Bots] = GoldSrcBots(reader);
    const auto secure = static_cast<std::uint8_t>(datagram[datagram.size() - 2]);
    if (!IsFlag(secure)) {
        return std::nullopt;
    }
    row[Field::Players] = Decimal(*players);
    row[Field::Max] = Decimal(*max);
    row[Field::Protocol] = Decimal(*protocol);
    row[Field::ServerType] = Character(*type);
    row[Field::Os] = Character(*os);
    row[Field::Password] = Decimal(*password);
    // The secure flag is always the second-to-last byte, whatever the
    // modification data before it.
    row[Field::Secure] = Decimal(secure);
    SetEngine(row, kGoldSrcVersion, "1");
    return row;
}

ServerFields DecodeInfoString(std::string_view datagram, std::string_view sender) {
    static constexpr std::array<Field, 11> kFields{
        Field::Name,     Field::Map,      Field::Folder, Field::Game,
        Field::Protocol, Field::Players,  Field::Max,    Field::ServerType,
        Field::Os,       Field::Password, Field::Secure};
    static constexpr std::array<std::string_view, 11> kKeys{
        "hostname", "map",  "gamedir", "description", "protocol", "players",
        "max",      "type", "os",      "password",    "secure"};
    std::string info;
    info.reserve(datagram.size());
    std::copy_if(datagram.begin(), datagram.end(), std::back_inserter(info),
                 [](char c) { return c != '\0'; });
    ServerFields row;
    // The row is the sender's, whatever address the reply names: no host can
    // write another's row, and a server behind a router shows where it answers.
    row[Field::Address] = sender;
    std::array<std::string, kKeys.size()> values;
    InfoValues(kKeys, info, values);
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        row[kFields[i]] = std::move(values[i]);
    }
    SetEngine(row, kGoldSrcVersion, "1");
    return row;
}

std::optional<ServerFields> DecodeServerInfo(std::string_view datagram, std::string_view sender) {
    switch (ClassifyReply(datagram)) {
        case ReplyKind::SourceInfo:
            return DecodeSourceInfo(datagram, sender);
        case ReplyKind::GoldSrcInfo:
            return DecodeGoldSrcInfo(datagram, sender);
        case ReplyKind::InfoString:
            return DecodeInfoString(datagram, sender);
        default:
            return std::nullopt;
    }
}

}  // namespace vistral
