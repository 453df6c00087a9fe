#pragma once
// The two messages of the SMB answer probe and the reading of what comes back. Pure
// functions; the connecting and waiting live in SmbAnswerProbe.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// An SMB1 negotiate that also offers the SMB2 dialects, in its session-service frame
// (port 445): every SMB server answers it, whatever protocols it speaks.
std::vector<std::uint8_t> smbNegotiateProbe();

// A NetBIOS session request to the generic server name *SMBSERVER (port 139).
std::vector<std::uint8_t> netbiosSessionProbe();

enum class ProbeReply {
    Incomplete, // not enough bytes yet to tell
    Smb,        // an SMB message, or a session-service answer on port 139
    NotSmb,     // something else: whatever sent it is no SMB server
};

// What the first bytes a server sent back say about it.
ProbeReply classifyProbeReply(std::span<const std::uint8_t> received);

// The size of the frame that `received` begins (header and message) on port 445, once
// its header is in: a zero byte and a 24-bit length.
std::optional<std::size_t> directFrameSize(std::span<const std::uint8_t> received);

// Whether `frame` (one whole frame) is the SMB2 answer to the negotiate probe by which
// the server chooses SMB2 and waits for an SMB2 NEGOTIATE on the same connection
// (dialect 0x02FF): a client may go on there instead of connecting again.
bool choosesSmb2OnTheConnection(std::span<const std::uint8_t> frame);

} // namespace platform
