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

// Name, map, game folder and description, one string after the other.
void ReadTexts(ByteReader& reader, ServerFields& row) {
    row[Field::Name] = NameOrNoname(reader.String());
    row[Field::Map] = reader.String();
    row[Field::Folder] = reader.String();
    row[Field::Game] = reader.String();
}

void SetEngine(ServerFields& row, std::string_view version, std::string_view engine) {
    row[Field::Version].assign(version);
    row[Field::Engine].assign(engine);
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
    ReadTexts(reader, row);
    reader.Skip(2);  // application number
    const auto players = reader.Byte();
    const auto max = reader.Byte();
    reader.Skip(1);  // bots
    const auto type = reader.Byte();
    const auto os = reader.Byte();
    const auto password = reader.Byte();
    const auto secure = reader.Byte();
    if (!secure) {
        return std::nullopt;
    }
    row[Field::Players] = Decimal(*players);
    row[Field::Max] = Decimal(*max);
    row[Field::ServerType] = Character(*type);
    row[Field::Os] = Character(*os);
    row[Field::Password] = Decimal(*password);
    row[Field::Secure] = Decimal(*secure);
    SetEngine(row, kSourceVersion, "2");
    return row;
}

std::optional<ServerFields> DecodeGoldSrcInfo(std::string_view datagram, std::string_view sender) {
    ByteReader reader(datagram, 5);
    reader.String();  // the server's own address text
    ServerFields row;
    row[Field::Address] = sender;
    ReadTexts(reader, row);
    const auto players = reader.Byte();
    const auto max = reader.Byte();
    const auto protocol = reader.Byte();
    const auto type = reader.Byte();
    const auto os = reader.Byte();
    const auto password = reader.Byte();
    if (!password) {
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
    row[Field::Secure] = Decimal(static_cast<std::uint8_t>(datagram[datagram.size() - 2]));
    SetEngine(row, kGoldSrcVersion, "1");
    return row;
}

ServerFields DecodeInfoString(std::string_view datagram) {
    static constexpr std::array<std::pair<Field, std::string_view>, 12> kKeys{{
        {Field::Address, "address"},
        {Field::Name, "hostname"},
        {Field::Map, "map"},
        {Field::Folder, "gamedir"},
        {Field::Game, "description"},
        {Field::Protocol, "protocol"},
        {Field::Players, "players"},
        {Field::Max, "max"},
        {Field::ServerType, "type"},
        {Field::Os, "os"},
        {Field::Password, "password"},
        {Field::Secure, "secure"},
    }};
    std::string info;
    info.reserve(datagram.size());
    std::copy_if(datagram.begin(), datagram.end(), std::back_inserter(info),
                 [](char c) { return c != '\0'; });
    ServerFields row;
    for (const auto& [field, key] : kKeys) {
        row[field] = InfoValue(key, info);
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
            return DecodeInfoString(datagram);
        default:
            return std::nullopt;
    }
}

}  // namespace vistral
