#include "platform/posix/netbios/NetbiosName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using platform::Ipv4Address;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kId = 0x4A2F;

void put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void putName(Bytes& out, const std::string& encoded) {
    out.push_back(static_cast<std::uint8_t>(encoded.size()));
    out.insert(out.end(), encoded.begin(), encoded.end());
    out.push_back(0);
}

// A positive answer as nmbd sends it: no question, one NB record for `name`.
Bytes reply(const std::string& name, Ipv4Address address, std::uint16_t id = kId) {
    Bytes out;
    put16(out, id);
    put16(out, 0x8580); // response, authoritative, recursion desired and available
    put16(out, 0);
    put16(out, 1);
    put16(out, 0);
    put16(out, 0);
    putName(out, platform::encodeNetbiosName(name, platform::NETBIOS_SERVER_SUFFIX));
    put16(out, 0x0020);
    put16(out, 0x0001);
    out.insert(out.end(), {0, 0, 0x0E, 0x10}); // time to live
    put16(out, 6);
    put16(out, 0x0000); // NB flags: B node, unique
    out.insert(out.end(), address.begin(), address.end());
    return out;
}

std::optional<Ipv4Address> parse(const Bytes& datagram, const std::string& name = "PC1") {
    return platform::parseNetbiosNameReply(datagram, kId, name);
}

TEST(NetbiosName, EncodesTheWayRfc1001ShowsIt) {
    // The example of RFC 1001, 14.1: "FRED" padded with blanks, the blank as 16th byte.
    EXPECT_EQ(platform::encodeNetbiosName("FRED", 0x20), "EGFCEFEECACACACACACACACACACACACA");
    // Lower case is sent upper-cased; the suffix takes the last two letters.
    EXPECT_EQ(platform::encodeNetbiosName("fred", 0x00), "EGFCEFEECACACACACACACACACACACAAA");
}

TEST(NetbiosName, KnowsWhichNamesAreNetbiosNames) {
    struct Case {
        std::string name;
        bool netbios;
    };
    const std::vector<Case> cases = {
        {"PC1", true},
        {"FILESERVER-2004", true},  // 15 bytes: the longest
        {"FILESERVER-20045", false}, // 16 bytes
        {"", false},
        {"pc1.lab.example", false},  // a DNS name
        {"198.18.0.11", false},
        {"*", false},
        {std::string("PC\x01", 3), false},
        {"ОФИС", true}, // 8 bytes of UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(platform::isNetbiosName(c.name), c.netbios) << c.name;
}

TEST(NetbiosName, QueryIsOneBroadcastQuestionForTheServerName) {
    const Bytes query = platform::netbiosNameQuery("pc1", 0x1234);
    Bytes expected = {0x12, 0x34, 0x01, 0x10, 0, 1, 0, 0, 0, 0, 0, 0};
    putName(expected, platform::encodeNetbiosName("PC1", 0x20));
    expected.insert(expected.end(), {0x00, 0x20, 0x00, 0x01});
    EXPECT_EQ(query, expected);
    EXPECT_EQ(query.size(), 50u);
    EXPECT_TRUE(platform::netbiosNameQuery("pc1.lab", 1).empty());
    EXPECT_TRUE(platform::netbiosNameQuery("", 1).empty());
}

TEST(NetbiosName, ReadsTheFirstAddressOfAPositiveReply) {
    EXPECT_EQ(parse(reply("PC1", {198, 18, 0, 11})), (Ipv4Address{198, 18, 0, 11}));
    // Names compare as sent: upper-cased.
    EXPECT_EQ(parse(reply("PC1", {198, 18, 0, 11}), "pc1"), (Ipv4Address{198, 18, 0, 11}));

    // Two address entries: the first one wins.
    Bytes two = reply("PC1", {198, 18, 0, 11});
    two[two.size() - 7] = 12; // the data length
    two.insert(two.end(), {0x00, 0x00, 198, 18, 0, 99});
    EXPECT_EQ(parse(two), (Ipv4Address{198, 18, 0, 11}));

    // A reply that repeats the question and points back at its name.
    Bytes echoed;
    put16(echoed, kId);
    put16(echoed, 0x8580);
    put16(echoed, 1);
    put16(echoed, 1);
    put16(echoed, 0);
    put16(echoed, 0);
    putName(echoed, platform::encodeNetbiosName("PC1", 0x20));
    echoed.insert(echoed.end(), {0x00, 0x20, 0x00, 0x01});
    echoed.insert(echoed.end(), {0xC0, 0x0C, 0x00, 0x20, 0x00, 0x01, 0, 0, 0, 0, 0, 6, 0, 0, 198, 18, 0, 13});
    EXPECT_EQ(parse(echoed), (Ipv4Address{198, 18, 0, 13}));
}

TEST(NetbiosName, IgnoresEveryTruncationOfAReply) {
    const Bytes whole = reply("PC1", {198, 18, 0, 11});
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(parse(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size))))
            << "cut to " << size << " bytes";
}

TEST(NetbiosName, IgnoresMalformedAndForeignReplies) {
    const Bytes good = reply("PC1", {198, 18, 0, 11});
    const std::size_t nameAt = 12;
    const std::size_t afterName = nameAt + 34;
    struct Case {
        const char* what;
        Bytes datagram;
    };
    auto with = [&](std::size_t at, std::uint8_t value) {
        Bytes changed = good;
        changed[at] = value;
        return changed;
    };
    Bytes scoped = good; // a second label (a scope) after the name
    scoped.insert(scoped.begin() + static_cast<std::ptrdiff_t>(afterName - 1), {3, 'L', 'A', 'B'});
    Bytes selfPointer = good; // the answer's name points at itself
    selfPointer.erase(selfPointer.begin() + nameAt, selfPointer.begin() + static_cast<std::ptrdiff_t>(afterName));
    selfPointer.insert(selfPointer.begin() + nameAt, {0xC0, 0x0C});
    Bytes shortData = good;
    shortData[shortData.size() - 7] = 5;
    shortData.pop_back();
    Bytes longData = good;
    longData[longData.size() - 7] = 12;
    Bytes questionPastEnd = good; // claims a question that is not there
    questionPastEnd[5] = 1;

    const std::vector<Case> cases = {
        {"another transaction", reply("PC1", {198, 18, 0, 11}, kId + 1)},
        {"another name", reply("PC2", {198, 18, 0, 12})},
        {"a request, not a response", with(2, 0x05)},
        {"another opcode (registration)", with(2, 0xA9)},
        {"negative response (name error)", with(3, 0x83)},
        {"no answer record", with(7, 0)},
        {"a scope after the name", scoped},
        {"a pointer to itself", selfPointer},
        {"record type not NB", with(afterName + 1, 0x21)},
        {"record class not IN", with(afterName + 3, 0x03)},
        {"address data shorter than one entry", shortData},
        {"data length past the end", longData},
        {"more questions than the datagram holds", questionPastEnd},
    };
    for (const Case& c : cases) EXPECT_FALSE(parse(c.datagram)) << c.what;
}

} // namespace
