/*
 * Builds reply bytes from the inside out: encodeReply lays out a share list as an NDR stub,
 * response puts the 8 bytes of a response body before it, and pdu adds the 16-byte common header.
 * responseFragments splits a long stub over several such PDUs and returns them back to back. The
 * helpers share no state, and encodeReply does not compare the total or status with the shares, so
 * tests can encode odd replies.
 */
#pragma once
// Made-up srvsvc answers for the tests: DCE/RPC response PDUs around a stub, and
// NetrShareEnum reply stubs encoded as servers do.
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/DceRpc.h"
#include "platform/posix/smb2/Utf16.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rpcstubs {

using platform::smb2::ByteWriter;
using platform::smb2::Bytes;

inline Bytes pdu(std::uint8_t type, std::uint8_t flags, std::uint32_t callId, const Bytes& body) {
    Bytes out;
    ByteWriter writer(out);
    writer.bytes(std::array<std::uint8_t, 4>{5, 0, type, flags});
    writer.bytes(std::array<std::uint8_t, 4>{0x10, 0, 0, 0});
    // The length counts the header too and has 16 bits, so a body over 65,519 bytes would not fit
    // it.
    writer.u16(static_cast<std::uint16_t>(16 + body.size()));
    writer.u16(0);
    writer.u32(callId);
    writer.bytes(body);
    return out;
}

inline constexpr std::uint8_t kFirst = 1;
inline constexpr std::uint8_t kLast = 2;

inline Bytes response(std::uint8_t flags, const Bytes& stub, std::uint32_t callId = 9) {
    Bytes body;
    ByteWriter writer(body);
    writer.u32(static_cast<std::uint32_t>(stub.size())); // alloc_hint
    writer.u32(0);                                        // context, cancel count, reserved
    writer.bytes(stub);
    return pdu(2, flags, callId, body);
}

// `stub` in response fragments as large as the client takes them.
inline Bytes responseFragments(const Bytes& stub, std::uint32_t callId = 9) {
    constexpr std::size_t kPerFragment = platform::smb2::kRpcMaxFragment - 24;
    Bytes out;
    // The at == 0 test lets an empty stub still yield one PDU, flagged first and last (3). A stub
    // one byte longer than kPerFragment gives two, flagged 1 and 2.
    for (std::size_t at = 0; at == 0 || at < stub.size(); at += kPerFragment) {
        const std::size_t size = std::min(kPerFragment, stub.size() - at);
        const auto flags = static_cast<std::uint8_t>((at == 0 ? kFirst : 0) | (at + size == stub.size() ? kLast : 0));
        const Bytes part = response(flags, Bytes(stub.begin() + static_cast<std::ptrdiff_t>(at),
                                                 stub.begin() + static_cast<std::ptrdiff_t>(at + size)),
                                    callId);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

struct Share {
    std::u16string name;
    std::uint32_t type = 0;
    std::optional<std::u16string> remark;
};

inline void writeString(ByteWriter& out, std::u16string_view text) {
    // The counts include the NUL: "AB" gives 3 units, 6 bytes, then 2 of padding.
    const auto count = static_cast<std::uint32_t>(text.size() + 1);
    out.u32(count);
    out.u32(0);
    out.u32(count);
    out.bytes(platform::smb2::utf16le(text));
    out.u16(0);
    out.align(4);
}

// A reply stub encoded as servers do, pointers numbered as Samba numbers them.
inline Bytes encodeReply(const std::vector<Share>& shares, std::uint32_t total, std::optional<std::uint32_t> resume,
                         std::uint32_t status) {
    Bytes stub;
    ByteWriter out(stub);
    std::uint32_t referent = 0x00020000;
    // Adds before returning, so the first pointer is 0x00020004; zero is left to mean null.
    const auto pointer = [&referent] { return referent += 4; };
    const auto count = static_cast<std::uint32_t>(shares.size());
    out.u32(1);
    out.u32(1);
    out.u32(pointer());
    out.u32(count);
    out.u32(count == 0 ? 0 : pointer());
    if (count != 0) {
        out.u32(count);
        for (const Share& share : shares) {
            out.u32(pointer());
            out.u32(share.type);
            out.u32(share.remark ? pointer() : 0);
        }
        // Strings come after the whole entry array, name then remark in entry order. Written
        // beside their entry, they would be read as the next one.
        for (const Share& share : shares) {
            writeString(out, share.name);
            if (share.remark) writeString(out, *share.remark);
        }
    }
    out.u32(total);
    out.u32(resume ? pointer() : 0);
    if (resume) out.u32(*resume);
    out.u32(status);
    return stub;
}

} // namespace rpcstubs
