// The answer probe's messages and the reading of the first bytes a server sends back.
#include "platform/posix/smb/SmbProbeMessages.h"
#include "tests/unit/smb/NegotiateAnswer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ProbeReply;
using test::negotiateAnswer;

// Takes ints so that values above 0x7F and character literals can stand in one list without
// narrowing errors; each is cut to its low byte.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (const int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

TEST(SmbProbeMessages, TheFirstBytesTellWhatAnswered) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> received;
        ProbeReply reply;
    };
    // The cases grow byte by byte, since a reply may arrive in pieces. A first byte of 0x00 leaves
    // the matter open until the four protocol bytes after the header are in, whereas 0x83 or 'S'
    // decides at once. The announced length need not have arrived: 0x55 promises 85 bytes, and
    // five of them suffice for SMB1.
    const std::vector<Case> cases = {
        {"nothing yet", {}, ProbeReply::Incomplete},
        {"a frame header only", bytes({0x00, 0x00, 0x00, 0x55}), ProbeReply::Incomplete},
        {"SMB1 header begun", bytes({0x00, 0x00, 0x00, 0x55, 0xFF, 'S', 'M'}), ProbeReply::Incomplete},
        {"SMB1", bytes({0x00, 0x00, 0x00, 0x55, 0xFF, 'S', 'M', 'B', 0x72}), ProbeReply::Smb},
        {"SMB2", bytes({0x00, 0x00, 0x01, 0x00, 0xFE, 'S', 'M', 'B'}), ProbeReply::Smb},
        {"SMB3 transform", bytes({0x00, 0x00, 0x01, 0x00, 0xFD, 'S', 'M', 'B'}), ProbeReply::Smb},
        {"positive session response", bytes({0x82, 0x00, 0x00, 0x00}), ProbeReply::Smb},
        {"negative session response", bytes({0x83}), ProbeReply::Smb},
        {"session keep-alive", bytes({0x85, 0, 0, 0}), ProbeReply::Smb},
        {"another protocol's greeting", bytes({'S', 'S', 'H', '-', '2'}), ProbeReply::NotSmb},
        {"a session message that is no SMB", bytes({0x00, 0x00, 0x00, 0x10, 'H', 'T', 'T', 'P'}), ProbeReply::NotSmb},
        {"a wrong protocol byte", bytes({0x00, 0x00, 0x00, 0x10, 0xFC, 'S', 'M', 'B'}), ProbeReply::NotSmb},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::classifyProbeReply(c.received), c.reply) << c.what;
}

// The session-service length covers exactly what follows the frame header.
std::size_t framedLength(const std::vector<std::uint8_t>& m) {
    // The length has 17 bits: the low bit of byte 1, then bytes 2 and 3, high byte first. 00 00 01
    // 00 gives 256. The message must hold at least four bytes.
    return (static_cast<std::size_t>(m[1] & 0x01) << 16) | (static_cast<std::size_t>(m[2]) << 8) | m[3];
}

TEST(SmbProbeMessages, TheNegotiateOffersSmb1AndSmb2InOneFrame) {
    const std::vector<std::uint8_t> m = platform::smbNegotiateProbe();
    // Frame header, SMB1 header, then the word count and the two bytes of the byte count. More
    // than these 39 bytes must be there before the fixed positions below are read.
    ASSERT_GT(m.size(), 4u + 32u + 3u);
    EXPECT_EQ(m[0], 0x00);
    EXPECT_EQ(framedLength(m), m.size() - 4);
    EXPECT_EQ(std::string(m.begin() + 4, m.begin() + 9), "\xFFSMB\x72");
    // Unlike the frame length, this SMB1 field is little-endian. It sits at 33 and 34 because the
    // word count before it is zero and no parameter words come between.
    const std::size_t byteCount = m[4 + 33] | (m[4 + 34] << 8);
    EXPECT_EQ(byteCount, m.size() - (4 + 35));
    const std::string dialects(m.begin() + 4 + 35, m.end());
    // The explicit 34 keeps the zeros that end each dialect; a plain literal would stop after the
    // first. The pieces are 12 + 11 + 11 bytes, so the whole message has 39 + 34 = 73.
    EXPECT_EQ(dialects, std::string("\x02NT LM 0.12\0\x02SMB 2.002\0\x02SMB 2.???\0", 34));
}

TEST(SmbProbeMessages, TheSessionRequestCallsTheGenericServerName) {
    const std::vector<std::uint8_t> m = platform::netbiosSessionProbe();
    // Two names follow the header, called and calling, each a length byte, 32 letters and a
    // closing zero: 4 + 68 = 72 bytes.
    ASSERT_EQ(m.size(), 4u + 2 * 34);
    EXPECT_EQ(m[0], 0x81);
    EXPECT_EQ(framedLength(m), m.size() - 4);
    // Each of the 16 name bytes becomes two letters, one per half byte counted from 'A': '*' is
    // 0x2A and gives "CK", a blank is 0x20 and gives "CA".
    EXPECT_EQ(m[4], 32);
    // "*SMBSERVER" padded to 15 with blanks and the server suffix 0x20, first-level encoded.
    EXPECT_EQ(std::string(m.begin() + 5, m.begin() + 37), "CKFDENECFDEFFCFGEFFCCACACACACACA");
    EXPECT_EQ(m[37], 0);
}

TEST(SmbProbeMessages, OnlyAServerThatChoseSmb2ForLaterWaitsOnTheConnection) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> frame;
        bool waits;
    };
    // The answer must be exactly one frame. One byte more or one byte fewer turns down the same
    // message that is accepted unaltered.
    std::vector<std::uint8_t> longer = negotiateAnswer(0x02FF);
    longer.push_back(0); // the next frame begun
    std::vector<std::uint8_t> shorter = negotiateAnswer(0x02FF);
    shorter.pop_back();
    std::vector<std::uint8_t> cut = negotiateAnswer(0x02FF); // a whole frame that ends before the dialect
    // Leaves 72 bytes, ending right where the dialect would begin. The length is then rewritten to
    // 68 so that the frame is whole again and only the absent dialect can be the reason to refuse
    // it.
    cut.resize(4 + 64 + 4);
    cut[2] = 0;
    cut[3] = 64 + 4;
    const std::vector<Case> cases = {
        {"SMB2 chosen, its dialect to follow", negotiateAnswer(0x02FF), true},
        {"SMB 2.0.2 chosen at once", negotiateAnswer(0x0202), false},
        {"a dialect a probe cannot get", negotiateAnswer(0x0311), false},
        {"an error", negotiateAnswer(0x02FF, 0xC0000022), false},
        {"a request, not an answer", negotiateAnswer(0x02FF, 0, 0), false},
        {"another command", negotiateAnswer(0x02FF, 0, 1, 1), false},
        {"more than the frame", longer, false},
        {"less than the frame", shorter, false},
        {"no room for the dialect", cut, false},
        {"SMB1", bytes({0x00, 0x00, 0x00, 0x05, 0xFF, 'S', 'M', 'B', 0x72}), false},
        {"a session-service answer", bytes({0x82, 0x00, 0x00, 0x00}), false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::choosesSmb2OnTheConnection(c.frame), c.waits) << c.what;
    // The size includes the four header bytes: 4 + 202 = 206, the number of bytes to collect
    // before the answer can be judged.
    EXPECT_EQ(platform::directFrameSize(negotiateAnswer(0x02FF)), 4u + 64 + 64 + 74);
    EXPECT_EQ(platform::directFrameSize(bytes({0x00, 0x01})), std::nullopt) << "the header not in yet";
    EXPECT_EQ(platform::directFrameSize(bytes({0x82, 0x00, 0x00, 0x00})), std::nullopt) << "not a session message";
}

} // namespace

