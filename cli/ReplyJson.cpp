/*
 * Renders decoded server replies as JSON text. DatagramJson classifies one datagram and sends it
 * down one of three paths: players, rules or server information; what decodes as none of them
 * becomes an object of type "unknown". ServerJson walks a row's fields in step with a table that
 * gives each its key and its JSON form. The array functions share one template that places the
 * commas, and the objects themselves are built with JsonObject.
 */
#include "cli/ReplyJson.h"

#include <array>
#include <charconv>
#include <optional>

#include "cli/Json.h"
#include "query/Packets.h"
#include "query/ServerInfo.h"

namespace vistral::cli {
namespace {

// How a row field prints: counts as JSON numbers, flags as booleans, the rest as texts.
enum class Kind { Text, Number, Flag };

struct FieldKey {
    std::string_view key;
    Kind kind;
};

// Entry i describes fields.texts[i], so the order must match the row's fields; Field values count
// from 1, one more than the index here. A missing entry would still compile, leaving an empty key
// printed as text at the end.
constexpr std::array<FieldKey, kRowFieldCount> kFieldKeys{{
    {"address", Kind::Text},
    {"name", Kind::Text},
    {"map", Kind::Text},
    {"folder", Kind::Text},
    {"game", Kind::Text},
    {"protocol", Kind::Number},
    {"players", Kind::Number},
    {"max", Kind::Number},
    {"servertype", Kind::Text},
    {"os", Kind::Text},
    {"password", Kind::Flag},
    {"secure", Kind::Flag},
    {"version", Kind::Text},
    {"engine", Kind::Text},
    {"ping", Kind::Number},
    {"bots", Kind::Number},
}};

// A whole number of digits; anything else (an info-string reply may lack the
// key or send a word) has no number.
std::optional<long long> Count(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts a minus sign, so it is refused here; otherwise "-0" would pass as 0. "12"
    // gives 12, while "12a" stops short of the end and a number too large for long long reports an
    // error. The empty test must come first, as front() needs a character.
    if (text.empty() || text.front() == '-' || error != std::errc() ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// write must return one complete JSON value for an item. No items give "[]"; a size above 1 means
// an item is already there and a comma is due.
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

// These letters are the "type" values printed for server information; players and rules get theirs
// in DatagramJson.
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
    // The enum's value is turned into an index into texts and kFieldKeys.
    constexpr auto kPing = static_cast<std::size_t>(Field::Ping) - 1;
    for (std::size_t i = 0; i < kRowFieldCount; ++i) {
        if (i == kPing && !withPing) {
            continue;
        }
        const std::string& text = fields.texts[i];
        switch (kFieldKeys[i].kind) {
            case Kind::Text:
                object.Text(kFieldKeys[i].key, text);
                break;
            case Kind::Number:
                if (const auto value = Count(text)) {
                    object.Number(kFieldKeys[i].key, *value);
                } else {
                    // The key is kept with null, so a reader can tell an unknown count from 0.
                    object.Null(kFieldKeys[i].key);
                }
                break;
            case Kind::Flag:
                // Set exactly when the server sent 1, as the program reads it.
                object.Bool(kFieldKeys[i].key, text == "1");
                break;
        }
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
        // A split reply's first part is treated like a whole rules reply, without waiting for the
        // other parts.
        case ReplyKind::Rules:
        case ReplyKind::SplitRulesFirst:
            return JsonObject()
                .Text("type", "E")
                .Raw("rules", RulesArrayJson(DecodeRules(RulesText(datagram))))
                .Str();
        default:
            break;
    }
    // Other kinds, unrecognized ones included, are tried as server information. Ping is left out,
    // since a lone datagram carries no send time to measure from.
    if (const auto fields = DecodeServerInfo(datagram, sender)) {
        return ServerJson(TypeOf(kind), *fields, false);
    }
    return JsonObject().Text("type", "unknown").Str();
}

}  // namespace vistral::cli
