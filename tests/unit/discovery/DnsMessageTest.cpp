/*
 * Checks how mDNS questions are written and answers are read, using recorded datagrams and
 * messages built byte by byte. The helpers append to one buffer in wire order, so a message is a
 * header followed, for each record, by putName and then putA. readDnsAnswer takes the id of the
 * question and gives the records it keeps, or nothing at all when some part of the message is
 * wrong.
 */
#include "platform/discovery/DnsMessage.h"

#include "tests/unit/discovery/Recorded.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kPtrId = 0x1234; // the recorded PTR query's id

// DNS numbers go high byte first: 0x8400 becomes 0x84, 0x00.
void put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// A response header with `answers` records and no question.
Bytes header(std::uint16_t id, unsigned answers, unsigned flags = 0x8400) {
    Bytes out;
    put16(out, id);
    // The default 0x8400 sets the response and authoritative bits and leaves the opcode and the
    // error code at 0.
    put16(out, flags);
    // Four counts follow: questions, answers, authority and additional records. With no question,
    // the first record starts at byte 12.
    put16(out, 0);
    put16(out, answers);
    put16(out, 0);
    put16(out, 0);
    return out;
}

// Each label goes out behind its length in one byte, with no check against the limit of 63, and a
// zero length ends the name.
void putName(Bytes& out, std::initializer_list<std::string> labels) {
    for (const std::string& label : labels) {
        out.push_back(static_cast<std::uint8_t>(label.size()));
        out.insert(out.end(), label.begin(), label.end());
    }
    out.push_back(0);
}

// An A record's type, class, time to live, length and address after its name.
void putA(Bytes& out, Ipv4Address address, unsigned length = 4) {
    put16(out, DNS_TYPE_A);
    put16(out, 0x8001); // IN with the cache-flush bit
    out.insert(out.end(), {0, 0, 0, 120});
    // The length is written as given while the address stays 4 bytes, so a test can make the two
    // disagree.
    put16(out, length);
    out.insert(out.end(), address.begin(), address.end());
}

TEST(DnsMessage, AsksOneQuestionForAUnicastAnswer) {
    const Bytes query = dnsQuery(0xBEEF, *dnsNameFromText("_smb._tcp.local"), DNS_TYPE_PTR);
    // After the name come type 12, which is PTR, and class 0x8001: IN, with the top bit asking for
    // a unicast answer.
    const Bytes expected = {0xBE, 0xEF, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 4, '_', 's', 'm', 'b', 4, '_', 't', 'c', 'p',
                            5, 'l', 'o', 'c', 'a', 'l', 0, 0, 12, 0x80, 1};
    EXPECT_EQ(query, expected);
}

TEST(DnsMessage, ReadsARecordedServiceAnswer) {
    const std::optional<std::vector<DnsRecord>> records = readDnsAnswer(recordedBytes("nas2-mdns-ptr.bin"), kPtrId);
    ASSERT_TRUE(records);
    // PTR, SRV and A; the TXT and AAAA records are skipped.
    ASSERT_EQ(records->size(), 3u);
    EXPECT_EQ((*records)[0].type, DNS_TYPE_PTR);
    EXPECT_TRUE(sameDnsName((*records)[0].name, {"_smb", "_tcp", "local"}));
    EXPECT_EQ((*records)[0].target, (DnsName{"NAS2", "_smb", "_tcp", "local"}));
    EXPECT_EQ((*records)[1].type, DNS_TYPE_SRV);
    EXPECT_EQ((*records)[1].port, 445);
    EXPECT_EQ((*records)[1].target, (DnsName{"nas2", "local"}));
    EXPECT_EQ((*records)[2].type, DNS_TYPE_A);
    EXPECT_EQ((*records)[2].address, (Ipv4Address{198, 19, 7, 22}));

    // The same bytes are refused when the id is not the one that was asked with.
    EXPECT_FALSE(readDnsAnswer(recordedBytes("nas2-mdns-ptr.bin"), kPtrId + 1));
    const std::optional<std::vector<DnsRecord>> a = readDnsAnswer(recordedBytes("nas2-mdns-a.bin"), 0x4321);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->size(), 1u);
    EXPECT_EQ(a->front().address, (Ipv4Address{198, 19, 7, 22}));
}

TEST(DnsMessage, RefusesEveryTruncationOfARecordedAnswer) {
    const Bytes whole = recordedBytes("both3-mdns-ptr.bin");
    // The uncut message has to be readable, or the refusals below would prove nothing.
    ASSERT_TRUE(readDnsAnswer(whole, kPtrId));
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(readDnsAnswer(std::span(whole).first(size), kPtrId)) << "cut to " << size;
}

TEST(DnsMessage, RefusesHostileAnswers) {
    // Only the flags vary here. 0x8400 is read further down, so a refusal is due to the flags:
    // 0x0000 lacks the response bit, 0x8403 carries error code 3 and 0x8C00 has opcode 1.
    const auto answerWith = [](std::uint16_t flags) {
        Bytes out = header(7, 1, flags);
        putName(out, {"nas", "local"});
        putA(out, {10, 0, 0, 1});
        return out;
    };
    Bytes chain = header(7, 2);
    putName(chain, {"a"});
    putA(chain, {10, 0, 0, 1});
    // The header takes 12 bytes, the name 3 and the rest of the record 14, so the second record
    // starts at 29 and its pointer is 0xC0, 0x1D.
    const std::size_t second = chain.size();
    chain.insert(chain.end(), {0xC0, static_cast<std::uint8_t>(second)}); // the second name points at itself
    putA(chain, {10, 0, 0, 2});
    Bytes badLength = header(7, 1);
    putName(badLength, {"nas", "local"});
    putA(badLength, {10, 0, 0, 1}, 5);
    Bytes countLie = header(7, 1);
    // Byte 7 is the low byte of the answer count, after the id, the flags and the question count.
    countLie[7] = 200; // two hundred answers in a message of one
    putName(countLie, {"nas", "local"});
    putA(countLie, {10, 0, 0, 1});

    const struct {
        const char* what;
        Bytes message;
    } cases[] = {
        {"a query, not an answer", answerWith(0x0000)},
        {"an error answer", answerWith(0x8403)},
        {"another opcode", answerWith(0x8C00)},
        {"a later name pointing at itself", chain},
        {"an A record of 5 bytes", badLength},
        {"more records counted than the message holds", countLie},
        {"empty", {}},
        {"more than a datagram", Bytes(MDNS_MAX_DATAGRAM + 1, 0)},
    };
    ASSERT_TRUE(readDnsAnswer(answerWith(0x8400), 7));
    for (const auto& c : cases) EXPECT_FALSE(readDnsAnswer(c.message, 7)) << c.what;
}

} // namespace
