// Replies captured from Samba 4.17 through every parser, whole and cut at every length;
// the captured logons replayed: the same messages, the same keys, every signature right.
#include "Captures.h"

#include "platform/posix/smb2/Handle.h"
#include "platform/posix/smb2/Header.h"
#include "platform/posix/smb2/Negotiate.h"
#include "platform/posix/smb2/NtStatus.h"
#include "platform/posix/smb2/PreauthHash.h"
#include "platform/posix/smb2/QueryDirectory.h"
#include "platform/posix/smb2/SessionSetup.h"
#include "platform/posix/smb2/Signing.h"
#include "platform/posix/smb2/Tree.h"
#include "platform/posix/smb2/Utf16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace {

using namespace platform::smb2;

// Whether the parser for the reply's command takes `message`; nothing for replies whose
// bodies the client does not read.
std::optional<bool> parses(ByteView message, Command command, std::uint32_t code) {
    // A broken header gives false, not nothing, so a cut inside the header counts as a refusal.
    if (!parseReplyHeader(message)) return false;
    // The server's challenge in the middle of a logon comes with kMoreProcessingRequired and has a
    // body to read, so it counts as success here.
    const bool success = code == status::kSuccess || code == status::kMoreProcessingRequired;
    if (!success) return std::nullopt;
    switch (command) {
    case Command::Negotiate: return parseNegotiateReply(message).has_value();
    case Command::SessionSetup: return parseSessionSetupReply(message).has_value();
    case Command::TreeConnect: return parseTreeConnectReply(message).has_value();
    case Command::Create: return parseCreateReply(message).has_value();
    case Command::QueryDirectory: {
        // The limit is the most data the request could have asked for; it is set high enough here
        // that only the reply's own form decides.
        const std::optional<ByteView> buffer = parseQueryDirectoryReply(message, 8 * 1024 * 1024);
        std::vector<DirectoryEntry> entries;
        return buffer && parseDirectoryEntries(*buffer, entries);
    }
    default: return std::nullopt;
    }
}

// The security token that a SESSION_SETUP request or reply carries.
ByteView token(ByteView message, bool request) {
    ByteReader in(message);
    // The offset and length of the security buffer stand side by side, 12 bytes into a request's
    // body and 4 into a reply's. The offset itself counts from the start of the header, so it
    // indexes the message directly.
    const std::size_t at = kHeaderSize + (request ? 12 : 4);
    return in.bytes(in.u16(at), in.u16(at + 2));
}

// The zeros that pad the messages of a compound reply to 8 bytes, which nobody reads.
std::size_t padding(ByteView message, std::size_t messagesInFrame) {
    // Padding to 8 bytes is at most 7 long, and a message alone in its frame has none. Zeros that
    // end the real data are counted too, which merely leaves out a few cuts.
    std::size_t count = 0;
    while (messagesInFrame > 1 && count < 7 && count < message.size() && message[message.size() - 1 - count] == 0) ++count;
    return count;
}

// The view points into the frame's bytes, so the frame must outlive it.
ByteView firstMessage(const CapturedFrame& frame) { return splitCompound(frame.bytes).value().front(); }

TEST(Smb2Captures, EveryReplyParsesAndEveryCutOfItFails) {
    int checked = 0;
    for (const std::string& name : captureNames()) {
        SCOPED_TRACE(name);
        // Binding the loop to a member of the temporary session keeps the whole session alive
        // until the loop ends.
        for (const CapturedFrame& frame : loadCapture(name).frames) {
            if (frame.sent) continue;
            const std::optional<std::vector<ByteView>> messages = splitCompound(frame.bytes);
            ASSERT_TRUE(messages);
            for (const ByteView message : *messages) {
                const Header header = parseReplyHeader(message).value();
                const std::optional<bool> whole = parses(message, header.command, header.status);
                if (!whole) continue;
                EXPECT_TRUE(*whole) << "command " << static_cast<int>(header.command);
                const std::size_t end = message.size() - padding(message, messages->size());
                // Each cut is judged with the command and status of the whole message, since a
                // short piece may no longer hold them. The padding is left out because a reply
                // without it still parses.
                for (std::size_t cut = 0; cut < end; ++cut, ++checked)
                    EXPECT_FALSE(parses(message.first(cut), header.command, header.status).value_or(false))
                        << "command " << static_cast<int>(header.command) << " cut to " << cut;
            }
            // The whole frame cut short: the chain or its last reply no longer holds together.
            const Header last = parseReplyHeader(messages->back()).value();
            // Tests whether there is an answer, not what it is: if the last reply's body is not
            // read, a cut in it would go unseen.
            if (!parses(messages->back(), last.command, last.status)) continue;
            for (std::size_t cut = 0; cut < frame.bytes.size() - padding(messages->back(), messages->size()); ++cut) {
                const std::optional<std::vector<ByteView>> pieces = splitCompound(ByteView(frame.bytes).first(cut));
                const bool holds = pieces && std::all_of(pieces->begin(), pieces->end(), [](ByteView m) {
                    const std::optional<Header> h = parseReplyHeader(m);
                    // A reply whose body is not read counts as intact, so that the verdict rests
                    // on the others.
                    return h && parses(m, h->command, h->status).value_or(true);
                });
                // Fewer messages than before already show that the frame was cut. The size is read
                // only when holds is true, and then pieces has a value.
                EXPECT_FALSE(holds && pieces->size() == messages->size()) << "frame cut to " << cut;
            }
        }
    }
    // Without this the test would pass with no captures, having checked nothing.
    EXPECT_GT(checked, 1000);
}

TEST(Smb2Captures, ADirectoryReplyOfTheLabHoldsItsNamesAttributesAndSizes) {
    const CapturedSession session = loadCapture("pc1-anonymous");
    // The listing of DOCS's top folder: CREATE and QUERY_DIRECTORY in one frame.
    const std::vector<ByteView> messages = splitCompound(session.frames.at(9).bytes).value();
    ASSERT_EQ(messages.size(), 2u);
    // The second reply of the compound answers QUERY_DIRECTORY; the first answers CREATE.
    const std::optional<ByteView> buffer = parseQueryDirectoryReply(messages[1], 1024 * 1024);
    ASSERT_TRUE(buffer);
    std::vector<DirectoryEntry> entries;
    ASSERT_TRUE(parseDirectoryEntries(*buffer, entries));
    // A map, because the order in which the server lists names does not matter here.
    std::map<std::string, std::pair<std::uint32_t, std::uint64_t>> found;
    for (const DirectoryEntry& entry : entries) found[entry.name] = {entry.attributes, entry.size};
    // The attributes are 0x10 for a folder, 0x80 for a plain file, 0x02 for hidden and 0x01 for
    // read-only. Despite its name, archive.txt is a folder.
    const std::map<std::string, std::pair<std::uint32_t, std::uint64_t>> expected = {
        {".", {0x10, 0}},
        {"..", {0x10, 0}},
        {"readme.txt", {0x80, 16}},
        {"d.txt.bak", {0x80, 15}},
        {"notes.md", {0x80, 14}},
        {"Годовой отчёт.txt", {0x80, 35}},
        {"Hidden note.txt", {0x02, 21}},
        {"Read only.txt", {0x01, 19}},
        {"Пустая папка", {0x10, 0}},
        {"archive.txt", {0x10, 0}},
        {"2004", {0x10, 0}},
    };
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(std::all_of(entries.begin(), entries.end(), [](const DirectoryEntry& e) { return e.lastWriteTime > 0; }));
}

TEST(Smb2Captures, RequestsAreBuiltAsSambaTookThem) {
    const CapturedSession session = loadCapture("pc1-anonymous");
    const ByteView treeConnect = firstMessage(session.frames.at(6));
    const Bytes path = utf16le(u"\\\\198.18.0.11\\DOCS");
    // Bodies alone are compared, as the header holds values that belong to the session, such as
    // its message and session ids.
    EXPECT_TRUE(std::ranges::equal(treeConnect.subspan(kHeaderSize), treeConnectRequest(path)));
    const ByteView create = firstMessage(session.frames.at(8));
    const Bytes expected = openFolderRequest({});
    // The comparison ends with the expected body, because the message in a compound frame may have
    // padding after it.
    EXPECT_TRUE(std::ranges::equal(create.subspan(kHeaderSize, expected.size()), expected));
}

TEST(Smb2Captures, ReplayedLogonsGiveSambasMessagesAndEverySignatureChecks) {
    int sessions = 0;
    for (const std::string& name : captureNames()) {
        SCOPED_TRACE(name);
        const CapturedSession session = loadCapture(name);
        const std::vector<CapturedFrame>& f = session.frames;
        // The logon takes six frames: negotiate and its reply, the first token and the server's
        // challenge, then the answer and the final reply.
        ASSERT_GE(f.size(), 6u);
        // The captures were made by a client that named no target.
        NtlmLogon logon(session.credentials, session.randomness, "");
        const Bytes first = logon.start();
        EXPECT_TRUE(std::ranges::equal(first, token(f[2].bytes, true)));
        const Outcome<Bytes> second = logon.answer(token(f[3].bytes, false));
        ASSERT_TRUE(second.ok());
        EXPECT_TRUE(std::ranges::equal(second.value(), token(f[4].bytes, true))) << "the AUTHENTICATE Samba accepted";
        EXPECT_EQ(parseReplyHeader(f[5].bytes)->status, status::kSuccess);
        EXPECT_FALSE(logon.finish(token(f[5].bytes, false)));
        // A logon without a password leaves no key to check signatures with.
        if (logon.anonymous() || session.credentials.password.empty()) continue;

        ++sessions;
        const std::uint16_t dialect = parseNegotiateReply(f[1].bytes)->dialect;
        PreauthHash preauth;
        // In 3.1.1 the signing key also depends on a hash of the messages before the final reply,
        // frames 0 to 4, in the order they went. The other dialects get the hash object's
        // untouched value.
        if (dialect == dialect::k311)
            for (int i = 0; i < 5; ++i) preauth.add(f[i].bytes);
        const MessageSigner signer(dialect, logon.sessionKey(), preauth.value());
        // The final logon reply, frame 5, is the first message signed with the session's key.
        for (std::size_t i = 5; i < f.size(); ++i) {
            const std::vector<ByteView> messages = splitCompound(f[i].bytes).value();
            for (const ByteView message : messages) {
                if (f[i].sent) {
                    Bytes copy(message.begin(), message.end());
                    // The signature is computed with its own field zeroed, so the recorded one is
                    // cleared before the copy is signed again.
                    std::fill_n(copy.begin() + kSignatureOffset, kSignatureSize, 0);
                    signer.sign(copy);
                    EXPECT_TRUE(std::ranges::equal(copy, message)) << "frame " << i;
                } else {
                    EXPECT_TRUE(signer.verify(message)) << "frame " << i;
                    Bytes spoiled(message.begin(), message.end());
                    // One flipped bit must spoil the signature; otherwise a verify that accepts
                    // everything would pass.
                    spoiled.back() ^= 0x01;
                    EXPECT_FALSE(signer.verify(spoiled)) << "frame " << i;
                }
            }
        }
    }
    // An exact count, so that a capture which is gone or skipped is noticed. Adding another signed
    // capture means raising it.
    EXPECT_EQ(sessions, 5) << "a signed session of each dialect";
}

} // namespace
