// The answer probe's messages and the reading of the first bytes a server sends back.
#include "platform/posix/smb/SmbProbeMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ProbeReply;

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
    return (static_cast<std::size_t>(m[1] & 0x01) << 16) | (static_cast<std::size_t>(m[2]) << 8) | m[3];
}

TEST(SmbProbeMessages, TheNegotiateOffersSmb1AndSmb2InOneFrame) {
    const std::vector<std::uint8_t> m = platform::smbNegotiateProbe();
    ASSERT_GT(m.size(), 4u + 32u + 3u);
    EXPECT_EQ(m[0], 0x00);
    EXPECT_EQ(framedLength(m), m.size() - 4);
    EXPECT_EQ(std::string(m.begin() + 4, m.begin() + 9), "\xFFSMB\x72");
    const std::size_t byteCount = m[4 + 33] | (m[4 + 34] << 8);
    EXPECT_EQ(byteCount, m.size() - (4 + 35));
    const std::string dialects(m.begin() + 4 + 35, m.end());
    EXPECT_EQ(dialects, std::string("\x02NT LM 0.12\0\x02SMB 2.002\0\x02SMB 2.???\0", 34));
}

TEST(SmbProbeMessages, TheSessionRequestCallsTheGenericServerName) {
    const std::vector<std::uint8_t> m = platform::netbiosSessionProbe();
    ASSERT_EQ(m.size(), 4u + 2 * 34);
    EXPECT_EQ(m[0], 0x81);
    EXPECT_EQ(framedLength(m), m.size() - 4);
    EXPECT_EQ(m[4], 32);
    // "*SMBSERVER" padded to 15 with blanks and the server suffix 0x20, first-level encoded.
    EXPECT_EQ(std::string(m.begin() + 5, m.begin() + 37), "CKFDENECFDEFFCFGEFFCCACACACACACA");
    EXPECT_EQ(m[37], 0);
}

} // namespace
