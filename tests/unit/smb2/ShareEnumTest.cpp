// The srvsvc share list: the request as Samba's own client sends it, replies captured from
// the lab's Samba servers (one fragment, and 2,001 shares in 33), encoded replies of every
// shape, and broken ones.
#include "Hex.h"
#include "RpcCaptures.h"
#include "RpcStubs.h"

#include "platform/posix/smb2/DceRpc.h"
#include "platform/posix/smb2/ShareEnum.h"
#include "platform/posix/smb2/Utf16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using namespace platform::smb2;
using State = RpcResponse::State;
using namespace rpcstubs;

// The stub of a captured response, read by the pipe `chunk` bytes at a time.
Bytes stubOf(const Bytes& pdus, std::size_t chunk) {
    RpcResponse response(2);
    // Starts as NeedMore so that an empty capture fails the check below instead of passing unread.
    State state = State::NeedMore;
    for (std::size_t at = 0; at < pdus.size(); at += chunk)
        state = response.add(ByteView(pdus).subspan(at, std::min(chunk, pdus.size() - at)));
    EXPECT_EQ(state, State::Done);
    // Copied out because response ends with this function.
    return {response.stub().begin(), response.stub().end()};
}

// The numbers of the first request: the name has 11 units and a NUL, 12 (0c), in 24 bytes. The
// stub is 16 bytes up to the name, 24 of name and 32 after it, 72 (48), and with the 24 bytes of
// request header the fragment is 96 (60).
TEST(ShareEnum, RequestsAsSambaClientsDo) {
    // smbclient -L //198.18.0.11 (Samba 4.17), captured in the lab.
    EXPECT_EQ(rpcRequest(2, kNetShareEnumOpnum, netShareEnumRequest("198.18.0.11", 0)),
              hex("05000003 10000000 6000 0000 02000000 48000000 0000 0f00"
                  "00000200 0c000000 00000000 0c000000 31003900 38002e00 31003800 2e003000 2e003100 31000000"
                  "01000000 01000000 04000200 00000000 00000000 ffffffff 08000200 00000000"));
    // An odd number of characters with the NUL: no padding needed; no resume handle.
    EXPECT_EQ(netShareEnumRequest("\\\\198.18.0.10", std::nullopt),
              hex("00000200 0e000000 00000000 0e000000 5c005c00 31003900 38002e00 31003800 2e003000 2e003100 30000000"
                  "01000000 01000000 04000200 00000000 00000000 ffffffff 00000000"));
    // Padding to 4 after a name of an even number of units, NUL included.
    EXPECT_EQ(netShareEnumRequest("\\\\PC", 7),
              hex("00000200 05000000 00000000 05000000 5c005c00 50004300 0000 0000"
                  "01000000 01000000 04000200 00000000 00000000 ffffffff 08000200 07000000"));
    // The byte 0xff does not occur in UTF-8, so this name cannot be turned into UTF-16 and the
    // call throws instead of sending something else.
    EXPECT_THROW(netShareEnumRequest("\\\\\xff", std::nullopt), std::invalid_argument);
}

TEST(ShareEnum, ReadsSambasReply) {
    // Pieces of 7 bytes split even the 16-byte header, which is whole only after the third.
    const Bytes stub = stubOf(rpcCapture("pc1-share-list.bin"), 7);
    const std::optional<ShareEnumReply> reply = parseNetShareEnumReply(stub);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, shareEnumStatus::kSuccess);
    EXPECT_EQ(reply->totalEntries, 5u);
    // A handle of 0 is present on the wire, unlike a null pointer, which reads as nullopt.
    EXPECT_EQ(reply->resumeHandle, 0u);
    const std::vector<ShareEntry> expected = {
        {"DOCS", shareEntryType::kDisk, "Documents"},
        {"PUBLIC", shareEntryType::kDisk, "Public files"},
        {"DATA$", shareEntryType::kDisk, "Data"},
        {"LASER", shareEntryType::kPrintQueue, "Laser printer"},
        {"IPC$", shareEntryType::kSpecial | shareEntryType::kIpc, "IPC Service (Lab server PC1)"},
    };
    EXPECT_EQ(reply->shares, expected);
}

TEST(ShareEnum, ReadsAServerOfTwoThousandShares) {
    const Bytes pdus = rpcCapture("many-share-list.bin");
    // One run cuts the fragments wherever 1,000 bytes end, the other hands all 33 over in a single
    // call; both must give the same list.
    for (const std::size_t chunk : {std::size_t{1000}, pdus.size()}) {
        const std::optional<ShareEnumReply> reply = parseNetShareEnumReply(stubOf(pdus, chunk));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, shareEnumStatus::kSuccess);
        EXPECT_EQ(reply->totalEntries, 2001u);
        ASSERT_EQ(reply->shares.size(), 2001u);
        for (std::size_t i = 0; i < 2000; ++i) {
            // Numbers up to 2000 need five characters and the NUL.
            char name[8];
            std::snprintf(name, sizeof name, "S%04zu", i + 1);
            ASSERT_EQ(reply->shares[i], (ShareEntry{name, shareEntryType::kDisk, "Share " + std::to_string(i + 1)}));
        }
        EXPECT_EQ(reply->shares.back().name, "IPC$");
    }
}

TEST(ShareEnum, ReadsRepliesOfEveryShape) {
    // A high surrogate followed by X is no pair. The expected text has U+FFFD (EF BF BD) in its
    // place and keeps the X.
    const std::u16string unpaired = std::u16string(1, char16_t{0xD800}) + u"X";
    // The hex cases are shapes encodeReply does not make: a null container, a non-null buffer of
    // zero entries, and a name whose count covers no NUL. The total is compared as sent, not with
    // the number of shares: 7 with two shares is right when more are to come.
    const struct {
        const char* what;
        Bytes stub;
        std::vector<ShareEntry> shares;
        std::uint32_t total;
        std::optional<std::uint32_t> resume;
        std::uint32_t status;
    } cases[] = {
        {"no shares", encodeReply({}, 0, 0, 0), {}, 0, 0, 0},
        {"more to come",
         encodeReply({{u"A", 0, u"first"}, {u"B", 0, u"second"}}, 7, 2, 234),
         {{"A", 0, "first"}, {"B", 0, "second"}},
         7, 2, shareEnumStatus::kMoreData},
        {"no remark", encodeReply({{u"PRN", 1, std::nullopt}}, 1, std::nullopt, 0), {{"PRN", 1, ""}}, 1,
         std::nullopt, 0},
        {"Cyrillic and beyond the BMP",
         encodeReply({{u"Документы", 0, u"Общие 😀"}}, 1, 0, 0),
         {{"Документы", 0, "Общие 😀"}},
         1, 0, 0},
        {"an unpaired surrogate", encodeReply({{unpaired, 0, u""}}, 1, 0, 0), {{"\xEF\xBF\xBDX", 0, ""}}, 1, 0, 0},
        {"no container (access denied)", hex("01000000 01000000 00000000 00000000 00000000 05000000"), {}, 0,
         std::nullopt, 5},
        {"an empty buffer", hex("01000000 01000000 04000200 00000000 08000200 00000000 00000000 00000000 00000000"),
         {}, 0, std::nullopt, 0},
        {"a name without its NUL",
         hex("01000000 01000000 00000200 01000000 04000200 01000000 08000200 00000000 00000000"
             "02000000 00000000 02000000 41004200 01000000 00000000 00000000"),
         {{"AB", 0, ""}}, 1, std::nullopt, 0},
        {"bytes after the status", [] {
             // Four bytes past the status must not disturb the result, so the status has to be
             // found by reading from the front, not from the end.
             Bytes stub = encodeReply({{u"A", 0, u"x"}}, 1, 0, 0);
             stub.insert(stub.end(), 4, 0);
             return stub;
         }(), {{"A", 0, "x"}}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        const std::optional<ShareEnumReply> reply = parseNetShareEnumReply(c.stub);
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->shares, c.shares) << c.what;
        EXPECT_EQ(reply->totalEntries, c.total) << c.what;
        EXPECT_EQ(reply->resumeHandle, c.resume) << c.what;
        EXPECT_EQ(reply->status, c.status) << c.what;
    }
}

TEST(ShareEnum, RefusesBrokenReplies) {
    // Fields at 0 level, 4 arm, 12 EntriesRead, 16 buffer, 20 max_count, 24 + 12 i the
    // entries, 48 the first string (max_count, offset, actual_count, "A\0"), 104 status.
    const Bytes good = encodeReply({{u"A", 0, u"x"}, {u"B", 1, std::nullopt}}, 2, std::nullopt, 0);
    // 20 bytes of fields, 4 of max_count, 2 x 12 of entries, 3 strings of 16, then the total, a
    // null resume pointer and the status at 4 each: 108. The offsets patched below hold just for
    // this layout, so the size is checked first.
    ASSERT_EQ(good.size(), 108u);
    ASSERT_TRUE(parseNetShareEnumReply(good));
    // Each change overwrites 32 bits in a fresh copy. EntriesRead and max_count are changed
    // together where a case has to get past their comparison and meet a size check.
    const auto with = [&good](std::initializer_list<std::pair<std::size_t, std::uint32_t>> changes) {
        Bytes stub = good;
        for (const auto& [at, value] : changes) ByteWriter(stub).u32At(at, value);
        return stub;
    };
    // Huge counts would wrap in 32 bits: 0x7FFFFFFF units are 0xFFFFFFFE bytes, and counted from
    // 60 they would end at 58, inside the stub. One unit more in the first string moves the start
    // of the next from 64 to 68, where its offset field reads 2, which is refused as in the offset
    // case.
    const struct {
        const char* what;
        Bytes stub;
    } cases[] = {
        {"info level 2", with({{0, 2}})},
        {"union arm 2", with({{4, 2}})},
        {"max_count above EntriesRead", with({{20, 3}})},
        {"EntriesRead above max_count", with({{12, 3}})},
        {"entries past the end", with({{12, 3}, {20, 3}})},
        {"a thousand entries in 112 bytes", with({{12, 1000}, {20, 1000}})},
        {"more entries than any server has", with({{12, 100001}, {20, 100001}})},
        {"a huge count", with({{12, 0xFFFFFFFF}, {20, 0xFFFFFFFF}})},
        {"entries without a buffer", with({{16, 0}})},
        {"a share without a name", with({{36, 0}})},
        {"a string at an offset", with({{52, 1}})},
        {"actual_count above max_count", with({{56, 3}})},
        {"a string past the end", with({{48, 0x7FFFFFFF}, {56, 0x7FFFFFFF}})},
        {"a string one unit longer", with({{48, 3}, {56, 3}})},
    };
    for (const auto& [what, stub] : cases) EXPECT_FALSE(parseNetShareEnumReply(stub)) << what;
    // A name is at most 255 units long (its terminating NUL aside); a remark may be longer.
    const std::u16string longest(255, u'S');
    // With the NUL the longest name counts 256 units and the refused one 257.
    const std::u16string longRemark(1000, u'r');
    EXPECT_TRUE(parseNetShareEnumReply(encodeReply({{longest, 0, longRemark}}, 1, std::nullopt, 0)));
    EXPECT_FALSE(parseNetShareEnumReply(encodeReply({{longest + u'S', 0, u"x"}}, 1, std::nullopt, 0)));
    // The status is the last field, so every cut takes at least part of it.
    for (std::size_t size = 0; size < good.size(); ++size)
        EXPECT_FALSE(parseNetShareEnumReply(ByteView(good).first(size))) << "cut to " << size << " bytes";
}

} // namespace
