#pragma once
// The GoldSrc remote console: UDP to the server's own port, a challenge asked
// first and kept, the password sent with every command. Only datagrams from
// the server's address and port are read.

#include <memory>
#include <string>
#include <string_view>

#include "query/GoldSrcRconPacket.h"
#include "query/RconSession.h"

namespace vistral {

class GoldSrcRcon : public RconSession {
  public:
    GoldSrcRcon(const Endpoint& server, RconLimits limits, RconFailureLimit& failures);

    RconResult Open(std::string password) override;
    RconResult Run(std::string_view command) override;
    void Close() override;

    // The challenge held; empty before one came.
    const std::string& Challenge() const { return challenge_; }
    // Datagrams that came from another address or port and were passed over.
    std::size_t Ignored() const { return ignored_; }

  private:
    RconResult AskChallenge();
    // Sends the command under the challenge held and reads its output.
    RconResult Exchange(std::string_view command, GoldSrcRconVerdict& verdict);
    // The datagrams of the server that came within `wait`.
    std::vector<std::string> FromServer(std::chrono::milliseconds wait);
    UdpClient& Socket();
    // Throws away what is queued: late output of an earlier command.
    void Drain();

    std::unique_ptr<UdpClient> udp_;
    std::string challenge_;
    std::size_t ignored_ = 0;
    bool open_ = false;
};

}  // namespace vistral
