#pragma once
// One TCP connection to a fake Source server's console: the bytes a client
// sends in, the bytes to send back out. Logins, commands and the empty
// response packet clients send to find the end of an output, answered as a
// real server does (an empty response, then one with body 00 01 00 00).

#include <cstdint>
#include <string>
#include <string_view>

#include "FakeServer.h"

namespace fakehlds {

class SourceConsole {
  public:
    // The most bytes endless output sends on one connection.
    static constexpr std::uint64_t kEndlessBytes = 64ull << 20;

    // Takes what the client sent; gives what to send back. `close` is set when
    // the connection must end (a command before a login, a size out of bounds).
    std::string Feed(std::string_view bytes, FakeServer& server, bool& close);

    // With endless output running, more of it (empty once its bound is sent).
    bool Streaming() const { return streaming_; }
    std::string MoreOutput(std::size_t about);

  private:
    std::string Answer(std::int32_t id, std::int32_t type, std::string_view body,
                       FakeServer& server, bool& close);

    std::string in_;
    bool loggedIn_ = false;
    bool streaming_ = false;
    std::int32_t streamId_ = 0;
    std::uint64_t streamed_ = 0;
    std::uint64_t lines_ = 0;
};

// A console packet as a server sends it.
std::string ConsolePacket(std::int32_t id, std::int32_t type, std::string_view body);

}  // namespace fakehlds
