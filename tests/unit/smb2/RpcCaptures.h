#pragma once
// What Samba sent on the srvsvc pipe, captured in the lab: its answer to a bind (here),
// and the share lists of PC1 and MANY (rpc-captures/, the response PDUs as the pipe
// delivered them).
#include "platform/posix/smb2/ByteCodec.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

inline const char* const kSambaBindAck = "05000c03 10000000 4400 0000 01000000 b810 b810 2ec30000"
                                         "0d00 5c706970655c73727673766300 00"
                                         "01 000000 0000 0000 045d888aeb1cc9119fe808002b104860 02000000";

inline platform::smb2::Bytes rpcCapture(const std::string& name) {
    std::ifstream in(std::filesystem::path(VARNOLET_RPC_CAPTURES) / name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read capture " + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
