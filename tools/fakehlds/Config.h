#pragma once
// The servers one fakehlds process plays, read from a line-based config file
// (the format is described in README.md).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fakehlds {

enum class Personality { GoldSrc, Source, Silent };

// How a players or rules reply too long for one datagram is cut: the 9-byte
// header with a numbering nibble pair, the 12-byte header with a part size
// field, or the early Source 10-byte header without it.
enum class SplitForm { GoldSrc, Source, EarlySource };

// The order the parts of a split reply go out in.
enum class PartOrder { InOrder, Reversed, Shuffled };

using Challenge = std::array<char, 4>;

struct Player {
    std::string name;
    std::int32_t frags = 0;
    int userId = 0;  // the console's number for the player, from 1 in config order
};

struct Rule {
    std::string name;
    std::string value;
};

// The optional modification block of a GoldSrc 'm' reply.
struct ModInfo {
    std::string link;
    std::string download;
    std::uint32_t version = 1;
    std::uint32_t size = 0;
    std::uint8_t serverOnly = 0;
    std::uint8_t clientDll = 1;
};

// Ways a server's remote console misbehaves, for the tests of the client.
struct ConsoleFaults {
    bool wrongChallenge = false;  // GoldSrc: every command is refused with "Bad challenge."
    bool challengeOnce = false;   // GoldSrc: a challenge is good for one command
    bool endless = false;         // every command's output streams on and on
    bool split = false;           // output in many small packets or datagrams
    bool silent = false;          // Source: accepts, never answers; GoldSrc: challenges only
    bool strayOutput = false;     // Source: an unasked response (id 0) before each output
};

struct ServerConfig {
    std::string ip;
    std::uint16_t port = 27015;
    Personality personality = Personality::GoldSrc;
    std::string name = "Fake Server";
    std::string map = "de_dust2";
    std::string folder = "cstrike";
    std::string description = "Counter-Strike";
    std::vector<Player> players;
    std::optional<std::uint8_t> playerCount;  // reported count; the list's size by default
    std::uint8_t maxPlayers = 32;
    std::uint8_t bots = 0;
    std::vector<Rule> rules;
    bool password = false;
    bool secure = false;
    char os = 'l';
    char type = 'd';
    std::uint8_t protocol = 47;
    std::uint16_t appId = 10;
    std::string version = "1.0.0.18";
    bool edf = true;
    std::optional<ModInfo> mod;
    std::optional<Challenge> challenge;  // a random one when not given
    bool infoChallenge = false;
    SplitForm split = SplitForm::GoldSrc;
    PartOrder partOrder = PartOrder::InOrder;
    bool compress = false;      // bzip2 the split replies (Source forms only)
    std::size_t splitSize = 0;  // payload bytes per part; 0: the form's own
    // The remote console: on when any console key is set. No password (or an
    // empty one) refuses every login.
    bool console = false;
    std::string rconPassword;
    std::vector<std::string> mapList;
    ConsoleFaults faults;
    // GoldSrc: a false answer goes out from this address first.
    std::string replyFromIp;
    std::uint16_t replyFromPort = 0;  // the server's own port when 0

    std::string Address() const { return ip + ":" + std::to_string(port); }
    std::uint8_t ReportedPlayers() const;
};

struct ConfigResult {
    std::vector<ServerConfig> servers;
    std::string error;  // "line N: ..." when the text was refused
};

// Addresses outside 127.0.0.0/8 are refused unless `anyAddress` is set.
ConfigResult ParseConfig(std::string_view text, bool anyAddress);

std::string_view PersonalityName(Personality personality);

}  // namespace fakehlds
