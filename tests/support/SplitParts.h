/*
 * Turns one reply into numbered datagrams. When compression is asked for, the reply first becomes
 * a stream of size, CRC and bzip2 data; the stream is then cut at the payload size and each piece
 * gets a header. SplitForm describes the layout and may carry false values, which CutReply writes
 * in place of the computed ones.
 */
#pragma once
// Cuts a reply into the datagrams of a split reply, in each header form and
// compressed, for tests, fuzz seeds and benchmarks. Link bzip2 to use it.

#include <bzlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ByteBuilder.h"

namespace vistral::test {

struct SplitForm {
    std::size_t header = 12;  // 9 GoldSrc, 10 early Source, 12 Source
    std::size_t payload = 1248;
    std::uint32_t id = 0x1234;
    bool compressed = false;  // sets the id's top bit
    // Wrong values a test can put in on purpose.
    std::optional<std::size_t> total = std::nullopt;
    // Size and crc are written only ahead of compressed data, so they have no effect while
    // compressed is false.
    std::optional<std::uint32_t> size = std::nullopt;
    std::optional<std::uint32_t> crc = std::nullopt;

    SplitForm Total(std::size_t value) const { return Set(&SplitForm::total, value); }
    SplitForm Size(std::uint32_t value) const { return Set(&SplitForm::size, value); }
    SplitForm Crc(std::uint32_t value) const { return Set(&SplitForm::crc, value); }

  private:
    template <typename Member, typename Value>
    SplitForm Set(Member member, Value value) const {
        // Changes a copy, so a form shared between cases stays as it was and the setters can be
        // chained.
        SplitForm form = *this;
        form.*member = value;
        return form;
    }
};

inline SplitForm Form(std::size_t header = 12, std::size_t payload = 1248,
                      std::uint32_t id = 0x1234, bool compressed = false) {
    SplitForm form;
    form.header = header;
    form.payload = payload;
    form.id = id;
    form.compressed = compressed;
    return form;
}

// CRC-32 bit by bit, apart from the engine's table-driven one.
inline std::uint32_t BitwiseCrc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int k = 0; k < 8; ++k) {
            // The subtraction gives all ones when the lowest bit is set and zero otherwise, so the
            // constant is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return ~crc;
}

inline std::string Bzip2(std::string_view bytes) {
    std::string in(bytes);
    // Compression can enlarge small or random input; one percent plus 600 bytes is the room bzip2
    // asks for. 1000 bytes get 1610.
    std::string out(in.size() + in.size() / 100 + 600, '\0');
    auto outSize = static_cast<unsigned int>(out.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &outSize, in.data(),
                                 static_cast<unsigned int>(in.size()), 9, 0, 0) != BZ_OK) {
        return {};
    }
    out.resize(outSize);
    return out;
}

inline std::vector<std::string> CutReply(std::string_view reply, const SplitForm& form) {
    std::string stream(reply);
    if (form.compressed) {
        stream = ByteBuilder()
                     .Int32(static_cast<std::int32_t>(form.size.value_or(reply.size())))
                     .Int32(static_cast<std::int32_t>(form.crc.value_or(BitwiseCrc32(reply))))
                     .Raw(Bzip2(reply))
                     .Take();
    }
    // Rounds up: 2500 bytes at 1248 a piece give 3747 / 1248 = 3. The payload must be above zero,
    // as it is the divisor here and the step below.
    const std::size_t total =
        form.total.value_or((stream.size() + form.payload - 1) / form.payload);
    const std::uint32_t id = form.compressed ? form.id | 0x80000000U : form.id;
    std::vector<std::string> parts;
    // The stream alone sets the number of pieces, so a false total changes the headers only. An
    // empty uncompressed reply gives none.
    for (std::size_t number = 0; number * form.payload < stream.size(); ++number) {
        ByteBuilder part("\xFE\xFF\xFF\xFF");
        part.Int32(static_cast<std::int32_t>(id));
        if (form.header == 9) {
            // The number takes the high four bits and the total the low four: piece 1 of 3 is
            // 0x13. Neither can go beyond 15.
            part.Byte(static_cast<std::uint8_t>(number << 4 | (total & 0x0F)));
        } else {
            part.Byte(static_cast<std::uint8_t>(total)).Byte(static_cast<std::uint8_t>(number));
            if (form.header == 12) {
                // Low byte first: 1248 is 0x04E0, sent as E0 04.
                part.Byte(static_cast<std::uint8_t>(form.payload & 0xFF))
                    .Byte(static_cast<std::uint8_t>(form.payload >> 8));
            }
        }
        // substr stops at the end of the stream, so the last piece may be shorter: 4 bytes at
        // offset 2496 of 2500.
        parts.push_back(
            part.Raw(std::string_view(stream).substr(number * form.payload, form.payload)).Take());
    }
    return parts;
}

}  // namespace vistral::test
