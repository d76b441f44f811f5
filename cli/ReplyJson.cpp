#include "cli/ReplyJson.h"

#include <array>

#include "cli/Json.h"
#include "query/Packets.h"
#include "query/ServerInfo.h"

namespace vistral::cli {
namespace {

constexpr std::array<std::string_view, kRowFieldCount> kFieldKeys{
    "address",    "name", "map",      "folder", "game",    "protocol", "players", "max",
    "servertype", "os",   "password", "secure", "version", "engine",   "ping"};

template <typename Item, typename Write>
std::string ArrayJson(const std::vector<Item>& items, Write write) {
    std::string out = "[";
    for (const Item& item : items) {
        if (out.size() > 1) {
            out += ',';
        }
        out += write(item);
    }
    return out + "]";
}

std::string_view TypeOf(ReplyKind kind) {
    switch (kind) {
        case ReplyKind::SourceInfo:
            return "I";
        case ReplyKind::GoldSrcInfo:
            return "m";
        case ReplyKind::InfoString:
            return "i";
        default:
            return "unknown";
    }
}

}  // namespace

std::string ServerJson(std::string_view type, const ServerFields& fields, bool withPing) {
    JsonObject object;
    object.Text("type", type);
    const std::size_t count = withPing ? kRowFieldCount : kRowFieldCount - 1;
    for (std::size_t i = 0; i < count; ++i) {
        object.Text(kFieldKeys[i], fields.texts[i]);
    }
    return object.Str();
}

std::string PlayersArrayJson(const std::vector<Player>& players) {
    return ArrayJson(players, [](const Player& p) {
        return JsonObject().Text("name", p.name).Number("frags", p.frags).Str();
    });
}

std::string RulesArrayJson(const std::vector<Rule>& rules) {
    return ArrayJson(rules, [](const Rule& r) {
        return JsonObject().Text("name", r.name).Text("value", r.value).Str();
    });
}

std::string DatagramJson(std::string_view datagram, std::string_view sender) {
    const ReplyKind kind = ClassifyReply(datagram);
    switch (kind) {
        case ReplyKind::Players:
            return JsonObject()
                .Text("type", "D")
                .Raw("players", PlayersArrayJson(DecodePlayers(datagram)))
                .Str();
        case ReplyKind::Rules:
        case ReplyKind::SplitRulesFirst:
            return JsonObject()
                .Text("type", "E")
                .Raw("rules", RulesArrayJson(DecodeRules(RulesText(datagram))))
                .Str();
        default:
            break;
    }
    if (const auto fields = DecodeServerInfo(datagram, sender)) {
        return ServerJson(TypeOf(kind), *fields, false);
    }
    return JsonObject().Text("type", "unknown").Str();
}

}  // namespace vistral::cli
