// The SMB2 message codecs on hostile input: headers, compound chains, the NEGOTIATE
// reply's contexts, directory replies and the records in them.
#include "Captures.h"
#include "Hex.h"

#include "platform/posix/smb2/Header.h"
#include "platform/posix/smb2/Negotiate.h"
#include "platform/posix/smb2/QueryDirectory.h"
#include "platform/posix/smb2/Utf16.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::smb2;

// writeHeader writes a request's header, so the status at offset 8 and the flags at 16 are patched
// in afterwards to make it a reply. The status is an error on purpose: a header must parse
// whatever the outcome it reports.
Bytes replyHeader(std::uint32_t nextCommand = 0, std::uint32_t flags = flags::kServerToRedirector) {
    Bytes out;
    ByteWriter writer(out);
    writeHeader(writer, {.command = Command::Close, .credits = 3, .nextCommand = nextCommand, .messageId = 9,
                         .treeId = 5, .sessionId = 77});
    writer.u32At(8, 0xC0000022);
    writer.u32At(16, flags);
    return out;
}

TEST(Smb2Codec, ReadsReplyHeadersAndRefusesOthers) {
    const std::optional<Header> header = parseReplyHeader(replyHeader());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->status, 0xC0000022u);
    EXPECT_EQ(header->command, Command::Close);
    EXPECT_EQ(header->credits, 3);
    EXPECT_EQ(header->messageId, 9u);
    EXPECT_EQ(header->treeId, 5u);
    EXPECT_EQ(header->sessionId, 77u);
    Bytes async = replyHeader(0, flags::kServerToRedirector | flags::kAsync);
    // In an asynchronous reply the 8 bytes from offset 32 are the async id. In other replies they
    // include the tree id, which must be cleared first or it would show up in the upper half.
    std::fill_n(async.begin() + 32, 8, 0);
    async[32] = 0x42;
    EXPECT_EQ(parseReplyHeader(async)->asyncId, 0x42u);
    EXPECT_FALSE(parseReplyHeader(replyHeader(0, 0))) << "a request";
    Bytes smb1 = replyHeader();
    // SMB1 messages start with 0xFF where SMB2 has 0xFE.
    smb1[0] = 0xFF;
    EXPECT_FALSE(parseReplyHeader(smb1));
    Bytes size = replyHeader();
    // Offset 4 holds the header's own size, which must be 64.
    size[4] = 65;
    EXPECT_FALSE(parseReplyHeader(size));
    // One byte short of a whole header.
    EXPECT_FALSE(parseReplyHeader(ByteView(replyHeader()).first(63)));
}

TEST(Smb2Codec, SplitsCompoundChainsThatHoldTogether) {
    // Builds two headers in one frame, where next is what the first claims as the distance to the
    // second and firstSize is where the second really starts. Setting them apart, or changing the
    // total, breaks one rule at a time.
    const auto chain = [](std::uint32_t next, std::size_t firstSize, std::size_t total) {
        Bytes frame = replyHeader(next);
        frame.resize(firstSize);
        const Bytes second = replyHeader();
        frame.insert(frame.end(), second.begin(), second.end());
        frame.resize(total);
        return frame;
    };
    // 72 is a 64-byte header with 8 bytes after it, and 72 + 64 = 136 is the whole frame.
    const std::optional<std::vector<ByteView>> two = splitCompound(chain(72, 72, 136));
    ASSERT_TRUE(two);
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[0].size(), 72u);
    EXPECT_EQ((*two)[1].size(), 64u);
    EXPECT_EQ(splitCompound(replyHeader())->size(), 1u);
    // The offset and the real position agree at 68, so the alignment alone is wrong.
    EXPECT_FALSE(splitCompound(chain(68, 68, 132))) << "not 8-byte aligned";
    EXPECT_FALSE(splitCompound(chain(56, 72, 136))) << "shorter than a header";
    EXPECT_FALSE(splitCompound(chain(136, 72, 136))) << "pointing at the end";
    EXPECT_FALSE(splitCompound(chain(4096, 72, 136))) << "pointing outside";
    EXPECT_FALSE(splitCompound({}));
    EXPECT_FALSE(splitCompound(hex("00000000"))) << "too short to hold a chain field";
}

// The lab's 3.1.1 NEGOTIATE reply with one change.
Bytes negotiateReply(std::size_t at, const Bytes& with) {
    // Overwrites bytes in place, so the length and all other offsets stay as captured. The
    // replacement must fit inside the reply.
    Bytes reply = loadCapture("pc1-anonymous").frames.at(1).bytes;
    std::copy(with.begin(), with.end(), reply.begin() + static_cast<std::ptrdiff_t>(at));
    return reply;
}

TEST(Smb2Codec, InsistsOnTheSha512ContextOf311) {
    // An empty change leaves the captured reply as it was: the control for the cases below.
    const std::optional<NegotiateReply> reply = parseNegotiateReply(negotiateReply(0, {}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->dialect, dialect::k311);
    EXPECT_EQ(reply->maxTransactSize, 8u * 1024 * 1024);
    // Offsets inside the reply: 68 dialect, 70 context count, 124 context offset (208),
    // 208 the first context's type, 216 its hash algorithm count, 220 the algorithm.
    EXPECT_FALSE(parseNegotiateReply(negotiateReply(68, hex("ff02")))) << "the wildcard dialect";
    EXPECT_FALSE(parseNegotiateReply(negotiateReply(68, hex("2202")))) << "a dialect we did not offer";
    EXPECT_FALSE(parseNegotiateReply(negotiateReply(70, hex("0000")))) << "no contexts";
    EXPECT_FALSE(parseNegotiateReply(negotiateReply(70, hex("0200")))) << "more contexts than there are";
    // 0xd4 is 212, four bytes past the real context at 208 and not a multiple of 8.
    EXPECT_FALSE(parseNegotiateReply(negotiateReply(124, hex("d4000000")))) << "a misaligned context";
    EXPECT_FALSE(parseNegotiateReply(negotiateReply(208, hex("0300")))) << "no pre-authentication context";
    EXPECT_FALSE(parseNegotiateReply(negotiateReply(220, hex("0200")))) << "another hash";
    EXPECT_TRUE(parseNegotiateReply(negotiateReply(68, hex("0203")))) << "3.0.2 ignores contexts";
}

// Directory records: a name, and the next record's offset (0 for the last).
Bytes record(std::u16string_view name, std::uint32_t next, std::uint32_t nameLength) {
    // The fixed part is 104 bytes: 4 + 20 + 8 + 8 + 8 + 8 + 4 + 4 + 40. The name follows, so
    // "a.txt" with its 10 bytes ends at 114 and the next aligned record starts at 120. The name
    // length is passed separately so that a test can make it disagree with the name.
    const Bytes encoded = utf16le(name);
    Bytes out;
    ByteWriter writer(out);
    writer.u32(next);
    writer.zeros(20);
    writer.u64(1234);     // last write
    writer.zeros(8);
    writer.u64(42);       // end of file
    writer.zeros(8);
    writer.u32(0x20);     // attributes
    writer.u32(nameLength);
    writer.zeros(40);
    writer.bytes(encoded);
    return out;
}

Bytes records(std::initializer_list<Bytes> parts, std::size_t padTo = 0) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
        // Rounds up to a multiple of padTo: 114 becomes (114 + 7) / 8 * 8 = 120. With 0 the
        // records stay packed as they are.
        if (padTo) out.resize((out.size() + padTo - 1) / padTo * padTo);
    }
    return out;
}

TEST(Smb2Codec, ReadsDirectoryRecords) {
    std::vector<DirectoryEntry> entries;
    ASSERT_TRUE(parseDirectoryEntries(records({record(u"a.txt", 120, 10), record(u"Год", 0, 6)}, 8), entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (DirectoryEntry{"a.txt", 0x20, 42, 1234}));
    EXPECT_EQ(entries[1].name, "Год");
    entries.clear();
    // 0xD800 is half of a surrogate pair without its other half. It becomes U+FFFD, the bytes EF
    // BF BD, and the rest of the name survives.
    ASSERT_TRUE(parseDirectoryEntries(record(u"x\xD800y", 0, 6), entries));
    EXPECT_EQ(entries[0].name, "x\xEF\xBF\xBDy");
    // The longest name SMB allows.
    entries.clear();
    // 255 units of two bytes make 510 bytes. The letter also takes two bytes in UTF-8, hence the
    // same number below.
    ASSERT_TRUE(parseDirectoryEntries(record(std::u16string(255, u'Ж'), 0, 510), entries));
    EXPECT_EQ(entries[0].name.size(), 510u);
}

TEST(Smb2Codec, RefusesMalformedDirectoryRecords) {
    // Each entry breaks one rule. Names with a separator or a NUL are refused because no single
    // file can be called that; the explicit length of 3 keeps the NUL from ending the string
    // early.
    const Bytes malformed[] = {
        {},
        records({record(u"a.txt", 116, 10), record(u"b", 0, 2)}),             // next record misaligned
        records({record(u"a.txt", 104, 10), record(u"b", 0, 2)}, 8),          // next record inside this one's name
        records({record(u"a.txt", 240, 10), record(u"b", 0, 2)}, 8),          // next record outside
        record(u"a.txt", 0, 9),                                                // odd name length
        record(u"", 0, 0),                                                     // no name
        record(u"a.txt", 0, 12),                                               // name longer than the buffer
        record(u"a/b", 0, 6),
        record(u"a\\b", 0, 6),
        record(std::u16string(u"a\0b", 3), 0, 6),
        record(std::u16string(256, u'a'), 0, 512),                             // longer than SMB allows
    };
    for (std::size_t i = 0; i < std::size(malformed); ++i) {
        // A fresh vector for each case, so nothing carries over from the one before.
        std::vector<DirectoryEntry> entries;
        EXPECT_FALSE(parseDirectoryEntries(malformed[i], entries)) << i;
    }
}

TEST(Smb2Codec, RefusesADirectoryReplyLongerThanAskedFor) {
    // The body starts at 64: structure size 9, then the buffer's offset 72 at 66 and its length 8
    // at 68. The 8 data bytes fill 72 to 79, so the reply ends at 80.
    Bytes reply = replyHeader();
    ByteWriter writer(reply);
    writer.u16(9);
    writer.u16(72);
    writer.u32(8);
    writer.zeros(8);
    EXPECT_TRUE(parseQueryDirectoryReply(reply, 8));
    // The reply is well formed, but it holds 8 bytes where 7 were asked for.
    EXPECT_FALSE(parseQueryDirectoryReply(reply, 7));
    writer.u16At(66, 40);
    EXPECT_FALSE(parseQueryDirectoryReply(reply, 8)) << "the buffer inside the header";
    writer.u16At(66, 72);
    // 72 + 9 = 81 is one past the end. The limit of 1024 is wide, so the refusal comes from the
    // reply's real size.
    writer.u32At(68, 9);
    EXPECT_FALSE(parseQueryDirectoryReply(reply, 1024)) << "past the end";
}

} // namespace
