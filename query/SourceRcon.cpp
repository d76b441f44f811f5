/*
 * Runs console commands for a session over one TCP stream and turns what the server sends back
 * into results. Open keeps the password and logs in; Run logs in again whenever the stream is
 * found closed, then hands the command to Exchange. Login and Exchange both send with a fresh id
 * and then pull packets through NextPacket until the one that settles the matter arrives. Once
 * connected, a failure in either ends in Drop, which closes the stream and resets the reader
 * together.
 */
#include "query/SourceRcon.h"

namespace vistral {
namespace {

// Ids start again from 1 well before they could turn negative: -1 means refused.
constexpr std::int32_t kLastId = 1 << 30;

std::string Millis(std::chrono::milliseconds wait) {
    return std::to_string(wait.count()) + " ms";
}

}  // namespace

SourceRcon::SourceRcon(const Endpoint& server, RconLimits limits, RconFailureLimit& failures)
    : RconSession(server, limits, failures), stream_(WakeupSignal(), StopFlag()) {}

// Hands out the current id and steps to the next, so ids stay positive: after 1073741824 (1 << 30)
// comes 1.
std::int32_t SourceRcon::NextId() {
    const std::int32_t id = nextId_;
    nextId_ = nextId_ >= kLastId ? 1 : nextId_ + 1;
    return id;
}

// The reader must go with the stream: half a packet or a malformed state left from the old
// connection would spoil the framing of the next one. The password and open_ stay, so Run can log
// in again.
RconResult SourceRcon::Drop(RconResult result) {
    stream_.Close();
    reader_ = SourceRconReader();
    return result;
}

RconResult SourceRcon::Open(std::string password) {
    if (Cancelled()) {
        return CancelledResult();
    }
    // A body is read only up to its first NUL, so a password holding one would arrive cut short.
    if (password.size() > kMaxRconText || password.find('\0') != std::string::npos) {
        return Failure(RconError::BadInput, "the password is too long or holds a NUL");
    }
    password_ = std::move(password);
    // Set before the login is tried: after a failed login the password is still held and a later
    // Run can try again.
    open_ = true;
    return Login();
}

RconResult SourceRcon::Login() {
    if (auto held = HeldBack()) {
        return *held;
    }
    Drop({});
    std::string error;
    switch (stream_.Connect(Server(), Clock::now() + Limits().connect, error)) {
        case TcpStream::Status::Ok:
            break;
        case TcpStream::Status::Cancelled:
            return CancelledResult();
        case TcpStream::Status::TimedOut:
            return Failure(RconError::TimedOut, "no connection to " + Server().Text() + " within " +
                                                    Millis(Limits().connect));
        default:
            return Failure(RconError::ConnectFailed,
                           "cannot connect to " + Server().Text() + ": " + error);
    }
    // The login time starts only once connected, so a slow connect does not use it up. This one
    // deadline covers the sending and every packet read below.
    const auto deadline = Clock::now() + Limits().auth;
    const std::int32_t id = NextId();
    if (stream_.SendAll(EncodeSourceRconPacket(id, kSourceRconAuth, password_), deadline) !=
        TcpStream::Status::Ok) {
        return Drop(Cancelled() ? CancelledResult()
                                : Failure(RconError::Closed,
                                          Server().Text() + " closed the console connection"));
    }
    SourceRconPacket packet;
    while (true) {
        RconResult read = NextPacket(packet, deadline, "the console login", Limits().auth);
        if (!read.ok()) {
            return Drop(std::move(read));
        }
        // An empty response may come first; the verdict is the auth response.
        if (packet.type != kSourceRconAuthResponse) {
            continue;
        }
        // A refusal carries -1 instead of the id sent, so it needs its own test; NextId never
        // gives -1, so the two cannot be confused. An auth response with some other id is passed
        // over.
        if (packet.id == kSourceRconRefusedId) {
            return Drop(WrongPassword());
        }
        if (packet.id == id) {
            return {};
        }
    }
}

// Takes a packet already buffered before it waits on the socket, since one receive may bring
// several. An ok result means `packet` was filled; `waitingFor` and `limit` serve only the
// time-out message.
RconResult SourceRcon::NextPacket(SourceRconPacket& packet, Clock::time_point deadline,
                                  std::string_view waitingFor, std::chrono::milliseconds limit) {
    while (true) {
        switch (reader_.Next(packet)) {
            case SourceRconReader::Status::Packet:
                return {};
            case SourceRconReader::Status::Malformed:
                return Failure(RconError::Malformed,
                               Server().Text() +
                                   " sent a console packet of a size the protocol "
                                   "does not allow");
            case SourceRconReader::Status::NeedMore:
                break;
        }
        std::string bytes;
        switch (stream_.Receive(bytes, deadline)) {
            case TcpStream::Status::Ok:
                reader_.Feed(bytes);
                break;
            case TcpStream::Status::Cancelled:
                return CancelledResult();
            case TcpStream::Status::TimedOut:
                return Failure(RconError::TimedOut, "no end of " + std::string(waitingFor) +
                                                        " from " + Server().Text() + " within " +
                                                        Millis(limit));
            default:
                return Failure(RconError::Closed,
                               Server().Text() + " closed the console connection");
        }
    }
}

// A command that fails midway is not sent again, as the server may already have run it; the
// failure is returned and the next Run logs in first.
RconResult SourceRcon::Run(std::string_view command) {
    if (auto refused = CheckCommand(command, open_)) {
        return *refused;
    }
    if (!stream_.IsOpen()) {
        // The connection was dropped (output cut, a time-out): log in again.
        if (RconResult login = Login(); !login.ok()) {
            return login;
        }
    }
    return Exchange(command);
}

// Example: after a first login with id 1, the command gets 2 and the marker 3. Packets (2, "ab"),
// (2, "cd"), (3, "") then give "abcd".
RconResult SourceRcon::Exchange(std::string_view command) {
    const auto deadline = Clock::now() + Limits().command;
    const std::int32_t id = NextId();
    const std::int32_t marker = NextId();
    const std::string request = EncodeSourceRconPacket(id, kSourceRconExecCommand, command) +
                                EncodeSourceRconPacket(marker, kSourceRconResponseValue, "");
    if (stream_.SendAll(request, deadline) != TcpStream::Status::Ok) {
        return Drop(Cancelled() ? CancelledResult()
                                : Failure(RconError::Closed,
                                          Server().Text() + " closed the console connection"));
    }
    RconOutput output(Limits().maxOutput);
    SourceRconPacket packet;
    while (true) {
        // The deadline is for the whole output, and a packet that arrives does not extend it.
        RconResult read = NextPacket(packet, deadline, "the command's output", Limits().command);
        if (!read.ok()) {
            // What came before the failure is still handed over with the error.
            read.output = output.Take();
            return Drop(std::move(read));
        }
        // Packets of earlier commands (the echo's second packet, say) pass.
        if (packet.type != kSourceRconResponseValue) {
            continue;
        }
        // The stream stays open here, ready for the next command.
        if (packet.id == marker) {
            RconResult done;
            done.output = output.Take();
            return done;
        }
        // Cut output is returned as an ok result, not a failure; only the connection is lost, and
        // the next Run logs in again.
        if (packet.id == id && !output.Append(packet.body)) {
            // The rest would be read as the next command's: start afresh.
            RconResult cut;
            cut.output = output.Take();
            return Drop(std::move(cut));
        }
    }
}

// Unlike a plain Drop this also forgets the password and clears open_, so a new Open is needed.
// The id counter runs on.
void SourceRcon::Close() {
    Drop({});
    password_.clear();
    open_ = false;
}

}  // namespace vistral
