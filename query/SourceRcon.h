#pragma once
// The Source remote console: one TCP connection to the server's port, kept
// for the session. A command's output, which may span several packets, is
// joined by sending an empty response packet right after the command and
// reading up to the server's echo of it.

#include <cstdint>
#include <string>
#include <string_view>

#include "query/RconSession.h"
#include "query/SourceRconPacket.h"
#include "query/TcpStream.h"

namespace vistral {

class SourceRcon : public RconSession {
  public:
    SourceRcon(const Endpoint& server, RconLimits limits, RconFailureLimit& failures);

    RconResult Open(std::string password) override;
    RconResult Run(std::string_view command) override;
    void Close() override;

    bool Connected() const { return stream_.IsOpen(); }

  private:
    // Connects and logs in with the password held.
    RconResult Login();
    RconResult Exchange(std::string_view command);
    // The next packet of the stream by `deadline`; the result tells why not.
    RconResult NextPacket(SourceRconPacket& packet, Clock::time_point deadline,
                          std::string_view waitingFor, std::chrono::milliseconds limit);
    std::int32_t NextId();
    // Closes the connection and gives `result` as it is.
    RconResult Drop(RconResult result);

    TcpStream stream_;
    SourceRconReader reader_;
    std::int32_t nextId_ = 1;
    bool open_ = false;
};

}  // namespace vistral
