/*
 * Checks the Internet checksum against worked sums, and the echo request for its size, field
 * layout and checksum.
 */
#include "platform/posix/icmp/IcmpEchoRequest.h"

#include <gtest/gtest.h>

#include <vector>

using platform::internetChecksum;
using platform::makeEchoRequest;

// The checksum is the inverted 16-bit sum: no bytes sum to 0 and give 0xFFFF, and a lone 0x12
// counts as 0x1200 and gives 0xEDFF.
TEST(InternetChecksum, MatchesWorkedExamples) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint16_t checksum;
    };
    const Case cases[] = {
        {{}, 0xFFFF},
        {{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, 0x220D}, // RFC 1071's example, carries folded
        {{0x12}, 0xEDFF},                                           // an odd byte is padded with zero
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0x0000},
    };
    for (const Case& c : cases) EXPECT_EQ(internetChecksum(c.bytes), c.checksum) << c.bytes.size();
}

TEST(EchoRequest, IsA52ByteType8MessageThatChecksOut) {
    for (const auto& [identifier, sequence] : {std::pair<std::uint16_t, std::uint16_t>{0x1234, 1}, {0xFFFF, 0xFFFF}, {0, 0x0102}}) {
        const auto packet = makeEchoRequest(identifier, sequence);
        ASSERT_EQ(packet.size(), 52u);
        EXPECT_EQ(packet[0], 8);
        EXPECT_EQ(packet[1], 0);
        EXPECT_EQ(packet[4] << 8 | packet[5], identifier);
        // High byte first: 0x0102 puts 1 in byte 6 and 2 in byte 7.
        EXPECT_EQ(packet[6] << 8 | packet[7], sequence);
        EXPECT_EQ(internetChecksum(packet), 0) << "a message with its checksum sums to zero";
    }
}
