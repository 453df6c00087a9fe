/*
 * Checks DNS names in their three forms: the bytes of a message, the list of labels and dotted
 * text. Messages are put together from label, pointer and kEnd with the + operator, so the offsets
 * in the tables can be worked out from the sizes: a label takes its length plus one byte, a
 * pointer two and the end one. readDnsName starts at the offset it is given and moves it past the
 * name. A name that breaks a rule gives nothing.
 */
#include "platform/discovery/DnsName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The length comes from the string's size, so a label may hold a zero byte or a dot.
Bytes label(const std::string& text) {
    Bytes out{static_cast<std::uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// The left side is taken by value and appended to, so a chain of + builds a new message and leaves
// constants such as kEnd unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kEnd{0};
// The two top bits mark a pointer and the other 14 hold the offset from the start of the message,
// so it must stay below 0x4000; 131 gives 0xC0, 0x83.
Bytes pointer(std::size_t to) { return {static_cast<std::uint8_t>(0xC0 | (to >> 8)), static_cast<std::uint8_t>(to & 0xFF)}; }

TEST(DnsName, ReadsNamesAndRefusesHostileOnes) {
    const Bytes local = label("local") + kEnd; // 7 bytes at 0, the target of the pointers below
    const std::string x63(63, 'x');
    // Three labels of 63 bytes take 192 with their length bytes. A fourth of 61 and the closing
    // zero make 255, the longest name allowed; one of 62 makes 256.
    const std::string x62(62, 'x');
    const std::string x61(61, 'x');
    // Four labels of 63 bytes, each after the first one pointing back at the one before:
    // 4 x 64 + 1 = 257 bytes of name from a message much shorter than that.
    const Bytes chained = label(x63) + kEnd + label(x63) + pointer(0) + label(x63) + pointer(65) + label(x63) +
                          pointer(131);

    // After a compressed name the offset stands behind the first pointer, not behind the text it
    // leads to: "nas" at 7 takes 4 bytes and its pointer 2, which gives 13.
    struct Case {
        const char* what;
        Bytes message;
        std::size_t at;
        std::optional<DnsName> name; // nothing: refused
        std::size_t after = 0;       // where `at` stands after a name that was read
    };
    // The chained name starts at 197: the first label and its end take 65 bytes, and the next two
    // labels with their pointers 66 each.
    const std::vector<Case> cases = {
        {"two labels", label("nas") + label("local") + kEnd, 0, DnsName{"nas", "local"}, 11},
        {"the root name", kEnd, 0, DnsName{}, 1},
        {"a label with a dot and any byte", label(std::string("a.b\0c", 5)) + kEnd, 0,
         DnsName{std::string("a.b\0c", 5)}, 7},
        {"a pointer back", local + label("nas") + pointer(0), 7, DnsName{"nas", "local"}, 13},
        {"a pointer back to a pointer back", local + pointer(0) + label("nas") + pointer(7), 9,
         DnsName{"nas", "local"}, 15},
        {"a pointer at the start", local + pointer(0), 7, DnsName{"local"}, 9},
        {"a label of 63 bytes and a name of 255", label(x63) + label(x63) + label(x63) + label(x61) + kEnd, 0,
         DnsName{x63, x63, x63, x61}, 255},
        {"a name of 256 bytes", label(x63) + label(x63) + label(x63) + label(x62) + kEnd, 0, std::nullopt},
        {"a name past 255 bytes made of pointers", chained, 197, std::nullopt},
        {"a pointer to itself", pointer(0), 0, std::nullopt},
        {"a pointer forwards", pointer(2) + kEnd, 0, std::nullopt},
        {"two pointers pointing at each other", pointer(2) + pointer(0), 2, std::nullopt},
        {"a pointer cut after its first byte", local + Bytes{0xC0}, 7, std::nullopt},
        {"a label that runs past the message", Bytes{5, 'a', 'b'}, 0, std::nullopt},
        {"no closing zero", label("nas"), 0, std::nullopt},
        {"the reserved label type 01", Bytes{0x41, 'x', 0}, 0, std::nullopt},
        {"the reserved label type 10", Bytes{0x81, 'x', 0}, 0, std::nullopt},
        {"an empty message", {}, 0, std::nullopt},
        {"a start past the end", local, 7, std::nullopt},
    };
    for (const Case& c : cases) {
        std::size_t at = c.at;
        const std::optional<DnsName> name = readDnsName(c.message, at);
        EXPECT_EQ(name, c.name) << c.what;
        // The offset is compared only for names that were read; after a refusal nothing is
        // expected of it.
        if (c.name && name) {
            EXPECT_EQ(at, c.after) << c.what;
        }
    }
}

TEST(DnsName, WritesNamesThatReadBack) {
    Bytes out;
    putDnsName(out, {"_smb", "_tcp", "local"});
    EXPECT_EQ(out, label("_smb") + label("_tcp") + label("local") + kEnd);
    // The root name is a single zero byte, the dot in "NAS2.x" must not split the label, and 63
    // bytes is the longest label.
    for (const DnsName& name : std::vector<DnsName>{{}, {"NAS2.x", "local"}, {std::string(63, 'y')}}) {
        Bytes written;
        putDnsName(written, name);
        std::size_t at = 0;
        EXPECT_EQ(readDnsName(written, at), name);
        EXPECT_EQ(at, written.size());
    }
}

TEST(DnsName, TakesTextApartAndComparesNamesWithoutCase) {
    EXPECT_EQ(dnsNameFromText("NAS2.local"), (DnsName{"NAS2", "local"}));
    EXPECT_EQ(dnsNameFromText(std::string(63, 'x')), (DnsName{std::string(63, 'x')}));
    std::string longName;
    // Each label is short enough, but 64 of them take 256 bytes, already more than a whole name
    // may have.
    for (int i = 0; i < 64; ++i) longName += "abc.";
    for (const std::string& bad :
         std::vector<std::string>{"", ".local", "a..local", "a.", std::string(64, 'x') + ".local", longName + "local"})
        EXPECT_FALSE(dnsNameFromText(bad)) << bad;

    EXPECT_TRUE(sameDnsName({"NAS2", "Local"}, {"nas2", "local"}));
    EXPECT_FALSE(sameDnsName({"nas2", "local"}, {"nas2"}));
    // Both would look the same as dotted text, so names have to be compared label by label.
    EXPECT_FALSE(sameDnsName({"a.b"}, {"a", "b"}));
    EXPECT_FALSE(sameDnsName({"\xC4"}, {"\xE4"})); // only ASCII letters fold
}

} // namespace
