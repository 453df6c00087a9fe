/*
 * Builds ICMP datagrams byte by byte and checks which of them count as the answer to the echo
 * request numbered kSequence. ipHeader and icmp make single layers, join lays them end to end,
 * report wraps a quoted request in an error message, and first cuts a datagram short.
 * classifyIcmpDatagram gets datagrams as a socket would deliver them, while classifyErrorReport
 * gets the error's type apart from the quoted message. A datagram is an answer, other traffic, or
 * too short to read, which throws.
 */
#include "platform/posix/icmp/IcmpAnswer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using platform::classifyErrorReport;
using platform::classifyIcmpDatagram;
using platform::IcmpAnswer;

namespace {

using Bytes = std::vector<std::uint8_t>;
// The two bytes differ, so reading them in the wrong order gives 0x0302 and no match.
constexpr std::uint16_t kSequence = 0x0203;

// An IPv4 header of `length` bytes (a multiple of 4) carrying `protocol`.
Bytes ipHeader(std::size_t length, std::uint8_t protocol = 1) {
    Bytes header(length, 0);
    // The high half is IP version 4 and the low half the header's length in 4-byte words: 20 bytes
    // give 0x45, and 60 give 0x4F, the most it can state.
    header[0] = static_cast<std::uint8_t>(0x40 | length / 4);
    // Protocol 1 is ICMP and 17 is UDP. The fields not set here stay zero, total length and
    // checksum among them, so the results must not depend on those.
    header[9] = protocol;
    return header;
}

// An ICMP header with the type and a sequence number, plus `data` extra bytes.
Bytes icmp(std::uint8_t type, std::uint16_t sequence, std::size_t data = 44) {
    // The default gives 8 + 44 = 52 bytes. The checksum, bytes 2 and 3, keeps the filler value and
    // is not computed.
    Bytes message(8 + data, 0x55);
    message[0] = type;
    message[1] = 0;
    message[4] = 0x12;
    message[5] = 0x34;
    // Network order, high byte first: 0x0203 is stored as 02 03.
    message[6] = static_cast<std::uint8_t>(sequence >> 8);
    message[7] = static_cast<std::uint8_t>(sequence);
    return message;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes first(Bytes bytes, std::size_t count) {
    // Works on its own copy, so the caller's bytes stay whole. A count above the size would append
    // zeros instead of cutting.
    bytes.resize(count);
    return bytes;
}

// An unreachable or time-exceeded report quoting the request with `sequence`.
Bytes report(std::uint8_t type, std::uint16_t sequence, std::size_t quotedIpLength = 20, std::uint8_t quotedProtocol = 1) {
    // The outer message has sequence 0, so only the quoted request can match. With a 20-byte
    // quoted IP header the report has 8 + 20 + 52 = 80 bytes.
    return join({icmp(type, 0, 0), ipHeader(quotedIpLength, quotedProtocol), icmp(8, sequence)});
}

// An unreachable report quoting a 20-byte IP header and the request's ICMP header,
// whose quoted IP header states `length` bytes.
Bytes quotedHeaderClaims(std::size_t length) {
    // Keeps 56 bytes: outer IP header, outer ICMP header, quoted IP header and the quoted ICMP
    // header.
    Bytes datagram = first(join({ipHeader(20), report(3, kSequence)}), 20 + 8 + 20 + 8);
    // Offset 28 is the first byte of the quoted IP header. Stating 60 bytes there puts the quoted
    // ICMP header at 28 + 60 = 88, past the end at 56, so the stated length must be checked before
    // it is followed.
    datagram[20 + 8] = static_cast<std::uint8_t>(0x40 | length / 4);
    return datagram;
}

} // namespace

// Echo replies and echo requests both count when the sequence matches; of the error reports, types
// 3 and 11 count when the request they quote matches. A quote that is cut short gives Other and no
// exception, since the datagram around it is long enough to read.
TEST(IcmpAnswer, TellsTheAnswerFromOtherTraffic) {
    struct Case {
        const char* what;
        Bytes datagram;
        // True when the bytes begin with an IP header, as from a raw socket; false when ICMP comes
        // first, as from a datagram socket.
        bool withIpHeader;
        IcmpAnswer expected;
    };
    const auto Answer = IcmpAnswer::Answer;
    const auto Other = IcmpAnswer::Other;
    const Case cases[] = {
        {"echo reply, raw", join({ipHeader(20), icmp(0, kSequence)}), true, Answer},
        {"echo request, raw", join({ipHeader(20), icmp(8, kSequence)}), true, Answer},
        {"echo reply, datagram socket", icmp(0, kSequence), false, Answer},
        {"echo reply with the bare header only", join({ipHeader(20), icmp(0, kSequence, 0)}), true, Answer},
        {"echo reply after IP options", join({ipHeader(24), icmp(0, kSequence)}), true, Answer},
        {"echo reply after the longest IP header", join({ipHeader(60), icmp(0, kSequence)}), true, Answer},
        {"echo reply, other sequence", join({ipHeader(20), icmp(0, kSequence + 1)}), true, Other},
        {"echo reply, byte-swapped sequence", join({ipHeader(20), icmp(0, 0x0302)}), true, Other},
        {"echo reply, other sequence, datagram socket", icmp(0, 7), false, Other},
        {"unreachable quoting the request", join({ipHeader(20), report(3, kSequence)}), true, Answer},
        {"time exceeded quoting the request", join({ipHeader(20), report(11, kSequence)}), true, Answer},
        {"unreachable quoting a request with IP options", join({ipHeader(20), report(3, kSequence, 28)}), true, Answer},
        {"unreachable quoting only the ICMP header", first(join({ipHeader(20), report(3, kSequence)}), 20 + 8 + 20 + 8), true, Answer},
        {"unreachable quoting another sequence", join({ipHeader(20), report(3, kSequence + 1)}), true, Other},
        {"unreachable about a UDP packet", join({ipHeader(20), report(3, kSequence, 20, 17)}), true, Other},
        {"unreachable quoting a short ICMP header", first(join({ipHeader(20), report(3, kSequence)}), 20 + 8 + 20 + 7), true, Other},
        {"unreachable quoting a short IP header", first(join({ipHeader(20), report(3, kSequence)}), 20 + 8 + 19), true, Other},
        {"unreachable quoting nothing", join({ipHeader(20), icmp(3, 0, 0)}), true, Other},
        {"unreachable whose quoted IP header claims more than is quoted", quotedHeaderClaims(60), true, Other},
        {"IP header length under 20", join({Bytes{0x44, 0, 0, 0}, icmp(0, kSequence)}), true, Other},
        // Whatever else arrives during the wait, from any host, is skipped: it never
        // ends the probe, let alone the scan.
        {"redirect", join({ipHeader(20), icmp(5, kSequence)}), true, Other},
        {"redirect quoting the request", join({ipHeader(20), report(5, kSequence)}), true, Other},
        {"source quench quoting the request", join({ipHeader(20), report(4, kSequence)}), true, Other},
        {"parameter problem quoting the request", join({ipHeader(20), report(12, kSequence)}), true, Other},
        {"timestamp request", join({ipHeader(20), icmp(13, kSequence)}), true, Other},
        {"timestamp reply", join({ipHeader(20), icmp(14, kSequence)}), true, Other},
        {"router advertisement", join({ipHeader(20), icmp(9, 0)}), true, Other},
        {"a type no standard names", join({ipHeader(20), icmp(255, kSequence)}), true, Other},
        {"other type, datagram socket", icmp(14, kSequence), false, Other},
    };
    for (const Case& c : cases) EXPECT_EQ(classifyIcmpDatagram(c.datagram, c.withIpHeader, kSequence), c.expected) << c.what;
}

// A datagram needs its whole IP header, if it has one, and 8 bytes of ICMP. The case with IP
// options has 24 + 4 = 28 bytes, enough for a 20-byte header but not for the 24 it states, so a
// fixed minimum of 28 would let it through.
TEST(IcmpAnswer, RefusesDatagramsTooShortToRead) {
    struct Case {
        const char* what;
        Bytes datagram;
        bool withIpHeader;
        const char* message;
    };
    const char* const notEnough = "Not enough bytes received";
    const Case cases[] = {
        {"nothing", {}, true, notEnough},
        {"IP header only", ipHeader(20), true, notEnough},
        {"IP header and 7 ICMP bytes", join({ipHeader(20), first(icmp(0, kSequence), 7)}), true, notEnough},
        {"IP options and 8 bytes short of them", join({ipHeader(24), first(icmp(0, kSequence), 4)}), true, notEnough},
        {"7 bytes, datagram socket", first(icmp(0, kSequence), 7), false, notEnough},
    };
    for (const Case& c : cases) {
        try {
            classifyIcmpDatagram(c.datagram, c.withIpHeader, kSequence);
            // This records a failure without throwing, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message) << c.what;
        }
    }
}

// The quoted message starts at its ICMP header here, with no IP header before it. Types 3 and 11
// mean that the request will get no reply, which settles the exchange.
TEST(IcmpAnswer, ErrorQueueReportsAboutTheRequestAreAnswers) {
    const Bytes sent = icmp(8, kSequence);
    EXPECT_EQ(classifyErrorReport(3, sent, kSequence), IcmpAnswer::Answer);
    EXPECT_EQ(classifyErrorReport(11, sent, kSequence), IcmpAnswer::Answer);
    EXPECT_EQ(classifyErrorReport(3, icmp(8, kSequence + 1), kSequence), IcmpAnswer::Other);
    // Seven bytes lack the low half of the sequence number. Here that gives Other, where
    // classifyIcmpDatagram would throw for a datagram this short.
    EXPECT_EQ(classifyErrorReport(3, first(sent, 7), kSequence), IcmpAnswer::Other);
    // Reports that leave the request on its way: its answer may still come.
    EXPECT_EQ(classifyErrorReport(5, sent, kSequence), IcmpAnswer::Other);
    EXPECT_EQ(classifyErrorReport(4, sent, kSequence), IcmpAnswer::Other);
    EXPECT_EQ(classifyErrorReport(12, sent, kSequence), IcmpAnswer::Other);
}
