/*
 * Turns a configuration text into one ServerConfig for each address, or into a single error
 * message that names a line. ParseConfig goes line by line: a server or servers line opens a Block
 * through StartBlock, and each setting after it is looked up in Setters and applied to that block.
 * The next server line or the end of the text closes the block, and Expand then checks it and
 * makes a copy for each address. Helpers throw LineError at a bad value; ParseConfig catches it
 * and drops the servers made so far.
 */
#include "Config.h"

#include <arpa/inet.h>

#include <charconv>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

namespace fakehlds {
namespace {

constexpr std::uint32_t kLoopbackNet = 127;

// A refused line; ParseConfig adds the line number.
struct LineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The result is a view into the same text and lives no longer than it. Counting \r as blank lets a
// text with CRLF line ends parse like one without.
std::string_view Trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The first word and the trimmed rest of the text.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view text) {
    text = Trim(text);
    // For a single word find_first_of gives npos, which min turns into the size; the second substr
    // would throw on npos, and now the rest is just empty.
    const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
    return {text.substr(0, end), Trim(text.substr(end))};
}

// The type sets the default range, so Number<std::uint8_t> refuses both 256 and -1. The value is
// read as long long first, so that a number too big for Int is refused and not cut down to fit.
// The number must fill the whole text: "12x", "+5" and an empty text are errors.
template <typename Int>
Int Number(std::string_view text, Int min = std::numeric_limits<Int>::min(),
           Int max = std::numeric_limits<Int>::max()) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < min || value > max) {
        throw LineError("expected a number from " + std::to_string(min) + " to " +
                        std::to_string(max) + ", got '" + std::string(text) + "'");
    }
    return static_cast<Int>(value);
}

bool Flag(std::string_view text) {
    if (text != "0" && text != "1") {
        throw LineError("expected 0 or 1, got '" + std::string(text) + "'");
    }
    return text == "1";
}

char OneOf(std::string_view text, std::string_view allowed) {
    if (text.size() != 1 || allowed.find(text[0]) == std::string_view::npos) {
        throw LineError("expected one of '" + std::string(allowed) + "', got '" +
                        std::string(text) + "'");
    }
    return text[0];
}

std::optional<Challenge> ChallengeValue(std::string_view text) {
    if (text == "random") {
        return std::nullopt;
    }
    // Each pair of digits becomes one byte, so "1a2b3c4d" gives 1A 2B 3C 4D. The length is checked
    // first because the loop would otherwise read past a shorter text. Comparing end with first +
    // 2 refuses a pair such as "1g", which from_chars alone would accept as 1.
    Challenge challenge{};
    bool ok = text.size() == 8;
    for (std::size_t i = 0; ok && i < challenge.size(); ++i) {
        unsigned byte = 0;
        const char* first = text.data() + 2 * i;
        const auto [end, error] = std::from_chars(first, first + 2, byte, 16);
        ok = error == std::errc{} && end == first + 2;
        challenge[i] = static_cast<char>(byte);
    }
    if (!ok) {
        throw LineError("expected 'random' or 8 hex digits, got '" + std::string(text) + "'");
    }
    return challenge;
}

Personality PersonalityValue(std::string_view text) {
    if (text == "goldsrc") {
        return Personality::GoldSrc;
    }
    if (text == "source") {
        return Personality::Source;
    }
    if (text == "silent") {
        return Personality::Silent;
    }
    throw LineError("expected goldsrc, source or silent, got '" + std::string(text) + "'");
}

SplitForm SplitValue(std::string_view text) {
    if (text == "goldsrc") {
        return SplitForm::GoldSrc;
    }
    if (text == "source") {
        return SplitForm::Source;
    }
    if (text == "source-early") {
        return SplitForm::EarlySource;
    }
    throw LineError("expected goldsrc, source or source-early, got '" + std::string(text) + "'");
}

PartOrder PartOrderValue(std::string_view text) {
    if (text == "in") {
        return PartOrder::InOrder;
    }
    if (text == "reverse") {
        return PartOrder::Reversed;
    }
    if (text == "shuffle") {
        return PartOrder::Shuffled;
    }
    throw LineError("expected in, reverse or shuffle, got '" + std::string(text) + "'");
}

// Players and rules enough to make a big server's replies split: every name
// long enough that 64 players take two parts.
void FillPlayers(ServerConfig& s, std::string_view count) {
    const int n = Number<int>(count, 0, 255);
    for (int i = 1; i <= n; ++i) {
        // Adding 100 and dropping the first digit pads the number to two digits: 7 becomes 107 and
        // then "07". The frags start at 1 * 3 - 20 = -17, so the list has negative scores too.
        const std::string number = std::to_string(100 + i).substr(1);
        s.players.push_back({"Player " + number + " of a big server", i * 3 - 20});
    }
}

void FillRules(ServerConfig& s, std::string_view count) {
    const int n = Number<int>(count, 0, 10000);
    for (int i = 1; i <= n; ++i) {
        const std::string number = std::to_string(1000 + i).substr(1);
        s.rules.push_back({"sv_big_rule_" + number, "value " + number});
    }
}

// The first mod_ setting of a block creates the ModInfo if there is none yet, and the later ones
// fill the same object, in whatever order they come.
ModInfo& Mod(ServerConfig& s) {
    if (!s.mod) {
        s.mod.emplace();
    }
    return *s.mod;
}

// Faults add up: each rcon_fault line sets one flag through its pointer to member and leaves the
// others as they are.
void ConsoleFault(ServerConfig& s, std::string_view name) {
    s.console = true;
    const std::pair<std::string_view, bool ConsoleFaults::*> faults[] = {
        {"wrong_challenge", &ConsoleFaults::wrongChallenge},
        {"challenge_once", &ConsoleFaults::challengeOnce},
        {"endless", &ConsoleFaults::endless},
        {"split", &ConsoleFaults::split},
        {"silent", &ConsoleFaults::silent},
        {"stray_output", &ConsoleFaults::strayOutput},
    };
    for (const auto& [known, flag] : faults) {
        if (name == known) {
            s.faults.*flag = true;
            return;
        }
    }
    throw LineError(
        "expected wrong_challenge, challenge_once, endless, split, silent or stray_output, got '" +
        std::string(name) + "'");
}

void MapList(ServerConfig& s, std::string_view names) {
    s.console = true;
    while (!names.empty()) {
        const auto [name, rest] = SplitWord(names);
        if (!name.empty()) {
            s.mapList.emplace_back(name);
        }
        names = rest;
    }
}

std::pair<std::uint32_t, std::uint16_t> Endpoint(std::string_view text, bool anyAddress);
std::string DottedText(std::uint32_t host);

void ReplyFrom(ServerConfig& s, std::string_view text) {
    s.console = true;
    // Checked as a server's address is: loopback unless --any-address.
    const auto [host, port] = Endpoint(text, true);
    if (host >> 24 != kLoopbackNet) {
        throw LineError("rcon_reply_from must be a loopback address");
    }
    s.replyFromIp = DottedText(host);
    // Endpoint answers 27015 when no port is written, so the text itself is searched for a colon,
    // and 0 is stored when it has none.
    s.replyFromPort = text.find(':') == std::string_view::npos ? 0 : port;
}

using Setter = void (*)(ServerConfig&, std::string_view);

// The map is built once, on first use. Its keys are string literals, so the views stay valid, and
// its lambdas capture nothing, which lets them convert to plain function pointers. A setter may
// throw LineError; ParseConfig adds the line.
const std::map<std::string_view, Setter>& Setters() {
    static const std::map<std::string_view, Setter> setters{
        {"name", [](ServerConfig& s, std::string_view v) { s.name = v; }},
        {"map", [](ServerConfig& s, std::string_view v) { s.map = v; }},
        {"folder", [](ServerConfig& s, std::string_view v) { s.folder = v; }},
        {"description", [](ServerConfig& s, std::string_view v) { s.description = v; }},
        {"version", [](ServerConfig& s, std::string_view v) { s.version = v; }},
        {"players",
         [](ServerConfig& s, std::string_view v) { s.playerCount = Number<std::uint8_t>(v); }},
        {"max",
         [](ServerConfig& s, std::string_view v) { s.maxPlayers = Number<std::uint8_t>(v); }},
        {"bots", [](ServerConfig& s, std::string_view v) { s.bots = Number<std::uint8_t>(v); }},
        {"protocol",
         [](ServerConfig& s, std::string_view v) { s.protocol = Number<std::uint8_t>(v); }},
        {"appid", [](ServerConfig& s, std::string_view v) { s.appId = Number<std::uint16_t>(v); }},
        {"password", [](ServerConfig& s, std::string_view v) { s.password = Flag(v); }},
        {"secure", [](ServerConfig& s, std::string_view v) { s.secure = Flag(v); }},
        {"edf", [](ServerConfig& s, std::string_view v) { s.edf = Flag(v); }},
        {"info_challenge", [](ServerConfig& s, std::string_view v) { s.infoChallenge = Flag(v); }},
        {"os", [](ServerConfig& s, std::string_view v) { s.os = OneOf(v, "lwm"); }},
        {"type", [](ServerConfig& s, std::string_view v) { s.type = OneOf(v, "dlp"); }},
        {"challenge", [](ServerConfig& s, std::string_view v) { s.challenge = ChallengeValue(v); }},
        {"split", [](ServerConfig& s, std::string_view v) { s.split = SplitValue(v); }},
        {"split_order",
         [](ServerConfig& s, std::string_view v) { s.partOrder = PartOrderValue(v); }},
        {"compress", [](ServerConfig& s, std::string_view v) { s.compress = Flag(v); }},
        {"split_size",
         [](ServerConfig& s, std::string_view v) {
             // A size outside 64 to 1391 is refused, not moved to the nearest limit.
             s.splitSize = Number<std::uint16_t>(v, 64, 1391);
         }},
        {"fill_players", FillPlayers},
        {"rcon_password",
         [](ServerConfig& s, std::string_view v) {
             s.console = true;
             s.rconPassword = v;
         }},
        {"maplist", MapList},
        {"rcon_fault", ConsoleFault},
        {"rcon_reply_from", ReplyFrom},
        {"fill_rules", FillRules},
        {"player",
         [](ServerConfig& s, std::string_view v) {
             // The frags come first and are one word, so that the name can hold blanks: "5 Red
             // Fox" gives 5 and "Red Fox".
             const auto [frags, name] = SplitWord(v);
             s.players.push_back({std::string(name), Number<std::int32_t>(frags)});
         }},
        {"rule",
         [](ServerConfig& s, std::string_view v) {
             const auto [name, value] = SplitWord(v);
             if (name.empty()) {
                 throw LineError("a rule needs a name");
             }
             s.rules.push_back({std::string(name), std::string(value)});
         }},
        {"mod_link", [](ServerConfig& s, std::string_view v) { Mod(s).link = v; }},
        {"mod_download", [](ServerConfig& s, std::string_view v) { Mod(s).download = v; }},
        {"mod_version",
         [](ServerConfig& s, std::string_view v) { Mod(s).version = Number<std::uint32_t>(v); }},
        {"mod_size",
         [](ServerConfig& s, std::string_view v) { Mod(s).size = Number<std::uint32_t>(v); }},
        {"mod_svonly", [](ServerConfig& s, std::string_view v) { Mod(s).serverOnly = Flag(v); }},
        {"mod_cldll", [](ServerConfig& s, std::string_view v) { Mod(s).clientDll = Flag(v); }},
    };
    return setters;
}

// A "server" or "servers" line and the settings that follow it.
struct Block {
    std::uint32_t firstAddress = 0;  // host byte order
    std::uint32_t count = 1;
    ServerConfig settings;
};

// These values are set when the block opens, before its own lines are applied, so a description,
// protocol or appid line still overrides them.
ServerConfig DefaultsFor(Personality personality) {
    ServerConfig s;
    s.personality = personality;
    if (personality == Personality::Source) {
        s.description = "Counter-Strike: Source";
        s.protocol = 17;
        s.appId = 240;
    }
    return s;
}

// "ip[:port]" into the address in host byte order and the port.
std::pair<std::uint32_t, std::uint16_t> Endpoint(std::string_view text, bool anyAddress) {
    const std::size_t colon = text.find(':');
    // inet_pton needs a terminating NUL, which a view into the text does not have, hence the copy.
    // Without a colon substr takes the whole text.
    const std::string ip(text.substr(0, colon));
    std::uint16_t port = 27015;
    if (colon != std::string_view::npos) {
        port = Number<std::uint16_t>(text.substr(colon + 1), 1);
    }
    in_addr address{};
    if (inet_pton(AF_INET, ip.c_str(), &address) != 1) {
        throw LineError("'" + ip + "' is not an IPv4 address");
    }
    // In host byte order the first octet can be had by a shift, and Expand can step to the next
    // address by adding 1.
    const std::uint32_t host = ntohl(address.s_addr);
    if (!anyAddress && host >> 24 != kLoopbackNet) {
        throw LineError(ip + " is not a loopback address (127.0.0.0/8); see --any-address");
    }
    return {host, port};
}

std::string DottedText(std::uint32_t host) {
    in_addr address{htonl(host)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// The search goes on after the inserted text, so a replacement that contains the pattern is not
// replaced again and the loop ends. The pattern must not be empty.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

Block StartBlock(std::string_view keyword, std::string_view rest, bool anyAddress) {
    const auto [endpoint, afterEndpoint] = SplitWord(rest);
    Block block;
    std::string_view personality = afterEndpoint;
    if (keyword == "servers") {
        const auto [count, tail] = SplitWord(afterEndpoint);
        block.count = Number<std::uint32_t>(count, 1, 65536);
        personality = tail;
    }
    std::uint16_t port = 0;
    std::tie(block.firstAddress, port) = Endpoint(endpoint, anyAddress);
    const std::uint64_t last = std::uint64_t{block.firstAddress} + block.count - 1;
    if (last > 0xFFFFFFFFu || (!anyAddress && last >> 24 != kLoopbackNet)) {
        throw LineError("the address range leaves " +
                        std::string(anyAddress ? "IPv4" : "127.0.0.0/8"));
    }
    block.settings = DefaultsFor(PersonalityValue(personality));
    block.settings.port = port;
    return block;
}

// These rules concern the block as a whole: player and fill_players lines add up, and split and
// compress may come in either order, so they are checked once the block is complete. The limit of
// 255 also keeps the cast in ReportedPlayers exact.
void CheckServer(const ServerConfig& s) {
    if (s.players.size() > 255) {
        throw LineError("more than 255 players");
    }
    if (s.rules.size() > 65535) {
        throw LineError("more than 65535 rules");
    }
    if (s.compress && s.split == SplitForm::GoldSrc) {
        throw LineError("only the Source split forms are compressed");
    }
}

void Expand(const Block& block, std::set<std::pair<std::uint32_t, std::uint16_t>>& taken,
            std::vector<ServerConfig>& servers) {
    CheckServer(block.settings);
    for (std::uint32_t i = 0; i < block.count; ++i) {
        ServerConfig s = block.settings;
        s.ip = DottedText(block.firstAddress + i);
        // The set is shared by the blocks of one parse and holds address and port together, so one
        // address may appear with several ports, but no pair twice.
        if (!taken.insert({block.firstAddress + i, s.port}).second) {
            throw LineError(s.Address() + " is used twice");
        }
        s.name =
            ReplaceAll(ReplaceAll(s.name, "{n}", std::to_string(i + 1)), "{addr}", s.Address());
        servers.push_back(std::move(s));
    }
}

}  // namespace

// A players setting wins over the list, even when it is 0, so the reported count can differ from
// the number of players listed.
std::uint8_t ServerConfig::ReportedPlayers() const {
    return playerCount.value_or(static_cast<std::uint8_t>(players.size()));
}

std::string_view PersonalityName(Personality personality) {
    switch (personality) {
        case Personality::GoldSrc:
            return "goldsrc";
        case Personality::Source:
            return "source";
        case Personality::Silent:
            return "silent";
    }
    return "?";
}

ConfigResult ParseConfig(std::string_view text, bool anyAddress) {
    ConfigResult result;
    std::set<std::pair<std::uint32_t, std::uint16_t>> taken;
    std::optional<Block> block;
    std::size_t lineNumber = 0;
    std::size_t blockLine = 0;
    std::size_t errorLine = 0;  // a block's own errors are reported at its first line
    try {
        while (!text.empty()) {
            const std::size_t end = std::min(text.find('\n'), text.size());
            const std::string_view line = Trim(text.substr(0, end));
            // A last line without a newline has end equal to the size. Then end + 1 would lie past
            // the text, where remove_prefix is undefined, so it is limited to the size.
            text.remove_prefix(std::min(end + 1, text.size()));
            // Lines are counted before blank ones and comments are skipped, so the number matches
            // the line in the text.
            errorLine = ++lineNumber;
            if (line.empty() || line.starts_with('#')) {
                continue;
            }
            const auto [key, value] = SplitWord(line);
            if (key == "server" || key == "servers") {
                if (block) {
                    errorLine = blockLine;
                    Expand(*block, taken, result.servers);
                    errorLine = lineNumber;
                }
                block = StartBlock(key, value, anyAddress);
                blockLine = lineNumber;
                continue;
            }
            const auto setter = Setters().find(key);
            if (setter == Setters().end()) {
                throw LineError("unknown setting '" + std::string(key) + "'");
            }
            if (!block) {
                throw LineError("'" + std::string(key) + "' before the first server line");
            }
            setter->second(block->settings, value);
        }
        if (block) {
            errorLine = blockLine;
            Expand(*block, taken, result.servers);
        }
    } catch (const LineError& e) {
        // Servers from earlier blocks are dropped too, so a result with an error holds none.
        result.servers.clear();
        result.error = "line " + std::to_string(errorLine) + ": " + e.what();
    }
    if (result.error.empty() && result.servers.empty()) {
        result.error = "no servers";
    }
    return result;
}

}  // namespace fakehlds
