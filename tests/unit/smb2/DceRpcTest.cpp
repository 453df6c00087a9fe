// The DCE/RPC codec: the bind and request as Samba's own client sends them, the bind_ack
// check, and a response put back together from fragments however the pipe reads cut them.
#include "Hex.h"
#include "RpcCaptures.h"
#include "RpcStubs.h"

#include "platform/posix/smb2/DceRpc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>

namespace {

using namespace platform::smb2;
using State = RpcResponse::State;
using namespace rpcstubs;

// smbclient -L (Samba 4.17) binding srvsvc, and PC1's answer, captured in the lab.
const char* const kSambaBind = "05000b03 10000000 4800 0000 01000000 b810 b810 00000000"
                               "01 000000 0000 01 00 c84f324b 7016 d301 12785a47bf6ee188 0300 0000"
                               "045d888a eb1c c911 9fe808002b104860 0200 0000";
TEST(DceRpc, BindsAsSambaClientsDo) {
    EXPECT_EQ(rpcBindRequest(1), hex(kSambaBind));
    Bytes seven = hex(kSambaBind);
    // Byte 12 is the low byte of the little-endian call id, so ids 1 and 7 must give binds that
    // differ in this one byte.
    seven[12] = 7;
    EXPECT_EQ(rpcBindRequest(7), seven);
}

TEST(DceRpc, AcceptsOnlyABindAckThatTakesNdr) {
    // Every call decodes a fresh copy of the capture before changing it, so a refused case differs
    // from the accepted ack only by its own edit. The offsets index that capture: 24 is the
    // address length, 40 the result count, 44 the first result, 48 its transfer syntax and 64 that
    // syntax's version. Another capture with a longer or shorter address would move everything
    // from 40 on.
    const auto ack = [](const std::function<void(Bytes&)>& change) {
        Bytes pdu = hex(kSambaBindAck);
        change(pdu);
        return pdu;
    };
    // Without a secondary address the results follow at the next multiple of 4.
    const Bytes noAddress = hex("05000c03 10000000 3800 0000 01000000 b810 b810 2ec30000 0000 0000"
                                "01 000000 0000 0000 045d888aeb1cc9119fe808002b104860 02000000");
    EXPECT_TRUE(rpcBindAccepted(hex(kSambaBindAck), 1));
    EXPECT_TRUE(rpcBindAccepted(noAddress, 1));
    const struct {
        const char* what;
        Bytes pdu;
    } refused[] = {
        {"another call", hex(kSambaBindAck)},
        {"bind_nak", ack([](Bytes& p) { p[2] = 13; })},
        {"a response", ack([](Bytes& p) { p[2] = 2; })},
        {"version 4", ack([](Bytes& p) { p[0] = 4; })},
        {"version 5.1", ack([](Bytes& p) { p[1] = 1; })},
        {"big-endian", ack([](Bytes& p) { p[4] = 0; })},
        {"authenticated", ack([](Bytes& p) { p[10] = 8; })},
        {"not the last fragment", ack([](Bytes& p) { p[3] = 1; })},
        {"frag_length short of the bytes", ack([](Bytes& p) { p[8] = 0x43; })},
        {"frag_length past the bytes", ack([](Bytes& p) { p.pop_back(); })},
        {"no results", ack([](Bytes& p) { p[40] = 0; })},
        {"provider rejection", ack([](Bytes& p) { p[44] = 2; })},
        {"another transfer syntax", ack([](Bytes& p) { p[48] = 0x33; })},
        {"transfer syntax version 1", ack([](Bytes& p) { p[64] = 1; })},
        {"address past the end", ack([](Bytes& p) { p[24] = 0xFF; })},
        {"header only", ack([](Bytes& p) { p.resize(16), p[8] = 16; })},
        {"nothing", {}},
    };
    // The "another call" entry holds the unmodified ack and is refused only because it is checked
    // against call id 2. The choice hangs on the label text: rename the entry without changing
    // this comparison and the ack is accepted, failing the test.
    for (const auto& [what, pdu] : refused)
        EXPECT_FALSE(rpcBindAccepted(pdu, std::string_view(what) == "another call" ? 2 : 1)) << what;
}

TEST(DceRpc, RequestsFitOneFragment) {
    // The frag_length 0x1b is 27: a 24-byte request header plus 3 stub bytes. The stub length
    // comes again at offset 16 as the allocation hint, and operation 15 sits at offset 22.
    EXPECT_EQ(rpcRequest(0x01020304, 15, hex("aabbcc")),
              hex("05000003 10000000 1b00 0000 04030201 03000000 0000 0f00 aabbcc"));
    // 24 header bytes plus 4256 of stub make 4280, the 0x10b8 that the bind offers as its fragment
    // size. One more stub byte has to throw, as requests are not split.
    EXPECT_EQ(rpcRequest(1, 15, Bytes(4256)).size(), kRpcMaxFragment);
    EXPECT_THROW(rpcRequest(1, 15, Bytes(4257)), std::length_error);
}

Bytes fault(std::uint32_t status, std::uint32_t callId = 9) {
    Bytes body;
    ByteWriter writer(body);
    writer.u32(0);
    writer.u32(0);
    // The status follows two 32-bit words, which puts it at offset 24 of the PDU, after the
    // 16-byte common header.
    writer.u32(status);
    writer.u32(0);
    return pdu(3, kFirst | kLast, callId, body);
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Bytes 0, 1, 2 ... as stub data, so that a fragment out of place shows.
Bytes counting(std::size_t from, std::size_t count) {
    Bytes out(count);
    // The values run 0, 7, 14 and wrap at 256. As 7 is odd, they repeat only every 256 bytes, and
    // 4256 is no multiple of that: the second full fragment starts at 96, not 0, so swapped
    // fragments compare unequal.
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>((from + i) * 7);
    return out;
}

TEST(DceRpc, ReassemblesFragmentsHoweverTheReadsCutThem) {
    const Bytes stream = join({response(kFirst, counting(0, 4256)), response(0, counting(4256, 4256)),
                               response(0, counting(8512, 8)), response(kLast, counting(8520, 1000))});
    // The sizes cluster around the boundaries: 16 is the common header, 24 the response header,
    // 4280 a full fragment, and 4281 drags one byte of the next fragment along. 100000 delivers
    // the whole stream in one read.
    for (const std::size_t chunk : {1, 3, 10, 16, 17, 23, 24, 1000, 4280, 4281, 100000}) {
        RpcResponse reply(9);
        State state = State::NeedMore;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            // Checked before each read, this catches a reply that finishes or fails while bytes
            // are still to come.
            EXPECT_EQ(state, State::NeedMore) << "chunk " << chunk << " at " << at;
            state = reply.add(ByteView(stream).subspan(at, std::min(chunk, stream.size() - at)));
        }
        ASSERT_EQ(state, State::Done) << "chunk " << chunk;
        const Bytes expected = counting(0, 9520);
        EXPECT_TRUE(std::ranges::equal(reply.stub(), expected)) << "chunk " << chunk;
        // An empty read after the end changes nothing, while a single extra byte would make the
        // reply malformed.
        EXPECT_EQ(reply.add({}), State::Done);
    }
    RpcResponse single(9);
    EXPECT_EQ(single.add(response(kFirst | kLast, {})), State::Done);
    EXPECT_TRUE(single.stub().empty());
}

TEST(DceRpc, ReportsAFaultWithItsStatus) {
    RpcResponse reply(9);
    // The cut at 20 falls after the common header but before the status, so the reader must wait
    // although it already knows the type.
    EXPECT_EQ(reply.add(ByteView(fault(0x1C010003)).first(20)), State::NeedMore);
    EXPECT_EQ(reply.add(ByteView(fault(0x1C010003)).subspan(20)), State::Fault);
    EXPECT_EQ(reply.faultStatus(), 0x1C010003u);
    // A fault is final: a valid response fed afterwards neither clears it nor adds its two bytes
    // to the stub.
    EXPECT_EQ(reply.add(response(kFirst | kLast, {1, 2})), State::Fault);
    EXPECT_TRUE(reply.stub().empty());

    RpcResponse midway(9);
    // A fault may also arrive after the first fragment of a response, here within the same read,
    // and still ends the call with its own status.
    EXPECT_EQ(midway.add(join({response(kFirst, counting(0, 16)), fault(5)})), State::Fault);
    EXPECT_EQ(midway.faultStatus(), 5u);
}

TEST(DceRpc, RefusesFragmentsThatDoNotBelong) {
    const Bytes whole = response(kFirst | kLast, counting(0, 32));
    const auto changed = [&whole](std::size_t at, std::uint8_t value) {
        Bytes out = whole;
        out[at] = value;
        return out;
    };
    const auto length = [&whole](std::uint16_t fragLength) {
        Bytes out = whole;
        ByteWriter(out).u16At(8, fragLength);
        // The buffer grows to the claimed length but does not shrink. For 4281 the 56 bytes are
        // padded with zeros, so the refusal comes from the size limit and not from bytes still
        // awaited.
        out.resize(std::max<std::size_t>(out.size(), fragLength));
        return out;
    };
    const struct {
        const char* what;
        Bytes stream;
    } cases[] = {
        {"a bind_ack", changed(2, 12)},
        {"a request", changed(2, 0)},
        {"another call", response(kFirst | kLast, {}, 10)},
        {"version 4", changed(0, 4)},
        {"version 5.1", changed(1, 1)},
        {"big-endian", changed(4, 0x00)},
        {"authenticated", changed(10, 16)},
        {"another presentation context", changed(20, 1)},
        {"first without the first flag", response(kLast, {})},
        {"a second first fragment", join({response(kFirst, {1}), response(kFirst | kLast, {2})})},
        {"bytes after the last fragment", join({whole, hex("05")})},
        {"a whole response after the last", join({whole, whole})},
        {"frag_length below the response header", length(23)},
        {"frag_length below the header", length(8)},
        {"frag_length past our fragment size", length(4281)},
        {"a fault too short for its status", [] {
             Bytes out = fault(5);
             out.resize(28);
             ByteWriter(out).u16At(8, 28);
             return out;
         }()},
    };
    for (const auto& [what, stream] : cases) {
        RpcResponse reply(9);
        EXPECT_EQ(reply.add(stream), State::Malformed) << what;
        // Malformed is final as well: even a valid response cannot revive the reply, and stub
        // bytes taken from an earlier good fragment are gone.
        EXPECT_EQ(reply.add(whole), State::Malformed) << what << ": it stays so";
        EXPECT_TRUE(reply.stub().empty()) << what;
    }
    // A stranger is refused by its header, before the rest of it arrives.
    RpcResponse early(9);
    EXPECT_EQ(early.add(ByteView(response(kFirst | kLast, counting(0, 100), 10)).first(16)), State::Malformed);
    // Bytes that follow the last fragment in a later read.
    RpcResponse later(9);
    EXPECT_EQ(later.add(whole), State::Done);
    // Done is not final. One stray byte in a later read turns the finished reply malformed and
    // empties its 32-byte stub.
    EXPECT_EQ(later.add(hex("00")), State::Malformed);
    EXPECT_TRUE(later.stub().empty());
}

TEST(DceRpc, CapsTheWholeStub) {
    const Bytes middle = response(0, Bytes(4256));
    RpcResponse reply(9);
    State state = reply.add(response(kFirst, Bytes(4256)));
    std::size_t fragments = 1;
    // The bound of 3000 ends the loop should the cap fail to trigger. It must stay above the count
    // expected below, or the loop would stop while still at NeedMore.
    while (state == State::NeedMore && fragments < 3000) {
        state = reply.add(middle);
        ++fragments;
    }
    EXPECT_EQ(state, State::Malformed);
    // The division gives the full fragments that fit, and the next one is refused. With a cap of
    // 10000, for example, two fit (8512) and the third (12768) goes over: 10000 / 4256 + 1 = 3.
    EXPECT_EQ(fragments, kRpcMaxStub / 4256 + 1);
}

} // namespace
