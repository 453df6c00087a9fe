#pragma once
// Connection-oriented DCE/RPC over a named pipe, as much of it as reading a server's share
// list needs: a bind of the server service interface, one request, and its response put
// back together from fragments. Little-endian data representation, no authentication.
#include "platform/posix/smb2/ByteCodec.h"

#include <cstddef>
#include <cstdint>

namespace platform::smb2 {

// The fragment size we offer each way; a response fragment larger than that is malformed.
inline constexpr std::size_t kRpcMaxFragment = 4280;
// The most stub data one response may carry in all its fragments.
inline constexpr std::size_t kRpcMaxStub = std::size_t{8} * 1024 * 1024;

// A bind of presentation context 0 to the server service interface (srvsvc 3.0) in NDR.
Bytes rpcBindRequest(std::uint32_t callId);

// True only for a well-formed bind_ack to `callId` whose first result accepts NDR.
bool rpcBindAccepted(ByteView pdu, std::uint32_t callId);

// One request fragment on presentation context 0; std::length_error when the stub does not
// fit one fragment.
Bytes rpcRequest(std::uint32_t callId, std::uint16_t opnum, ByteView stub);

// The response to one request, fed with whatever the pipe reads return: whole fragments,
// parts of one, or several at once.
class RpcResponse {
public:
    enum class State {
        NeedMore,  // the last fragment has not arrived yet
        Done,      // stub() holds the whole stub
        Fault,     // the server answered with a fault PDU: faultStatus()
        Malformed, // a fragment out of order, of another call, oversized or broken; stays so
    };

    explicit RpcResponse(std::uint32_t callId) : callId_(callId) {}

    State add(ByteView bytes);
    State state() const { return state_; }
    // The stub data of all fragments in order; empty unless Done.
    ByteView stub() const;
    std::uint32_t faultStatus() const { return faultStatus_; }

private:
    // Takes in one whole fragment whose header has been checked.
    void fragment(ByteView pdu);

    std::uint32_t callId_;
    State state_ = State::NeedMore;
    Bytes pending_; // the start of a fragment that has not fully arrived
    Bytes stub_;
    bool first_ = true;
    std::uint32_t faultStatus_ = 0;
};

} // namespace platform::smb2
