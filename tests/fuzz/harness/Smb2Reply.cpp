// libFuzzer harness for everything our SMB2 client parses of a server's bytes: a received
// frame split into its compounded replies, each reply through the parser of every
// command (a named pipe's transceive and read included), the SPNEGO tokens and NTLM
// CHALLENGE they carry (through the logon itself), the signature check of every
// dialect, the validation of a negotiate, and the directory records. Seeds:
// frames captured from Samba (tests/unit/smb2/captures).
#include "platform/posix/smb2/Handle.h"
#include "platform/posix/smb2/Header.h"
#include "platform/posix/smb2/NamedPipe.h"
#include "platform/posix/smb2/Negotiate.h"
#include "platform/posix/smb2/NtlmLogon.h"
#include "platform/posix/smb2/NtlmMessages.h"
#include "platform/posix/smb2/QueryDirectory.h"
#include "platform/posix/smb2/SessionSetup.h"
#include "platform/posix/smb2/Signing.h"
#include "platform/posix/smb2/Spnego.h"
#include "platform/posix/smb2/Tree.h"
#include "platform/posix/smb2/ValidateNegotiate.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace platform::smb2;

namespace {

void token(ByteView bytes) {
    hintOffersNtlm(bytes);
    if (const std::optional<SpnegoReply> reply = parseSpnegoReply(bytes)) {
        if (const std::optional<NtlmChallenge> challenge = parseNtlmChallenge(reply->responseToken))
            clientTargetInfo(challenge->targetInfo, {}, true);
    }
    for (const Credentials& credentials : {Credentials{}, Credentials{"user", "password", "DOMAIN"}}) {
        NtlmLogon logon(credentials, LogonRandomness{}, "cifs/198.18.0.11");
        logon.start();
        if (logon.answer(bytes).ok()) logon.finish(bytes);
    }
}

void reply(ByteView message) {
    constexpr Block16 kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Digest64 preauth{};
    for (const std::uint16_t d : kOfferedDialects) MessageSigner(d, kKey, preauth).verify(message);
    const std::optional<Header> header = parseReplyHeader(message);
    NegotiateReply negotiated;
    negotiated.dialect = dialect::k300;
    if (header) checkValidateNegotiateReply(header->status, message, negotiated);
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
