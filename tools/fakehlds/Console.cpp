/*
 * Runs one console command line against a server's live ServerConfig and returns the text it
 * prints. Execute splits the line into a verb and an argument and picks the command; changelevel
 * and kick edit the config in place and raise `changed`, while status and maps only read it. The
 * round count is the one piece of state kept between commands. Source servers get their own
 * wording, and the other personalities share the GoldSrc one.
 */
#include "Console.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace fakehlds {
namespace {

std::string_view Trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A quoted argument loses its quotes.
std::string_view Unquoted(std::string_view text) {
    text = Trim(text);
    // The size check leaves a lone quote mark as it is, since one character can't be both the
    // opening and the closing quote.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

std::string Padded(int number, int width) {
    std::string text = std::to_string(number);
    // A number wider than the field gives a negative difference, which max turns into 0 before the
    // cast could make it a huge count. Padded(12, 7) is five spaces and then 12.
    return std::string(
               static_cast<std::size_t>(std::max<int>(0, width - static_cast<int>(text.size()))),
               ' ') +
           text;
}

std::string ChangeLevel(ServerConfig& server, std::string_view map, bool& changed) {
    if (map.empty()) {
        return "changelevel <levelname> : continue game on a new level\n";
    }
    // With no map list configured every name is accepted; otherwise it must match an entry
    // exactly.
    const bool known =
        server.mapList.empty() ||
        std::find(server.mapList.begin(), server.mapList.end(), map) != server.mapList.end();
    if (!known) {
        return "changelevel failed: " + std::string(map) + " not found\n";
    }
    server.map = map;
    changed = true;
    return {};
}

std::string Kick(ServerConfig& server, std::string_view who, bool& changed) {
    auto& players = server.players;
    auto found = players.end();
    if (who.starts_with('#')) {
        int userId = 0;
        const std::string_view digits = Trim(who.substr(1));
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), userId);
        // The whole text has to be a number: `#3` looks up user 3, but `#3x` leaves `found` at the
        // end and is reported as not found.
        if (error == std::errc{} && end == digits.data() + digits.size()) {
            found = std::find_if(players.begin(), players.end(),
                                 [&](const Player& p) { return p.userId == userId; });
        }
    } else {
        const std::string_view name = Unquoted(who);
        found = std::find_if(players.begin(), players.end(),
                             [&](const Player& p) { return p.name == name; });
    }
    if (found == players.end()) {
        return "Couldn't find player " + std::string(who) + "\n";
    }
    // The name is copied out before the erase, which invalidates `found`. The remaining players
    // keep their user ids.
    const std::string text = "Kicked \"" + found->name + "\"\n";
    players.erase(found);
    changed = true;
    return text;
}

std::string Maps(const ServerConfig& server) {
    std::string text;
    const bool source = server.personality == Personality::Source;
    if (!source) {
        text += "Dir:  " + server.folder + "/maps/*.bsp\n";
    }
    text += "-------------\n";
    for (const std::string& map : server.mapList) {
        text += (source ? "PENDING:   (fs) " : "") + map + ".bsp\n";
    }
    return text;
}

}  // namespace

std::string Console::Execute(ServerConfig& server, std::string_view command, bool& changed) {
    command = Trim(command);
    // find gives npos for a one-word command, and substr would throw on that. Capped at the size,
    // the verb is the whole line and the argument is empty.
    const std::size_t space = std::min(command.find(' '), command.size());
    const std::string_view verb = command.substr(0, space);
    const std::string_view argument = Trim(command.substr(space));
    if (verb == "status") {
        return Status(server);
    }
    if (verb == "changelevel") {
        return ChangeLevel(server, Unquoted(argument), changed);
    }
    if (verb == "mp_restartgame") {
        int seconds = 0;
        const auto [end, error] =
            std::from_chars(argument.data(), argument.data() + argument.size(), seconds);
        // Zero, a negative number or no number counts no round. `changed` is left alone because
        // the count lives in Console, not in the config the replies are built from.
        if (error == std::errc{} && seconds > 0) {
            ++rounds_;
        }
        return {};
    }
    if (verb == "kick") {
        return Kick(server, argument, changed);
    }
    if (verb == "maps") {
        return Maps(server);
    }
    return "Unknown command \"" + std::string(verb) + "\"\n";
}

std::string Console::Status(const ServerConfig& server) const {
    const bool source = server.personality == Personality::Source;
    std::string text = "hostname: " + server.name + "\n";
    text += source ? "version : " + server.version + "/24 secure\n"
                   : "version :  48/1.1.2.7/Stdio secure  (10)\n";
    text += (source ? "udp/ip  : " : "tcp/ip  : ") + server.Address() + "\n";
    text += "map     : " + server.map + " at: 0 x, 0 y, 0 z\n";
    text += "players : " + std::to_string(server.players.size()) + " active (" +
            std::to_string(server.maxPlayers) + " max)\n";
    text += "rounds  : " + std::to_string(rounds_) + "\n\n";
    text += source ? "# userid name uniqueid connected ping loss state adr\n"
                   : "#      name userid uniqueid frag time ping loss adr\n";
    int slot = 1;
    for (const Player& player : server.players) {
        const std::string quoted = "\"" + player.name + "\"";
        // Derived from the user id, so user 3 is STEAM_0:0:1003 and stays so when others are
        // kicked, while the slot numbers close up.
        const std::string steam = "STEAM_0:0:" + std::to_string(1000 + player.userId);
        if (source) {
            text += "#" + Padded(player.userId, 7) + " " + quoted + " " + steam +
                    " 10:00 20 0 active 127.0.0.1:27005\n";
        } else {
            text += "#" + Padded(slot, 2) + " " + quoted + " " + std::to_string(player.userId) +
                    " " + steam + " " + std::to_string(player.frags) +
                    " 10:00 20 0 127.0.0.1:27005\n";
        }
        ++slot;
    }
    text += std::to_string(server.players.size()) + " users\n";
    return text;
}

std::string EndlessLine(std::uint64_t number) {
    // Room for the longest number: 8 characters, 20 digits, a space and the terminator make 30.
    char head[32];
    std::snprintf(head, sizeof head, "endless %010llu ", static_cast<unsigned long long>(number));
    return head + std::string(100, 'x') + "\n";
}

}  // namespace fakehlds
