// The Source console's stream reader on arbitrary bytes, cut at arbitrary
// points: the first byte picks the size of the pieces the rest is fed in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "query/SourceRconPacket.h"

namespace {

using namespace vistral;

struct Read {
    std::vector<SourceRconPacket> packets;
    bool malformed = false;
};

Read ReadInPieces(std::string_view stream, std::size_t piece) {
    Read read;
    SourceRconReader reader;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        const std::string_view bytes = stream.substr(at, piece);
        reader.Feed(bytes);
        SourceRconPacket packet;
        SourceRconReader::Status status;
        while ((status = reader.Next(packet)) == SourceRconReader::Status::Packet) {
            // A body never outgrows the largest size the reader takes.
            VISTRAL_FUZZ_CHECK(packet.body.size() + 10 <=
                               static_cast<std::size_t>(kSourceRconAcceptedSize));
            VISTRAL_FUZZ_CHECK(packet.body.find('\0') == std::string::npos);
            read.packets.push_back(packet);
        }
        // One unfinished packet and one piece at most: never the history.
        VISTRAL_FUZZ_CHECK(reader.Held() <=
                           static_cast<std::size_t>(kSourceRconAcceptedSize) + 4 + piece);
        if (status == SourceRconReader::Status::Malformed) {
            VISTRAL_FUZZ_CHECK(reader.Held() == 0);
            read.malformed = true;
        } else {
            VISTRAL_FUZZ_CHECK(!read.malformed);  // lost framing stays lost
        }
    }
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Read pieces = ReadInPieces(stream, piece);
    const Read whole = ReadInPieces(stream, stream.size() + 1);
    // Where the stream is cut does not change what is read.
    VISTRAL_FUZZ_CHECK(pieces.packets == whole.packets);
    VISTRAL_FUZZ_CHECK(pieces.malformed == whole.malformed);
    VISTRAL_FUZZ_CHECK(whole.packets.size() * 14 <= stream.size());
    return 0;
}
