#include "SourceConsole.h"

#include "Bytes.h"

namespace fakehlds {
namespace {

constexpr std::int32_t kResponseValue = 0;
constexpr std::int32_t kExecCommand = 2;
constexpr std::int32_t kAuthResponse = 2;
constexpr std::int32_t kAuth = 3;
constexpr std::int32_t kRefused = -1;
// A client's packet: the protocol's bounds.
constexpr std::int32_t kMinSize = 10;
constexpr std::int32_t kMaxSize = 4096 + 10;
// Output per packet: the protocol's 4096 less a margin, or small for `split`.
constexpr std::size_t kChunk = 4000;
constexpr std::size_t kSplitChunk = 64;

std::int32_t Int32At(std::string_view bytes, std::size_t at) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        bits |= std::uint32_t{static_cast<std::uint8_t>(bytes[at + i])} << (8 * i);
    }
    return static_cast<std::int32_t>(bits);
}

}  // namespace

std::string ConsolePacket(std::int32_t id, std::int32_t type, std::string_view body) {
    Datagram d;
    d.Int32(static_cast<std::uint32_t>(body.size() + 10)).Int32(static_cast<std::uint32_t>(id));
    d.Int32(static_cast<std::uint32_t>(type)).Raw(body).Byte(0).Byte(0);
    return d.Take();
}

std::string SourceConsole::Feed(std::string_view bytes, FakeServer& server, bool& close) {
    if (server.config().faults.silent) {
        return {};  // takes the connection and every byte, answers nothing
    }
    in_ += bytes;
    std::string out;
    std::size_t at = 0;
    while (in_.size() - at >= 4 && !close) {
        const std::int32_t size = Int32At(in_, at);
        if (size < kMinSize || size > kMaxSize) {
            close = true;
            break;
        }
        if (in_.size() - at < static_cast<std::size_t>(size) + 4) {
            break;
        }
        const std::string_view packet =
            std::string_view(in_).substr(at + 4, static_cast<std::size_t>(size));
        std::string_view body = packet.substr(8);
        body = body.substr(0, std::min(body.find('\0'), body.size()));
        out += Answer(Int32At(packet, 0), Int32At(packet, 4), body, server, close);
        at += static_cast<std::size_t>(size) + 4;
    }
    in_.erase(0, at);
    return out;
}

std::string SourceConsole::Answer(std::int32_t id, std::int32_t type, std::string_view body,
                                  FakeServer& server, bool& close) {
    const ConsoleFaults& faults = server.config().faults;
    if (type == kAuth) {
        loggedIn_ = server.ConsoleLogin(body);
        return ConsolePacket(id, kResponseValue, "") +
               ConsolePacket(loggedIn_ ? id : kRefused, kAuthResponse, "");
    }
    if (!loggedIn_) {
        close = true;  // as a real server drops a client that skips the login
        return {};
    }
    if (type == kExecCommand) {
        const std::string output = server.ConsoleCommand(body);
        if (faults.endless) {
            streaming_ = true;
            streamId_ = id;
        }
        const std::size_t chunk = faults.split ? kSplitChunk : kChunk;
        // A log line no command asked for, as servers that echo their log send.
        std::string out = faults.strayOutput
                              ? ConsolePacket(0, kResponseValue, "L stray log line\n")
                              : std::string();
        std::string_view text = output;
        do {
            out += ConsolePacket(id, kResponseValue, text.substr(0, chunk));
            text.remove_prefix(std::min(chunk, text.size()));
        } while (!text.empty());
        return out;
    }
    if (type == kResponseValue) {
        if (streaming_) {
            return {};  // endless output never reaches the end marker
        }
        Datagram mirror;
        mirror.Int32(14).Int32(static_cast<std::uint32_t>(id)).Int32(kResponseValue);
        mirror.Raw(std::string_view("\x00\x01\x00\x00", 4)).Byte(0).Byte(0);
        return ConsolePacket(id, kResponseValue, "") + mirror.Take();
    }
    return {};
}

std::string SourceConsole::MoreOutput(std::size_t about) {
    std::string out;
    while (streaming_ && out.size() < about) {
        const std::string line = EndlessLine(lines_++);
        out += ConsolePacket(streamId_, kResponseValue, line);
        streamed_ += line.size();
        if (streamed_ >= kEndlessBytes) {
            streaming_ = false;
        }
    }
    return out;
}

}  // namespace fakehlds
