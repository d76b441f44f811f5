// The consoles' packets byte by byte: the Source packet and the reading of a
// server's stream (cut anywhere, sizes out of bounds), and the GoldSrc
// challenge, command and output datagrams.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/GoldSrcRconPacket.h"
#include "query/SourceRconPacket.h"

namespace vistral {
namespace {

using namespace std::string_literals;

// Lowest byte first, whatever the machine's own order: 10 gives 0A 00 00 00. The cast to unsigned
// makes the shifts work on the plain bit pattern, so -1 gives four FF bytes.
std::string Int32(std::int32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) {
        bytes += static_cast<char>((static_cast<std::uint32_t>(value) >> shift) & 0xFF);
    }
    return bytes;
}

// A packet with any size field, as a hostile server may send it.
std::string Packet(std::int32_t size, std::int32_t id, std::int32_t type, std::string body) {
    // The size is taken as given, never computed from the body, so a test can state a false one.
    // The body has to bring its own two closing NULs.
    return Int32(size) + Int32(id) + Int32(type) + body;
}

// The size leaves out its own four bytes: id 4, type 4, "pw" 2 and two NULs make 12, or 0x0C. An
// empty body gives 10, the smallest size a packet can have.
TEST(SourceRconPacket, EncodesSizeIdTypeBodyAndTwoNuls) {
    EXPECT_EQ(EncodeSourceRconPacket(7, kSourceRconAuth, "pw"),
              "\x0C\0\0\0\x07\0\0\0\x03\0\0\0pw\0\0"s);
    EXPECT_EQ(EncodeSourceRconPacket(-1, 0, ""), "\x0A\0\0\0\xFF\xFF\xFF\xFF\0\0\0\0\0\0"s);
}

// Read in pieces of every size, a stream gives the same packets.
TEST(SourceRconReader, GivesThePacketsHoweverTheStreamIsCut) {
    const std::vector<SourceRconPacket> sent{
        {5, 0, ""}, {5, 2, ""}, {6, 0, std::string(4096, 'x')}, {7, 0, "hostname: x\n"}};
    std::string stream;
    for (const SourceRconPacket& p : sent) {
        stream += EncodeSourceRconPacket(p.id, p.type, p.body);
    }
    // The end marker's second packet: body 00 01 00 00, read as empty.
    stream += Packet(14, 7, 0, "\x00\x01\x00\x00\0\0"s);
    std::vector<SourceRconPacket> expected = sent;
    expected.push_back({7, 0, ""});
    // One byte at a time cuts inside every field, and 13 stops one byte short of an empty packet's
    // 14. The whole stream at once makes a single Feed complete all the packets.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{3}, std::size_t{13}, std::size_t{4096}, stream.size()}) {
        SCOPED_TRACE(piece);
        SourceRconReader reader;
        std::vector<SourceRconPacket> got;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.Feed(std::string_view(stream).substr(at, piece));
            SourceRconPacket packet;
            // One piece may complete several packets, so Next is called until it has no more to
            // give; a single call would leave packets behind and break the bound on Held below.
            while (reader.Next(packet) == SourceRconReader::Status::Packet) {
                got.push_back(packet);
            }
            // At most one unfinished packet, its size field included, may stay behind, with room
            // for the piece just fed. Without such a bound a server could make the reader's buffer
            // grow with the stream.
            EXPECT_LE(reader.Held(), std::size_t(kSourceRconAcceptedSize) + 4 + piece);
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(reader.Held(), 0u);
    }
}

// The size is checked before a byte of the packet is kept: a hostile size
// ends the stream at once, even when no body follows it.
TEST(SourceRconReader, RefusesSizesOutsideTheProtocolsBounds) {
    // The lower bound is 10: id, type and two NULs with no body. The size is signed, so -10 must
    // fail as too small and not pass as a huge count.
    const struct {
        std::int32_t size;
        bool accepted;
    } cases[] = {
        {9, false},
        {10, true},
        {kSourceRconLargestSize, true},
        {kSourceRconAcceptedSize, true},
        {kSourceRconAcceptedSize + 1, false},
        {0x7FFFFFFF, false},
        {-10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        SourceRconReader reader;
        // Only size, id and type are fed. Even the smallest accepted packet still lacks its two
        // NULs, so acceptance shows as NeedMore, while a bad size must be refused without waiting
        // for more.
        reader.Feed(Int32(c.size) + Int32(1) + Int32(0));
        SourceRconPacket packet;
        EXPECT_EQ(reader.Next(packet), c.accepted ? SourceRconReader::Status::NeedMore
                                                  : SourceRconReader::Status::Malformed);
        if (!c.accepted) {
            reader.Feed(EncodeSourceRconPacket(1, 0, "later"));  // lost framing stays lost
            EXPECT_EQ(reader.Next(packet), SourceRconReader::Status::Malformed);
            // What arrives after the refusal is not stored either, so a stream already given up
            // can't use memory.
            EXPECT_EQ(reader.Held(), 0u);
        }
    }
}

// The size of 15 covers id 4, type 4, the five bytes of "ab", NUL, "cd", and two closing NULs. The
// bytes after the inner NUL are dropped, but they still count towards where the packet ends.
TEST(SourceRconReader, ABodyEndsAtItsFirstNul) {
    SourceRconReader reader;
    reader.Feed(Packet(15, 3, 0, "ab\0cd\0\0"s));
    SourceRconPacket packet;
    ASSERT_EQ(reader.Next(packet), SourceRconReader::Status::Packet);
    EXPECT_EQ(packet, (SourceRconPacket{3, 0, "ab"}));
}

// An answer is the prefix, the fixed words and 1 to 20 digits, with the newline and the NUL after
// it optional. Anything else is refused whole, since the challenge is later written unquoted into
// the command: "42; quit" would carry text of the server's choosing.
TEST(GoldSrcRconPacket, ReadsOnlyAWholeChallengeAnswer) {
    const struct {
        std::string datagram;
        std::optional<std::string> challenge;
    } cases[] = {
        {"\xFF\xFF\xFF\xFF"
         "challenge rcon 1234567890\n",
         "1234567890"},
        {"\xFF\xFF\xFF\xFF"
         "challenge rcon 42\n\0"s,
         "42"},
        {"\xFF\xFF\xFF\xFF"
         "challenge rcon 42",
         "42"},
        {"\xFF\xFF\xFF\xFF"
         "challenge rcon \n",
         std::nullopt},
        {"\xFF\xFF\xFF\xFF"
         "challenge rcon 42; quit\n",
         std::nullopt},
        {"\xFF\xFF\xFF\xFF"
         "challenge rcon -5\n",
         std::nullopt},
        {"\xFF\xFF\xFF\xFF"
         "challenge rcon " +
             std::string(21, '9'),
         std::nullopt},
        {"\xFF\xFF\xFF\xFF"
         "challenge rcon " +
             std::string(20, '9'),
         std::string(20, '9')},
        {"challenge rcon 42\n", std::nullopt},
        {"\xFF\xFF\xFF\xFF"
         "lchallenge rcon 42\n",
         std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.datagram);
        EXPECT_EQ(ParseGoldSrcRconChallenge(c.datagram), c.challenge);
    }
}

// The quotes keep a password with a space as one argument. The command comes last and unescaped,
// so its own quotes and semicolons reach the server as typed.
TEST(GoldSrcRconPacket, CommandQuotesThePasswordAndKeepsTheCommandAsTyped) {
    EXPECT_EQ(GoldSrcRconCommand("123", "pass word", "say \"hi\"; status"),
              "\xFF\xFF\xFF\xFFrcon 123 \"pass word\" say \"hi\"; status");
}

// The text loses the prefix, the 'l' and a closing NUL but keeps its newlines. A refusal counts
// only at the start of the text, after an optional newline; the same words after "said: " are
// plain output. Where no text is expected the verdict is not looked at.
TEST(GoldSrcRconPacket, OutputTextAndTheServersRefusals) {
    const struct {
        std::string datagram;
        std::optional<std::string> text;
        GoldSrcRconVerdict verdict;
    } cases[] = {
        {"\xFF\xFF\xFF\xFFlhostname: x\n\0"s, "hostname: x\n", GoldSrcRconVerdict::Output},
        {"\xFF\xFF\xFF\xFFl"s, "", GoldSrcRconVerdict::Output},
        {"\xFF\xFF\xFF\xFFlBad rcon_password.\n", "Bad rcon_password.\n",
         GoldSrcRconVerdict::BadPassword},
        {"\xFF\xFF\xFF\xFFl\nBad challenge.\n", "\nBad challenge.\n",
         GoldSrcRconVerdict::BadChallenge},
        {"\xFF\xFF\xFF\xFFlsaid: Bad rcon_password.", "said: Bad rcon_password.",
         GoldSrcRconVerdict::Output},
        {"\xFF\xFF\xFF\xFFmnot output", std::nullopt, GoldSrcRconVerdict::Output},
        {"\xFE\xFF\xFF\xFFlsplit", std::nullopt, GoldSrcRconVerdict::Output},
        {"\xFF\xFF\xFF\xFF", std::nullopt, GoldSrcRconVerdict::Output},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.datagram);
        const auto text = GoldSrcRconText(c.datagram);
        // Has to stop the test on a mismatch, because the expected text is dereferenced below
        // whenever the parsed one exists.
        ASSERT_EQ(text.has_value(), c.text.has_value());
        if (text) {
            EXPECT_EQ(*text, *c.text);
            EXPECT_EQ(ClassifyGoldSrcRconText(*text), c.verdict);
        }
    }
}

}  // namespace
}  // namespace vistral
