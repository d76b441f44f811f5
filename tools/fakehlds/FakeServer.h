#pragma once
// One fake server: what it answers to each request, and what it received.

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Config.h"
#include "Console.h"
#include "Requests.h"

namespace fakehlds {

struct Counters {
    std::array<std::uint64_t, kRequestKindCount> byKind{};
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
};

struct Answer {
    RequestKind kind = RequestKind::Other;
    std::vector<std::string> datagrams;  // to send back, in order
    // Sent first, from the configured other address (rcon_reply_from).
    std::vector<std::string> falseDatagrams;
    // GoldSrc console: endless output streams on after the datagrams.
    bool endless = false;
};

class FakeServer {
  public:
    // Throws std::runtime_error when the players or rules are too long for the
    // split form.
    FakeServer(ServerConfig config, Challenge challenge);

    // Counts one received datagram and answers it.
    Answer Handle(std::string_view request);

    // The Source console over TCP: a login (true when the password is right)
    // and a command's output. Each is counted as a request.
    bool ConsoleLogin(std::string_view password);
    std::string ConsoleCommand(std::string_view command);

    const ServerConfig& config() const { return config_; }
    const Counters& counters() const { return counters_; }

  private:
    std::vector<std::string> GoldSrcAnswer(RequestKind kind);
    std::vector<std::string> SourceAnswer(RequestKind kind, std::string_view request);
    // A reply as it goes out: split when long, its parts in the configured order.
    std::vector<std::string> Datagrams(const std::string& reply);
    void GoldSrcConsole(RequestKind kind, std::string_view request, Answer& answer);
    bool PasswordRight(std::string_view password) const;
    // Runs a console command and builds the query replies again when the game changed.
    std::string RunCommand(std::string_view command);
    void BuildReplies();

    ServerConfig config_;
    Challenge challenge_;
    // Replies are built once; only split ids change between answers.
    std::string infoString_;
    std::string info_;
    std::string challengeReply_;
    std::string players_;
    std::string rules_;
    std::uint32_t nextSplitId_ = 1;
    std::mt19937 shuffle_;
    Counters counters_;
    Console console_;
    std::uint32_t consoleChallenge_;
};

// An output datagram of the GoldSrc console: FF FF FF FF 'l', the text, a NUL.
std::string GoldSrcOutput(std::string_view text);

// The configured challenge, or a random one that a client's "no challenge yet"
// bytes cannot match.
Challenge ChooseChallenge(const ServerConfig& config, std::mt19937& random);

}  // namespace fakehlds
