// The three server information decoders on arbitrary datagrams. Whatever they
// decode must survive the trip through a stored row unchanged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "query/Packets.h"
#include "query/ServerInfo.h"
#include "query/ServerRow.h"
#include "query/StringWork.h"

namespace {

using namespace vistral;

constexpr std::string_view kSender = "127.0.0.1:27015";

void CheckRow(const ServerFields& fields) {
    // Every decoder leaves the ping to the caller and always names the server.
    VISTRAL_FUZZ_CHECK(fields[Field::Ping].empty());
    VISTRAL_FUZZ_CHECK(!fields[Field::Name].empty());
    // A bots count is one byte's digits, or unknown.
    const std::string& bots = fields[Field::Bots];
    VISTRAL_FUZZ_CHECK(bots.size() <= 3 &&
                       bots.find_first_not_of("0123456789") == std::string::npos);

    const ServerRow row = JoinServerRow(fields);
    VISTRAL_FUZZ_CHECK(FieldCount(row, kRowSeparator) == kRowFieldCount);
    VISTRAL_FUZZ_CHECK(SplitServerRow(row) == fields);
    VISTRAL_FUZZ_CHECK(RowKey(row) == EscapeRowText(fields[Field::Address]));
    for (std::size_t f = 1; f <= kRowFieldCount; ++f) {
        VISTRAL_FUZZ_CHECK(RowField(row, static_cast<Field>(f)) == fields.texts[f - 1]);
    }
}

void CheckBinaryReply(const std::optional<ServerFields>& fields, std::string_view version,
                      std::string_view engine) {
    if (!fields) {
        return;
    }
    VISTRAL_FUZZ_CHECK((*fields)[Field::Address] == kSender);
    VISTRAL_FUZZ_CHECK((*fields)[Field::Version] == version);
    VISTRAL_FUZZ_CHECK((*fields)[Field::Engine] == engine);
    // Counts and flags are single bytes written in decimal.
    for (const Field f :
         {Field::Protocol, Field::Players, Field::Max, Field::Password, Field::Secure}) {
        const std::string& text = (*fields)[f];
        VISTRAL_FUZZ_CHECK(!text.empty() && text.size() <= 3);
        VISTRAL_FUZZ_CHECK(text.find_first_not_of("0123456789") == std::string::npos);
    }
    VISTRAL_FUZZ_CHECK((*fields)[Field::ServerType].size() == 1);
    VISTRAL_FUZZ_CHECK((*fields)[Field::Os].size() == 1);
    CheckRow(*fields);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);

    const auto source = DecodeSourceInfo(datagram, kSender);
    CheckBinaryReply(source, kSourceVersion, "2");
    const auto goldSrc = DecodeGoldSrcInfo(datagram, kSender);
    CheckBinaryReply(goldSrc, kGoldSrcVersion, "1");

    const ServerFields info = DecodeInfoString(datagram, kSender);
    VISTRAL_FUZZ_CHECK(info[Field::Address] == kSender);
    VISTRAL_FUZZ_CHECK(info[Field::Version] == kGoldSrcVersion);
    VISTRAL_FUZZ_CHECK(info[Field::Engine] == "1");
    CheckRow(info);

    // The dispatcher must agree with the decoder that the reply's type names.
    const auto any = DecodeServerInfo(datagram, kSender);
    switch (ClassifyReply(datagram)) {
        case ReplyKind::SourceInfo:
            VISTRAL_FUZZ_CHECK(any == source);
            break;
        case ReplyKind::GoldSrcInfo:
            VISTRAL_FUZZ_CHECK(any == goldSrc);
            break;
        case ReplyKind::InfoString:
            VISTRAL_FUZZ_CHECK(any == info);
            break;
        default:
            VISTRAL_FUZZ_CHECK(!any);
            break;
    }

    // Side work on the same bytes: the split header and challenge readers.
    const std::size_t header = SplitRulesHeaderSize(datagram);
    VISTRAL_FUZZ_CHECK(header == 0 || header == 9 || header == 10 || header == 12);
    VISTRAL_FUZZ_CHECK(ChallengeOf(datagram).has_value() == (size >= 9));
    return 0;
}
