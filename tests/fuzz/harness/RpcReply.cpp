// libFuzzer harness for what a server sends back on the srvsvc pipe: the bytes as a
// bind_ack, as response fragments put together by RpcResponse (whole, and cut into reads
// of a few sizes), the stub of a complete response and the raw bytes as a share list
// reply. The call id is taken from the input's header so that fragments get past it.
// Seeds: the lab's PC1 bind_ack and responses captured from Samba
// (tests/unit/smb2/rpc-captures).
#include "platform/posix/smb2/DceRpc.h"
#include "platform/posix/smb2/ShareEnum.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace platform::smb2;

namespace {

void reassemble(ByteView bytes, std::uint32_t callId, std::size_t chunk) {
    RpcResponse response(callId);
    for (std::size_t at = 0; at < bytes.size(); at += chunk)
        response.add(bytes.subspan(at, std::min(chunk, bytes.size() - at)));
    if (response.state() == RpcResponse::State::Done) parseNetShareEnumReply(response.stub());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView bytes(data, size);
    const std::uint32_t callId = ByteReader(bytes).u32(12);
    rpcBindAccepted(bytes, callId);
    for (const std::size_t chunk : {size + 1, std::size_t{1}, std::size_t{7}, std::size_t{4096}})
        reassemble(bytes, callId, chunk);
    parseNetShareEnumReply(bytes);
    return 0;
}
