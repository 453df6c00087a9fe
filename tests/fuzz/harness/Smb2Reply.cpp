// libFuzzer harness for everything our SMB2 client parses of a server's bytes: a received
// frame split into its compounded replies, each reply through the parser of every
// command (a named pipe's transceive and read included), the SPNEGO tokens and NTLM
// CHALLENGE they carry (through the logon itself), and the directory records. Seeds:
// frames captured from Samba (tests/unit/smb2/captures).
#include "platform/posix/smb2/Handle.h"
#include "platform/posix/smb2/Header.h"
#include "platform/posix/smb2/NamedPipe.h"
#include "platform/posix/smb2/Negotiate.h"
#include "platform/posix/smb2/NtlmLogon.h"
#include "platform/posix/smb2/NtlmMessages.h"
#include "platform/posix/smb2/QueryDirectory.h"
#include "platform/posix/smb2/SessionSetup.h"
#include "platform/posix/smb2/Spnego.h"
#include "platform/posix/smb2/Tree.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace platform::smb2;

namespace {

void token(ByteView bytes) {
    hintOffersNtlm(bytes);
    if (const std::optional<SpnegoReply> reply = parseSpnegoReply(bytes)) {
        if (const std::optional<NtlmChallenge> challenge = parseNtlmChallenge(reply->responseToken))
            targetInfoWithMicFlag(challenge->targetInfo);
    }
    for (const Credentials& credentials : {Credentials{}, Credentials{"user", "password", "DOMAIN"}}) {
        NtlmLogon logon(credentials, LogonRandomness{});
        logon.start();
        if (logon.answer(bytes).ok()) logon.finish(bytes);
    }
}

void reply(ByteView message) {
    parseReplyHeader(message);
    if (const std::optional<NegotiateReply> negotiated = parseNegotiateReply(message)) token(negotiated->securityBlob);
    if (const std::optional<SessionSetupReply> session = parseSessionSetupReply(message)) token(session->token);
    parseTreeConnectReply(message);
    parseCreateReply(message);
    parseTransceiveReply(message, 64 * 1024);
    parseReadReply(message, 64 * 1024);
    if (const std::optional<ByteView> buffer = parseQueryDirectoryReply(message, 8 * 1024 * 1024)) {
        std::vector<DirectoryEntry> entries;
        parseDirectoryEntries(*buffer, entries);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView frame(data, size);
    if (const std::optional<std::vector<ByteView>> messages = splitCompound(frame))
        for (const ByteView message : *messages) reply(message);
    // The raw bytes as a token and as directory records too, without a header to pass.
    token(frame);
    std::vector<DirectoryEntry> entries;
    parseDirectoryEntries(frame, entries);
    return 0;
}
