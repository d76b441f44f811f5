/*
 * Pins the bytes of the server query datagrams: the requests sent, the challenge copied out of a
 * reply and back into the next request, and the sorting of replies by kind. The expected bytes are
 * spelled out here, so a changed constant fails instead of agreeing with itself. Split replies are
 * checked twice over the same datagrams, once for their kind and once for the header size that
 * leads to the rules inside.
 */
#include "query/Packets.h"

#include <gtest/gtest.h>

namespace vistral {
namespace {

std::string Bytes(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(Requests, AreTheExactDatagrams) {
    const std::string ff(4, '\xFF');
    // Each length is given because a string built from a bare literal stops at its first NUL, and
    // the closing NUL is part of the request: "infostring" is 10 letters, 11 bytes with it.
    const std::pair<std::string_view, std::string> cases[] = {
        {kInfoStringQuery, ff + std::string("infostring\0", 11)},
        {kEngineInfoQuery, ff + std::string("TSource Engine Query\0", 21)},
        {kPlayersProbe, ff + std::string("U\0", 2)},
        {kPlayersChallengeProbe, ff + std::string("USource Engine Query\0", 21)},
        {kPlayersQuery, ff + std::string("players\0", 8)},
        {kRulesChallengeProbe, ff + std::string("VSource Engine Query\0", 21)},
        {kRulesQuery, ff + std::string("rules\0", 6)},
    };
    for (const auto& [request, expected] : cases) {
        EXPECT_EQ(request, expected);
    }
    // 4 prefix bytes and 11 of text make 15; 4 and 21 make 25. A constant that lost its closing
    // NUL would be one short.
    EXPECT_EQ(kInfoStringQuery.size(), 15u);
    EXPECT_EQ(kEngineInfoQuery.size(), 25u);
    EXPECT_EQ(kDetailsRequests[0], kPlayersProbe);
    EXPECT_EQ(kDetailsRequests[4], kRulesQuery);
}

TEST(Requests, ChallengeAnswersCopyTheFourBytesUnchanged) {
    // The zero among the four bytes shows that the copy goes by length: one that stopped at a NUL
    // would lose 0x78.
    const std::string reply = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'A', 0x12, 0x34, 0x00, 0x78});
    const auto challenge = ChallengeOf(reply);
    ASSERT_TRUE(challenge);
    EXPECT_EQ(PlayersRequestWithChallenge(*challenge),
              Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x12, 0x34, 0x00, 0x78}));
    EXPECT_EQ(RulesRequestWithChallenge(*challenge),
              Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x56, 0x12, 0x34, 0x00, 0x78}));
    // Eight bytes, one short of the prefix, the type byte and a four-byte challenge.
    EXPECT_FALSE(ChallengeOf(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'A', 1, 2, 3})));
}

TEST(ClassifyReply, RecognisesEachReplyByItsTypeByte) {
    const std::string ff(4, '\xFF');
    // Some literals are broken after a hex escape because the next letter, such as C or a, is a
    // hex digit and would be read into it.
    const std::pair<std::string, ReplyKind> cases[] = {
        {ff + "E\x01", ReplyKind::Rules},
        {ff + "A1234", ReplyKind::Challenge},
        {ff + "D\x00", ReplyKind::Players},
        {ff + "I\x11", ReplyKind::SourceInfo},
        {ff + "infostringresponse", ReplyKind::InfoString},
        {ff + "m127.0.0.1:27015", ReplyKind::GoldSrcInfo},
        {ff + "j", ReplyKind::Unknown},
        {ff, ReplyKind::Unknown},
        {"", ReplyKind::Unknown},
        // A server name with 'E' at offset 13 is still server information.
        {ff + "I\x11"
              "CS 1.6 EURO",
         ReplyKind::SourceInfo},
        // Shorter than 14 bytes, byte 4 not 'E': never rules, whatever follows.
        {ff + "D\x01\x01"
              "abcdEf",
         ReplyKind::Players},
    };
    for (const auto& [datagram, kind] : cases) {
        EXPECT_EQ(ClassifyReply(datagram), kind) << datagram;
    }
}

TEST(ClassifyReply, FindsTheRulesInEachSplitHeaderForm) {
    const std::string inner = std::string(4, '\xFF') + "E\x02\x00" + std::string("a\0b\0", 4);
    const std::string goldSrc = Bytes({0xFE, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 0x02}) + inner;
    const std::string earlySource = Bytes({0xFE, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 2, 0}) + inner;
    // The id starts with 'I', at the offset where an unsplit reply has its type byte, so the 0xFE
    // prefix has to decide first. Marker 4, id 4, total 1, number 1 and size 2 make the 12 header
    // bytes.
    const std::string source =
        Bytes({0xFE, 0xFF, 0xFF, 0xFF, 'I', 2, 3, 4, 2, 0, 0xE0, 0x04}) + inner;
    const std::pair<std::string, std::size_t> cases[] = {
        {goldSrc, 9}, {earlySource, 10}, {source, 12}};
    for (const auto& [datagram, header] : cases) {
        EXPECT_EQ(ClassifyReply(datagram), ReplyKind::SplitRulesFirst);
        EXPECT_EQ(SplitRulesHeaderSize(datagram), header);
    }
    // 'E' at offset 13 of the GoldSrc form.
    EXPECT_EQ(goldSrc[13], 'E');
    // A later part is a split part, even when its id happens to read 'I'.
    const std::string later = Bytes({0xFE, 0xFF, 0xFF, 0xFF, 'I', 2, 3, 4, 0x12}) + "x\0y";
    EXPECT_EQ(ClassifyReply(later), ReplyKind::SplitPart);
    // Zero stands for no rules header, so it can't be taken for a real size, the smallest here
    // being 9.
    EXPECT_EQ(SplitRulesHeaderSize(later), 0u);
}

}  // namespace
}  // namespace vistral
