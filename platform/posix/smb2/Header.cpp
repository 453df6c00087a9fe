/*
 * Writes the header of a request, reads the header of a reply and cuts a compounded frame into its
 * messages. A received frame goes through splitCompound first, and each view it gives can then go
 * to parseReplyHeader. Those views point into the frame, so its bytes have to outlive them.
 */
#include "platform/posix/smb2/Header.h"

#include <algorithm>

namespace platform::smb2 {
namespace {

constexpr std::uint8_t kProtocolId[4] = {0xFE, 'S', 'M', 'B'};

bool startsWith(ByteView frame, std::uint8_t first) {
    return frame.size() >= 4 && frame[0] == first && frame[1] == 'S' && frame[2] == 'M' && frame[3] == 'B';
}

} // namespace

bool isSmb1(ByteView frame) { return startsWith(frame, 0xFF); }
bool isTransformed(ByteView frame) { return startsWith(frame, 0xFD); }

void writeHeader(ByteWriter& out, const Header& header) {
    out.bytes(kProtocolId);
    out.u16(kHeaderSize);
    out.u16(header.creditCharge);
    out.u32(0); // channel sequence and reserved
    out.u16(static_cast<std::uint16_t>(header.command));
    out.u16(header.credits);
    out.u32(header.flags);
    out.u32(header.nextCommand);
    out.u64(header.messageId);
    out.u32(0); // reserved (process id)
    out.u32(header.treeId);
    out.u64(header.sessionId);
    out.zeros(kSignatureSize);
}

std::optional<Header> parseReplyHeader(ByteView message) {
    ByteReader in(message);
    const ByteView protocol = in.bytes(0, 4);
    const std::uint16_t size = in.u16(4);
    Header header;
    header.creditCharge = in.u16(6);
    header.status = in.u32(8);
    header.command = static_cast<Command>(in.u16(12));
    header.credits = in.u16(14);
    header.flags = in.u32(16);
    header.nextCommand = in.u32(20);
    header.messageId = in.u64(24);
    // The flag decides how bytes 32 to 39 are read: as one 8-byte async id, or with the tree id in
    // the last four. The field not read stays zero.
    if (header.flags & flags::kAsync)
        header.asyncId = in.u64(32);
    else
        header.treeId = in.u32(36);
    header.sessionId = in.u64(40);
    // The signature is read only for its bounds, so that a message which ends inside it fails ok()
    // below.
    in.bytes(kSignatureOffset, kSignatureSize);
    if (!in.ok() || !std::equal(protocol.begin(), protocol.end(), kProtocolId) || size != kHeaderSize ||
        !(header.flags & flags::kServerToRedirector))
        return std::nullopt;
    return header;
}

std::optional<std::vector<ByteView>> splitCompound(ByteView frame) {
    std::vector<ByteView> messages;
    while (!frame.empty()) {
        ByteReader in(frame);
        const std::uint32_t next = in.u32(kNextCommandOffset);
        if (!in.ok()) return std::nullopt;
        if (next == 0) {
            messages.push_back(frame);
            break;
        }
        // With a frame of 200 bytes, next = 104 gives a message of 104 bytes and leaves 96, while
        // next = 200 is refused because a link must have a message behind it. As next is at least
        // 64, the frame shrinks each round and the loop ends.
        if (next % 8 != 0 || next < kHeaderSize || next >= frame.size()) return std::nullopt;
        messages.push_back(frame.first(next));
        frame = frame.subspan(next);
    }
    // Only an empty frame gets here without a message.
    if (messages.empty()) return std::nullopt;
    return messages;
}

Bytes emptyRequest() {
    Bytes body;
    ByteWriter out(body);
    out.u16(4);
    out.u16(0);
    return body;
}

} // namespace platform::smb2
