#include "platform/posix/smb2/DceRpc.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

namespace platform::smb2 {
namespace {

namespace ptype {
constexpr std::uint8_t kRequest = 0;
constexpr std::uint8_t kResponse = 2;
constexpr std::uint8_t kFault = 3;
constexpr std::uint8_t kBind = 11;
constexpr std::uint8_t kBindAck = 12;
} // namespace ptype

constexpr std::uint8_t kFirstFragment = 0x01;
constexpr std::uint8_t kLastFragment = 0x02;
constexpr std::uint8_t kLittleEndian = 0x10; // integers little-endian, characters ASCII

constexpr std::size_t kCommonHeaderSize = 16;
constexpr std::size_t kRequestHeaderSize = 24;
constexpr std::size_t kResponseHeaderSize = 24;
constexpr std::size_t kFaultSize = 32;

// An interface or transfer syntax as it goes on the wire: the UUID with its first three
// fields little-endian, then the version (major, minor).
using Syntax = std::array<std::uint8_t, 20>;

// srvsvc 4b324fc8-1670-01d3-1278-5a47bf6ee188, version 3.0.
constexpr Syntax kServerService = {0xc8, 0x4f, 0x32, 0x4b, 0x70, 0x16, 0xd3, 0x01, 0x12, 0x78,
                                   0x5a, 0x47, 0xbf, 0x6e, 0xe1, 0x88, 0x03, 0x00, 0x00, 0x00};
// NDR 8a885d04-1ceb-11c9-9fe8-08002b104860, version 2.
constexpr Syntax kNdr = {0x04, 0x5d, 0x88, 0x8a, 0xeb, 0x1c, 0xc9, 0x11, 0x9f, 0xe8,
                         0x08, 0x00, 0x2b, 0x10, 0x48, 0x60, 0x02, 0x00, 0x00, 0x00};

// The common header with a frag_length that finish() fills in.
void writeHeader(ByteWriter& out, std::uint8_t type, std::uint32_t callId) {
    out.u8(5); // version 5.0
    out.u8(0);
    out.u8(type);
    out.u8(kFirstFragment | kLastFragment);
    out.u8(kLittleEndian);
    out.zeros(3);
    out.u16(0); // frag_length
    out.u16(0); // auth_length
    out.u32(callId);
}

Bytes finish(Bytes pdu) {
    ByteWriter(pdu).u16At(8, static_cast<std::uint16_t>(pdu.size()));
    return pdu;
}

struct CommonHeader {
    std::uint8_t type = 0;
    std::uint8_t flags = 0;
    std::uint16_t fragLength = 0;
};

// The common header at the start of `pdu` when it is one of ours: version 5.0, little-endian
// integers, no authentication, the call `callId`.
std::optional<CommonHeader> readHeader(ByteView pdu, std::uint32_t callId) {
    ByteReader in(pdu);
    const CommonHeader header{.type = in.u8(2), .flags = in.u8(3), .fragLength = in.u16(8)};
    const bool ours = in.u8(0) == 5 && in.u8(1) == 0 && (in.u8(4) & 0xF0) == kLittleEndian && in.u16(10) == 0 &&
                      in.u32(12) == callId;
    if (!in.ok() || !ours || header.fragLength < kCommonHeaderSize) return std::nullopt;
    return header;
}

} // namespace

Bytes rpcBindRequest(std::uint32_t callId) {
    Bytes pdu;
    ByteWriter out(pdu);
    writeHeader(out, ptype::kBind, callId);
    out.u16(static_cast<std::uint16_t>(kRpcMaxFragment)); // max_xmit_frag
    out.u16(static_cast<std::uint16_t>(kRpcMaxFragment)); // max_recv_frag
    out.u32(0); // a new association group
    out.u8(1); // one presentation context
    out.zeros(3);
    out.u16(0); // its id
    out.u8(1);  // one transfer syntax
    out.u8(0);
    out.bytes(kServerService);
    out.bytes(kNdr);
    return finish(std::move(pdu));
}

bool rpcBindAccepted(ByteView pdu, std::uint32_t callId) {
    const std::optional<CommonHeader> header = readHeader(pdu, callId);
    if (!header || header->type != ptype::kBindAck || header->fragLength != pdu.size() ||
        (header->flags & (kFirstFragment | kLastFragment)) != (kFirstFragment | kLastFragment))
        return false;
    ByteReader in(pdu);
    // After the fixed part, the secondary address (a counted string), aligned to 4, then
    // the result list.
    const std::size_t results = (26 + std::size_t{in.u16(24)} + 3) / 4 * 4;
    const std::uint8_t count = in.u8(results);
    const std::uint16_t result = in.u16(results + 4);
    const ByteView syntax = in.bytes(results + 8, kNdr.size());
    return in.ok() && count >= 1 && result == 0 && std::equal(syntax.begin(), syntax.end(), kNdr.begin());
}

Bytes rpcRequest(std::uint32_t callId, std::uint16_t opnum, ByteView stub) {
    if (stub.size() > kRpcMaxFragment - kRequestHeaderSize)
        throw std::length_error("RPC request stub longer than one fragment");
    Bytes pdu;
    ByteWriter out(pdu);
    writeHeader(out, ptype::kRequest, callId);
    out.u32(static_cast<std::uint32_t>(stub.size())); // alloc_hint
    out.u16(0);                                       // presentation context
    out.u16(opnum);
    out.bytes(stub);
    return finish(std::move(pdu));
}

RpcResponse::State RpcResponse::add(ByteView bytes) {
    if (state_ == State::Done && !bytes.empty()) state_ = State::Malformed;
    if (state_ != State::NeedMore) return state_;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::size_t at = 0;
    while (state_ == State::NeedMore && pending_.size() - at >= kCommonHeaderSize) {
        const ByteView rest = ByteView(pending_).subspan(at);
        // The header alone decides whether the fragment can be ours, so that a stranger is
        // refused before its body arrives.
        const std::optional<CommonHeader> header = readHeader(rest, callId_);
        const bool sound = header && header->fragLength <= kRpcMaxFragment &&
                           ((header->type == ptype::kResponse && header->fragLength >= kResponseHeaderSize &&
                             ((header->flags & kFirstFragment) != 0) == first_) ||
                            (header->type == ptype::kFault && header->fragLength >= kFaultSize));
        if (!sound) {
            state_ = State::Malformed;
            break;
        }
        if (rest.size() < header->fragLength) break;
        fragment(rest.first(header->fragLength));
        at += header->fragLength;
    }
    if (state_ == State::Done && at != pending_.size()) state_ = State::Malformed;
    if (state_ == State::NeedMore) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
        pending_ = {};
        if (state_ != State::Done) stub_ = {};
    }
    return state_;
}

void RpcResponse::fragment(ByteView pdu) {
    ByteReader in(pdu);
    if (in.u8(2) == ptype::kFault) {
        faultStatus_ = in.u32(24);
        state_ = State::Fault;
        return;
    }
    const ByteView stub = pdu.subspan(kResponseHeaderSize);
    if (in.u16(20) != 0 || stub_.size() + stub.size() > kRpcMaxStub) {
        state_ = State::Malformed;
        return;
    }
    stub_.insert(stub_.end(), stub.begin(), stub.end());
    first_ = false;
    if ((in.u8(3) & kLastFragment) != 0) state_ = State::Done;
}

ByteView RpcResponse::stub() const {
    if (state_ != State::Done) return {};
    return stub_;
}

} // namespace platform::smb2
