/*
 * Plays the server side of SMB2 over a loopback socket, on one thread, with replies built from the
 * shares, logon data and pipe answers in Options. Bytes received are cut into frames and frames
 * into requests; answer() turns each request into a status and body, and serveConnection() adds
 * headers, credits and signatures and sends the replies of a frame together. State holds what
 * belongs to the current connection and is touched only by the serving thread once that runs;
 * Record is shared with the test's thread under the mutex. The logon steps build on each other:
 * NEGOTIATE fixes the dialect and starts the pre-authentication hash, and SESSION_SETUP turns both
 * into the signer that later replies use. Misdeeds are applied around answer(), some to a single
 * request and others to the finished frame.
 */
#include "FakeSmbServer.h"

#include "platform/posix/smb2/NtStatus.h"
#include "platform/posix/smb2/NtlmCrypto.h"
#include "platform/posix/smb2/PreauthHash.h"
#include "platform/posix/smb2/Signing.h"
#include "platform/posix/smb2/Spnego.h"
#include "platform/posix/smb2/Utf16.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>

namespace fake {

using namespace platform::smb2;

namespace {

constexpr std::uint64_t kSessionId = 0x0000100000000041;
constexpr std::uint32_t kInfoLengthMismatch = 0xC0000004;
// Sent in challengeMessage() and hashed again in sessionSetup() to check the client's proof, so
// both have to use this one value.
constexpr Challenge8 kServerChallenge = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};

// Encodes one DER element. Lengths from 0x80 up take the form with two length bytes, even where
// one would do: 200 bytes give 82 00 C8. Values must stay below 65536 bytes, since only 16 bits of
// the length are written.
Bytes tlv(std::uint8_t tag, ByteView value) {
    Bytes out{tag};
    if (value.size() < 0x80) {
        out.push_back(static_cast<std::uint8_t>(value.size()));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<std::uint8_t>(value.size() >> 8));
        out.push_back(static_cast<std::uint8_t>(value.size()));
    }
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

Bytes join(std::initializer_list<ByteView> parts) {
    Bytes out;
    for (const ByteView part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Builds the NTLM challenge: a fixed part of 56 bytes, then the name, then the list of pairs.
// "FAKE" takes 8 bytes in UTF-16, so the list starts at 56 + 8 = 64; it holds 12 + 12 + 12 + 4 =
// 40 bytes, which makes 104 in all. A change to the fixed part has to move both offsets.
Bytes challengeMessage() {
    const Bytes name = utf16le(u"FAKE");
    Bytes info;
    ByteWriter pairs(info);
    for (const std::uint16_t id : {1, 2}) {
        pairs.u16(id);
        pairs.u16(static_cast<std::uint16_t>(name.size()));
        pairs.bytes(name);
    }
    pairs.u16(7); // timestamp: the client must then send a MIC
    pairs.u16(8);
    pairs.u64(133'000'000'000'000'000);
    // An id and length of zero end the list.
    pairs.u32(0);
    Bytes message;
    ByteWriter out(message);
    out.bytes(std::vector<std::uint8_t>{'N', 'T', 'L', 'M', 'S', 'S', 'P', 0});
    out.u32(2);
    out.u16(static_cast<std::uint16_t>(name.size()));
    out.u16(static_cast<std::uint16_t>(name.size()));
    out.u32(56);
    out.u32(0xE28A8215);
    out.bytes(kServerChallenge);
    out.zeros(8);
    out.u16(static_cast<std::uint16_t>(info.size()));
    out.u16(static_cast<std::uint16_t>(info.size()));
    out.u32(static_cast<std::uint32_t>(56 + name.size()));
    out.zeros(8);
    out.bytes(name);
    out.bytes(info);
    return message;
}

// One request cut out of a frame. `message` is a view into the frame's buffer in
// serveConnection(), header included, so it must not outlive that loop pass.
struct Request {
    Command command = Command::Negotiate;
    std::uint16_t creditCharge = 0;
    std::uint32_t flags = 0;
    std::uint64_t messageId = 0;
    std::uint32_t treeId = 0;
    ByteView message;
};

struct Reply {
    std::uint32_t status = status::kSuccess;
    // Zero means that the reply's header repeats the request's tree id; TREE_CONNECT sets it to
    // hand out a new one.
    std::uint32_t treeId = 0;
    Bytes body;
    bool hangUp = false; // instead of answering
};

Bytes errorBody() { return {9, 0, 0, 0, 0, 0, 0, 0, 0}; }

// Repeats send() because a stream socket may take only part of the bytes. MSG_NOSIGNAL turns a
// connection closed by the client into a false result instead of a SIGPIPE that would end the test
// process.
bool sendAll(int fd, ByteView bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Puts the four-byte transport header in front: a zero byte and the length as 24 bits, high byte
// first. A message of 300 bytes gets 00 00 01 2C.
Bytes framed(ByteView message) {
    Bytes out{0, static_cast<std::uint8_t>(message.size() >> 16), static_cast<std::uint8_t>(message.size() >> 8),
              static_cast<std::uint8_t>(message.size())};
    out.insert(out.end(), message.begin(), message.end());
    return out;
}

} // namespace

// What the server knows about one connection. serve() replaces it as a whole for each new
// connection and carries over only `counts`, so a new field starts afresh unless it is moved
// across there too.
struct Server::State {
    int socket = -1;
    // Once set, the connection is still read, so that the client's closing it is noticed, but
    // further frames are dropped without being counted or answered.
    bool silent = false;
    std::uint16_t dialect = 0; // the one the NEGOTIATE reply chose
    PreauthHash preauth;
    int validations = 0;
    // The first message id not yet covered by a grant. It starts at 1, so before any reply only id
    // 0 is allowed; each grant moves it up.
    std::uint64_t creditsEnd = 1;
    // Present from a successful password logon on; its presence is what makes the session a signed
    // one in the checks and when replies are signed.
    std::optional<MessageSigner> signer;
    std::map<std::uint32_t, std::string> trees;
    // Has to start above zero, because a tree id of zero in a Reply means that none was assigned.
    std::uint32_t nextTree = 7;
    struct Open {
        std::string share, folder;
        // Index of the next entry to hand out; it persists between queries, so a listing continues
        // where the last reply stopped.
        std::size_t cursor = 0;
        std::size_t madeUp = 0; // entries of an endless listing handed out
        Bytes pipeOut{}; // what the pipe has yet to hand out
    };
    std::map<std::uint64_t, Open> opens;
    std::uint64_t nextFile = 100;
    // The handle and outcome of the latest CREATE. A request that gives a file id of all ones
    // means this handle, or fails with this status if the CREATE did.
    std::uint64_t relatedFile = 0;
    std::uint32_t relatedStatus = 0;
    std::map<Command, int> counts;
};

namespace {

constexpr char kIpc[] = "IPC$";

// `answer`'s fragments with the call id of the request `pdu`.
Bytes answering(ByteView pdu, Bytes answer) {
    ByteReader in(pdu);
    const std::uint32_t callId = in.u32(12);
    // Each fragment has its length at offset 8 and its call id at offset 12, both low byte first.
    // The bound of 16 keeps the writes inside `answer`, and a length of zero ends the loop, which
    // would otherwise stay at the same fragment.
    for (std::size_t at = 0; at + 16 <= answer.size();) {
        const std::size_t length = answer[at + 8] | answer[at + 9] << 8;
        for (int i = 0; i < 4; ++i) answer[at + 12 + i] = static_cast<std::uint8_t>(callId >> (8 * i));
        if (length == 0) break;
        at += length;
    }
    return answer;
}

// Up to `length` bytes of what the pipe holds; "buffer overflow" while more remains.
std::uint32_t fromPipe(Bytes& pipe, std::size_t length, std::size_t chunk, Bytes& out) {
    // With 100 bytes held, a chunk of 40 and a large `length`, three calls give 40, 40 and 20
    // bytes; the first two return the overflow status and the last one success. An empty pipe
    // gives no bytes and success.
    const std::size_t count = std::min({pipe.size(), length, chunk});
    out.assign(pipe.begin(), pipe.begin() + static_cast<std::ptrdiff_t>(count));
    pipe.erase(pipe.begin(), pipe.begin() + static_cast<std::ptrdiff_t>(count));
    return pipe.empty() ? status::kSuccess : status::kBufferOverflow;
}

// Reads a string whose offset and length, both in bytes, stand at the given places in the message;
// the offset counts from the start of the SMB2 header. Text that does not convert becomes "?",
// which then goes through the ordinary lookup of names.
std::string text(ByteReader& in, std::size_t offsetAt, std::size_t lengthAt) {
    const std::uint16_t offset = in.u16(offsetAt);
    const std::uint16_t length = in.u16(lengthAt);
    return utf8FromUtf16le(in.bytes(offset, length)).value_or("?");
}

constexpr std::uint32_t kValidateNegotiate = 0x00140204;
constexpr std::uint16_t kSigningEnabled = 0x1;

// Used by negotiate() and validateNegotiate() alike: the client compares the two answers, so
// capabilities, guid, security mode and dialect have to agree between them.
std::uint32_t capabilities(std::uint16_t dialect) { return dialect >= 0x0210 ? 0x4 : 0; } // large MTU

// The dialect answered to an offer whose best one, the server's own, was cut out on the way.
std::uint16_t strippedDialect(std::uint16_t dialect) {
    switch (dialect) {
    case 0x0311: return 0x0302;
    case 0x0302: return 0x0300;
    case 0x0300: return 0x0210;
    default: return 0x0202;
    }
}

// The fixed part is 64 bytes long although its size field says 65, which counts a first byte of
// variable data. With the 64-byte header the context list of 3.1.1 therefore starts at 128, the
// offset given below.
Reply negotiate(std::uint16_t dialect) {
    Reply reply;
    ByteWriter out(reply.body);
    out.u16(65);
    out.u16(kSigningEnabled);
    out.u16(dialect);
    out.u16(dialect == 0x0311 ? 1 : 0);
    out.zeros(16); // server guid
    out.u32(capabilities(dialect));
    out.u32(1024 * 1024);
    out.u32(1024 * 1024);
    out.u32(1024 * 1024);
    out.zeros(16); // times
    out.u16(0); // no security blob
    out.u16(0);
    out.u32(dialect == 0x0311 ? 128 : 0);
    if (dialect == 0x0311) {
        out.u16(1);  // pre-authentication integrity
        // The context's data: three 16-bit fields and a salt of 32 bytes, 6 + 32 = 38.
        out.u16(38);
        out.u32(0);
        out.u16(1);
        out.u16(32);
        out.u16(1);  // SHA-512
        out.zeros(32);
    }
    return reply;
}

Reply sessionSetup(Server::State& s, const Options& options, const Request& request);
Reply validateNegotiate(Server::State& s, const Options& options, const Request& request);
Reply answer(Server::State& s, const Options& options, const Request& request);

} // namespace

Server::Server(Options options) : options_(std::move(options)), state_(std::make_unique<State>()) {
    // The port is left at zero in bind(), so the system picks a free one and getsockname() tells
    // which. Servers in tests that run side by side thus don't collide.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0 || ::pipe(stopPipe_) != 0)
        throw std::runtime_error("fake server: cannot listen on loopback");
    port_ = ntohs(at.sin_port);
    // Comes last, because the thread uses the listener, the pipe and the state as soon as it
    // starts.
    thread_ = std::thread([this] { serve(); });
}

// The byte written is not read by anyone, so the pipe stays readable and ends the wait in
// serveConnection() as well as the one in serve(). The descriptors are closed only after the join,
// when the thread no longer uses them. A reply being delayed or trickled holds up the join.
Server::~Server() {
    const char stop = 1;
    (void)!::write(stopPipe_[1], &stop, 1);
    thread_.join();
    if (state_->socket >= 0) ::close(state_->socket);
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

// Returns a copy taken under the lock, so the caller can look at it while the server goes on
// counting.
Record Server::record() const {
    const std::lock_guard lock(mutex_);
    return record_;
}

namespace {

// Waits for `fd` to be readable; false when the test ends first.
bool readable(int fd, int stop) {
    // Waits without a time limit. The stop pipe takes precedence: if both are readable the answer
    // is false, so the server ends even while a client keeps sending.
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    return ::poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN);
}

} // namespace

// Serves one client at a time; a second one that connects meanwhile waits in the listen queue. The
// last connection's socket is closed here when the next one arrives, or in the destructor, since
// serveConnection() at most shuts it down.
void Server::serve() {
    while (readable(listener_, stopPipe_[0])) {
        // A connection of its own: only the requests' counts go on across connections.
        std::map<Command, int> counts = std::move(state_->counts);
        if (state_->socket >= 0) ::close(state_->socket);
        *state_ = State{};
        state_->counts = std::move(counts);
        state_->socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        serveConnection();
    }
}

void Server::serveConnection() {
    State& s = *state_;
    // Bytes not yet consumed. One recv() may bring part of a frame or several frames, so complete
    // ones are taken off the front and the rest waits for more.
    Bytes in;
    for (;;) {
        if (!readable(s.socket, stopPipe_[0])) return;
        std::uint8_t chunk[65536];
        const ssize_t got = ::recv(s.socket, chunk, sizeof chunk, 0);
        if (got <= 0) {
            const std::lock_guard lock(mutex_);
            record_.hungUp = true;
            return;
        }
        in.insert(in.end(), chunk, chunk + got);
        while (in.size() >= 4) {
            const std::size_t length = std::size_t{in[1]} << 16 | std::size_t{in[2]} << 8 | in[3];
            if (in.size() < 4 + length) break;
            // A copy, because the requests are views into it and `in` is erased right after.
            const Bytes frame(in.begin() + 4, in.begin() + 4 + static_cast<std::ptrdiff_t>(length));
            in.erase(in.begin(), in.begin() + 4 + static_cast<std::ptrdiff_t>(length));
            if (s.silent) continue;

            // The requests of the frame, each answered; related ones share the last handle.
            Bytes out;
            ByteWriter writer(out);
            // Where each reply begins in `out`. The offsets are needed to link the replies and,
            // once the frame is complete, to sign them one by one.
            std::vector<std::size_t> starts;
            Misdeed frameMisdeed = Misdeed::None;
            ByteView rest(frame);
            while (!rest.empty()) {
                ByteReader header(rest);
                Request request;
                request.creditCharge = header.u16(6);
                request.command = static_cast<Command>(header.u16(12));
                request.flags = header.u32(16);
                const std::uint32_t next = header.u32(20);
                request.messageId = header.u64(24);
                request.treeId = header.u32(36);
                // The header's next-command offset counts from the start of this request, and zero
                // marks the last one. The view includes the padding up to the next request, which
                // the signature covers too.
                request.message = next ? rest.first(next) : rest;
                rest = next ? rest.subspan(next) : ByteView();

                // Counts from 1 for each command and goes on across connections, so a test can aim
                // a misdeed at, say, the second NEGOTIATE, the one after a reconnect.
                const int nth = ++s.counts[request.command];
                const Misdeed misdeed = options_.misdeed ? options_.misdeed(request.command, nth) : Misdeed::None;
                {
                    const std::lock_guard lock(mutex_);
                    record_.requests[request.command] = nth;
                    // A request takes up as many message ids as its charge, and at least one.
                    // After a first grant of 64 `creditsEnd` is 65: id 64 with charge 1 still
                    // fits, while id 62 with charge 4 reaches 66 and counts as an overrun.
                    const std::uint64_t charge = std::max<std::uint16_t>(request.creditCharge, 1);
                    if (request.messageId + charge > s.creditsEnd) ++record_.creditOverruns;
                    if (request.flags & flags::kRelated) ++record_.relatedCompounds;
                    // A request without the signed flag counts as bad just like one whose
                    // signature does not verify. It is answered all the same; the test judges by
                    // the record.
                    if (s.signer && request.command != Command::SessionSetup &&
                        (!(request.flags & flags::kSigned) || !s.signer->verify(request.message)))
                        ++record_.badSignatures;
                }
                // Leaves the loop over this frame only, so replies already built for earlier
                // requests in it are still sent.
                if (misdeed == Misdeed::Silence) {
                    s.silent = true;
                    break;
                }
                if (misdeed == Misdeed::HangUp) {
                    ::shutdown(s.socket, SHUT_RDWR);
                    return;
                }
                if (misdeed == Misdeed::Smb1 || misdeed == Misdeed::Encrypted) {
                    const std::uint8_t protocol = misdeed == Misdeed::Smb1 ? 0xFF : 0xFD;
                    // Goes out at once in a frame of its own, in place of the reply, and grants no
                    // credits; further requests in the frame are still handled.
                    sendAll(s.socket, framed(std::vector<std::uint8_t>{protocol, 'S', 'M', 'B', 0x72, 0, 0, 0, 0, 0}));
                    continue;
                }

                if (request.command == Command::Negotiate) {
                    s.dialect = misdeed == Misdeed::StripDialect ? strippedDialect(options_.dialect) : options_.dialect;
                    s.preauth = {};
                }
                // Has to come before answer(): the signing key made from the last SESSION_SETUP
                // covers that request as well, while its reply is left out.
                if (request.command == Command::Negotiate || request.command == Command::SessionSetup)
                    s.preauth.add(request.message);
                Reply reply = answer(s, options_, request);
                if (reply.hangUp) {
                    ::shutdown(s.socket, SHUT_RDWR);
                    return;
                }
                // Byte 2 of the body is the low byte of the session flags. The success check
                // passes over the challenge reply, and dropping the signer makes this reply and
                // the later ones go out unsigned.
                if (misdeed == Misdeed::Guest && reply.status == status::kSuccess) {
                    reply.body[2] = 0x1;
                    s.signer.reset();
                }
                // Only the reply changes: answer() has already run, so a tree or handle it created
                // stays in the state.
                if (misdeed == Misdeed::NotSupported || misdeed == Misdeed::AccessDenied) {
                    reply.status = misdeed == Misdeed::NotSupported ? status::kNotSupported : status::kAccessDenied;
                    reply.body = errorBody();
                }
                {
                    // `mostTrees` is the highest count over all connections, whereas
                    // `signedSession` and `validations` are overwritten with the current
                    // connection's values.
                    const std::lock_guard lock(mutex_);
                    record_.mostTrees = std::max(record_.mostTrees, s.trees.size());
                    record_.signedSession = s.signer.has_value();
                    record_.validations = s.validations;
                }
                const std::uint16_t granted = misdeed == Misdeed::NoCredits ? 0 : options_.creditsGranted;
                if (misdeed == Misdeed::Pending) {
                    Bytes interim;
                    ByteWriter w(interim);
                    writeHeader(w, {.creditCharge = request.creditCharge, .command = request.command,
                                    .credits = 1, .messageId = request.messageId, .sessionId = kSessionId});
                    // In an asynchronous header the eight bytes from offset 32 are an id that ties
                    // the interim reply to the final one, and the tree id has no place. The final
                    // reply below therefore repeats 0x55 and clears offset 36, where writeHeader()
                    // has put the tree id.
                    w.u32At(8, status::kPending);
                    w.u32At(16, flags::kServerToRedirector | flags::kAsync);
                    w.u32At(32, 0x55);
                    w.bytes(errorBody());
                    s.creditsEnd += 1;
                    sendAll(s.socket, framed(interim));
                }
                if (misdeed == Misdeed::Pending || misdeed == Misdeed::Late) std::this_thread::sleep_for(options_.lateBy);
                // Pads the previous reply to a multiple of 8 and writes the distance to this one
                // into its header. That changes a reply already built, which is why signing waits
                // until the frame is complete.
                if (!starts.empty()) {
                    writer.align(8);
                    writer.u32At(starts.back() + kNextCommandOffset, static_cast<std::uint32_t>(out.size() - starts.back()));
                }
                starts.push_back(out.size());
                writeHeader(writer, {.creditCharge = request.creditCharge, .command = request.command,
                                     .credits = granted, .messageId = request.messageId,
                                     .treeId = reply.treeId ? reply.treeId : request.treeId,
                                     .sessionId = request.command == Command::Negotiate ? 0 : kSessionId});
                writer.u32At(starts.back() + 8, reply.status);
                std::uint32_t replyFlags = flags::kServerToRedirector | (request.flags & flags::kRelated);
                if (misdeed == Misdeed::Pending) {
                    replyFlags |= flags::kAsync;
                    writer.u32At(starts.back() + 32, 0x55);
                    writer.u32At(starts.back() + 36, 0);
                }
                writer.u32At(starts.back() + 16, replyFlags);
                writer.bytes(reply.body);
                s.creditsEnd += granted;
                // The logon's messages up to its last reply make the 3.1.1 signing key.
                if (request.command == Command::Negotiate ||
                    (request.command == Command::SessionSetup && reply.status == status::kMoreProcessingRequired))
                    s.preauth.add(std::span(out).subspan(starts.back()));
                // These concern the frame as sent, so they are kept until it is complete. They
                // then act on all its replies, and the last one noted wins.
                if (misdeed == Misdeed::Truncate || misdeed == Misdeed::Bloat || misdeed == Misdeed::BadSignature ||
                    misdeed == Misdeed::Unsigned || misdeed == Misdeed::Trickle || misdeed == Misdeed::Stall ||
                    misdeed == Misdeed::AnswerThenHangUp)
                    frameMisdeed = misdeed;
            }
            if (out.empty()) continue;
            // The end of the buffer serves as a last boundary, so that each reply, padding
            // included, is the span between two neighbouring entries.
            starts.push_back(out.size());
            for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
                const std::span element = std::span(out).subspan(starts[i], starts[i + 1] - starts[i]);
                const bool signable = s.signer && frameMisdeed != Misdeed::Unsigned &&
                                      static_cast<Command>(element[12]) != Command::Negotiate;
                if (signable) s.signer->sign(element);
                // Done after signing, so that the signature is a real one with a single bit wrong.
                if (frameMisdeed == Misdeed::BadSignature) element[kSignatureOffset + 3] ^= 0x10;
            }
            Bytes whole = framed(out);
            // The announced length shrinks along with the data: 01 2C becomes 01 2B. The client
            // gets a complete frame holding a message that is too short, rather than waiting for a
            // missing byte.
            if (frameMisdeed == Misdeed::Truncate) {
                whole.pop_back();
                whole[3] = static_cast<std::uint8_t>(whole[3] - 1);
            }
            if (frameMisdeed == Misdeed::Bloat) whole = {0x00, 0xFF, 0xFF, 0xFF, 0xFE, 'S', 'M', 'B'};
            // The transport header still announces the full length, so the client is left waiting
            // for the second half.
            if (frameMisdeed == Misdeed::Stall) {
                s.silent = true;
                whole.resize(whole.size() / 2);
            }
            if (frameMisdeed == Misdeed::Trickle) {
                constexpr std::size_t kPieces = 10;
                // Rounded up, so that ten pieces are enough: 104 bytes give pieces of 11, nine of
                // them sent here (99 bytes) and the remaining 5 by the common sendAll() below. The
                // nine pauses add up to 2.25 seconds.
                const std::size_t piece = (whole.size() + kPieces - 1) / kPieces;
                std::size_t at = 0;
                for (; whole.size() - at > piece; at += piece) {
                    if (!sendAll(s.socket, ByteView(whole).subspan(at, piece))) return;
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));
                }
                whole.erase(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at));
            }
            if (!sendAll(s.socket, whole)) return;
            if (frameMisdeed == Misdeed::AnswerThenHangUp) {
                ::shutdown(s.socket, SHUT_RDWR);
                const std::lock_guard lock(mutex_);
                ++record_.serverHangUps;
                return;
            }
        }
    }
}

namespace {

// Answers both legs of the logon. The first gets the NTLM challenge. The second ends as anonymous
// without an NT response, as a guest when no password is set in the options, and otherwise as a
// signed session or a logon failure.
Reply sessionSetup(Server::State& s, const Options& options, const Request& request) {
    ByteReader in(request.message);
    const ByteView token = in.bytes(in.u16(kHeaderSize + 12), in.u16(kHeaderSize + 14));
    Reply reply;
    ByteWriter out(reply.body);
    const auto body = [&](std::uint16_t sessionFlags, ByteView answer) {
        out.u16(9);
        out.u16(sessionFlags);
        out.u16(static_cast<std::uint16_t>(kHeaderSize + 8));
        out.u16(static_cast<std::uint16_t>(answer.size()));
        out.bytes(answer);
    };
    // An opening token starts with 0x60, the tag of a GSS-API initial token. This byte alone
    // selects the leg; no state is kept between the two.
    if (!token.empty() && token[0] == 0x60) {
        constexpr std::uint8_t incomplete[] = {0x0a, 0x01, 0x01};
        constexpr std::uint8_t ntlmOid[] = {0x2b, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x02, 0x0a};
        const Bytes challenge = challengeMessage();
        const Bytes fields = join({tlv(0xa0, incomplete), tlv(0xa1, tlv(0x06, ntlmOid)), tlv(0xa2, tlv(0x04, challenge))});
        reply.status = status::kMoreProcessingRequired;
        // With the challenge of 104 bytes the inner sequence has 127 bytes of content, the most a
        // single length byte can hold. It takes 129 bytes itself, so the outer element needs the
        // long form.
        body(0, tlv(0xa1, tlv(0x30, fields)));
        return reply;
    }
    const std::optional<SpnegoReply> wrapped = parseSpnegoReply(token);
    ByteReader ntlm(wrapped ? wrapped->responseToken : ByteView());
    // The fields are read without a check in between; ok() is asked once, further down, before
    // they are used.
    const ByteView ntResponse = ntlm.bytes(ntlm.u32(24), ntlm.u16(20));
    const ByteView domain = ntlm.bytes(ntlm.u32(32), ntlm.u16(28));
    const ByteView user = ntlm.bytes(ntlm.u32(40), ntlm.u16(36));
    const ByteView sealedKey = ntlm.bytes(ntlm.u32(56), ntlm.u16(52));
    constexpr std::uint8_t completed[] = {0x0a, 0x01, 0x00};
    const Bytes done = tlv(0xa1, tlv(0x30, tlv(0xa0, completed)));
    if (!ntlm.ok()) {
        reply.status = status::kLogonFailure;
        reply.body = errorBody();
    } else if (ntResponse.empty()) {
        body(options.encryptSession ? 0x6 : 0x2, done); // anonymous
    } else if (options.password.empty()) {
        body(options.encryptSession ? 0x5 : 0x1, done); // anyone else is a guest
    } else {
        // The password is widened char by char, so it has to be ASCII for the key to match the
        // client's.
        const Block16 key = ntowfv2(utf16le(std::u16string(options.password.begin(), options.password.end())), user, domain);
        // The response starts with 16 bytes of proof, an HMAC over the server's challenge and
        // everything after those 16 bytes. Computing it again with the key from the known password
        // shows whether the client used the same one.
        const Block16 proof = hmacMd5(key, {kServerChallenge, ntResponse.subspan(16)});
        if (!std::equal(proof.begin(), proof.end(), ntResponse.begin()) || sealedKey.size() != 16) {
            reply.status = status::kLogonFailure;
            reply.body = errorBody();
            return reply;
        }
        Block16 sealed{};
        std::copy(sealedKey.begin(), sealedKey.end(), sealed.begin());
        // The client picks the session key and sends it encrypted with RC4 under a key derived
        // from the proof. RC4 is its own inverse, so encrypting again recovers it.
        const Block16 sessionKey = rc4Encrypted(hmacMd5(key, {proof}), sealed);
        // From here on the session is signed, beginning with the reply to this very request.
        s.signer.emplace(s.dialect, sessionKey, s.preauth.value());
        body(options.encryptSession ? 0x4 : 0, done);
    }
    return reply;
}

// What a server does that finds out a NEGOTIATE altered on the way: it hangs up.
Reply validateNegotiate(Server::State& s, const Options& options, const Request& request) {
    ByteReader in(request.message);
    constexpr std::size_t b = kHeaderSize;
    ByteReader info(in.bytes(in.u32(b + 24), in.u32(b + 28)));
    const std::uint16_t count = info.u16(22);
    std::uint16_t best = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        // Looks for the best dialect offered that is not above the server's own. If the server
        // speaks 0x0302 but a stripped NEGOTIATE settled on 0x0300, the list here still contains
        // 0x0302; `best` then differs from `s.dialect` and the connection is dropped.
        const std::uint16_t offered = info.u16(24 + 2 * std::size_t{i});
        if (offered <= options.dialect) best = std::max(best, offered);
    }
    Reply reply;
    // Dialect 3.1.1 is refused here because its signing key already covers the NEGOTIATE messages.
    // Without a signer there is no signed answer to give, so the server hangs up as well.
    if (!in.ok() || !info.ok() || s.dialect == 0x0311 || best != s.dialect || !s.signer) {
        reply.hangUp = true;
        return reply;
    }
    ++s.validations;
    ByteWriter out(reply.body);
    out.u16(49);
    out.u16(0);
    out.u32(kValidateNegotiate);
    out.u64(~std::uint64_t{0});
    out.u64(~std::uint64_t{0});
    out.u32(static_cast<std::uint32_t>(b + 48));
    out.u32(0);
    out.u32(static_cast<std::uint32_t>(b + 48));
    out.u32(24);
    out.u32(0);
    out.u32(0);
    out.u32(capabilities(s.dialect));
    out.zeros(16); // server guid
    out.u16(kSigningEnabled);
    out.u16(s.dialect);
    return reply;
}

// Produces status and body for one request and updates the state; header, credits and signature
// are left to serveConnection(). Offsets written as `b + n` count from the start of the message,
// with `b` skipping the header.
Reply answer(Server::State& s, const Options& options, const Request& request) {
    ByteReader in(request.message);
    constexpr std::size_t b = kHeaderSize;
    Reply reply;
    ByteWriter out(reply.body);
    // Replaces whatever has been written to the body so far, so it can be called at any point of a
    // case.
    const auto fail = [&](std::uint32_t code) {
        reply.status = code;
        reply.body = errorBody();
        return reply;
    };
    switch (request.command) {
    case Command::Negotiate: return negotiate(s.dialect);
    case Command::SessionSetup: return sessionSetup(s, options, request);
    case Command::TreeConnect: {
        std::string path = text(in, b + 4, b + 6);
        const std::string share = path.substr(path.rfind('\\') + 1);
        // IPC$ is there for a signed session (it validates its negotiate there) and
        // wherever the srvsvc pipe is.
        const bool pipes = share == kIpc && (!options.bindAnswer.empty() || s.signer);
        if (!options.shares.contains(share) && !pipes) return fail(status::kBadNetworkName);
        // Each connect gets a new id, even for a share already connected, and ids are not used
        // again within a connection.
        reply.treeId = s.nextTree++;
        s.trees[reply.treeId] = share;
        out.u16(16);
        out.u8(pipes ? 2 : 1);
        out.u8(0);
        out.u32(options.encryptedShares.contains(share) ? 0x8000 : 0);
        out.u32(0);
        out.u32(0x001F01FF);
        return reply;
    }
    case Command::TreeDisconnect:
    case Command::Logoff:
        if (request.command == Command::TreeDisconnect) s.trees.erase(request.treeId);
        out.u16(4);
        out.u16(0);
        return reply;
    case Command::Create: {
        const std::string folder = text(in, b + 44, b + 46);
        const auto tree = s.trees.find(request.treeId);
        // Set before the checks, so that a related query after a failed CREATE fails too instead
        // of using the handle of an earlier one.
        s.relatedStatus = status::kObjectNameNotFound;
        if (tree == s.trees.end()) return fail(s.relatedStatus = status::kNetworkNameDeleted);
        // The at() finds its share, because TREE_CONNECT stores only names from `options.shares`
        // or IPC$, and IPC$ takes the other branch.
        if (tree->second == kIpc ? folder != "srvsvc" || options.bindAnswer.empty()
                                 : !options.shares.at(tree->second).contains(folder))
            return fail(status::kObjectNameNotFound);
        s.relatedStatus = status::kSuccess;
        s.relatedFile = s.nextFile++;
        s.opens[s.relatedFile] = {tree->second, folder};
        out.u16(89);
        out.zeros(54);
        out.u32(0x10);
        out.u32(0);
        // Both halves of the file id carry the same number, so the later commands need to read
        // only the first half.
        out.u64(s.relatedFile);
        out.u64(s.relatedFile);
        out.u32(0);
        out.u32(0);
        return reply;
    }
    case Command::QueryDirectory: {
        std::uint64_t file = in.u64(b + 8);
        if (file == ~std::uint64_t{0}) {
            if (s.relatedStatus != status::kSuccess) return fail(s.relatedStatus);
            file = s.relatedFile;
        }
        const std::uint32_t asked = in.u32(b + 28);
        const auto open = s.opens.find(file);
        if (open == s.opens.end()) return fail(0xC0000008); // invalid handle
        const std::vector<DirectoryEntry>& listed = options.shares.at(open->second.share).at(open->second.folder);
        std::vector<DirectoryEntry> madeUp;
        // For an endless folder each query makes up a fresh page, numbered on from `madeUp` and
        // padded in front: with length 8, number 1005 becomes "nnnn1005". A number longer than the
        // length is used unpadded. The folder must be in `options.shares` too, or it could not be
        // opened.
        const auto endless = options.endless.find(open->second.share);
        if (endless != options.endless.end() && endless->second.contains(open->second.folder)) {
            const std::size_t length = endless->second.at(open->second.folder);
            for (std::size_t i = 0; i < options.entriesPerReply; ++i) {
                std::string number = std::to_string(open->second.madeUp + i);
                madeUp.push_back({std::string(length - std::min(length, number.size()), 'n') + number, 0x80, 0, 0});
            }
            open->second.cursor = 0;
        }
        const std::vector<DirectoryEntry>& entries = madeUp.empty() ? listed : madeUp;
        // An empty folder gets this on the first query, and a full listing on the query after its
        // last entry.
        if (open->second.cursor == entries.size()) return fail(status::kNoMoreFiles);
        Bytes buffer;
        ByteWriter records(buffer);
        std::size_t last = 0;
        std::size_t count = 0;
        while (open->second.cursor < entries.size() && count < options.entriesPerReply) {
            const DirectoryEntry& entry = entries[open->second.cursor];
            const Bytes name = *utf16leFromUtf8(entry.name);
            // The aligned start is computed before anything is written, so an entry that does not
            // fit leaves no padding behind. A record is 104 bytes plus the name: with a 10-byte
            // name the first one ends at 114, and the next starts at 120.
            const std::size_t start = (buffer.size() + 7) / 8 * 8;
            if (start + 104 + name.size() > asked) break;
            records.align(8);
            // Links the previous record to this one; the last record keeps the zero it was written
            // with, which ends the list.
            if (count > 0) records.u32At(last, static_cast<std::uint32_t>(start - last));
            last = start;
            records.u32(0);
            records.u32(0);
            records.zeros(16);
            records.u64(entry.lastWriteTime);
            records.u64(0);
            records.u64(entry.size);
            records.u64(entry.size);
            records.u32(entry.attributes);
            records.u32(static_cast<std::uint32_t>(name.size()));
            records.zeros(40);
            records.bytes(name);
            ++open->second.cursor;
            ++count;
        }
        // Entries remain, but none went into the reply, for instance because the client's buffer
        // is too small for the next one. An empty success would look like progress.
        if (count == 0) return fail(kInfoLengthMismatch);
        if (!madeUp.empty()) {
            // Moves on by the entries that fitted, not by the page made up, so that no number is
            // skipped.
            open->second.madeUp += count;
            open->second.cursor = 0;
        }
        out.u16(9);
        out.u16(static_cast<std::uint16_t>(b + 8));
        out.u32(static_cast<std::uint32_t>(buffer.size()));
        out.bytes(buffer);
        return reply;
    }
    case Command::Ioctl:
        if (in.u32(b + 4) == kValidateNegotiate) return validateNegotiate(s, options, request);
        // Any other control code is handled as a write to the pipe followed by a read, so it
        // shares the code that hands out pipe data. The two requests differ in where they hold the
        // file id and the length.
        [[fallthrough]];
    case Command::Read: {
        const bool ioctl = request.command == Command::Ioctl;
        std::uint64_t file = in.u64(ioctl ? b + 8 : b + 16);
        if (file == ~std::uint64_t{0}) {
            if (s.relatedStatus != status::kSuccess) return fail(s.relatedStatus);
            file = s.relatedFile;
        }
        const auto open = s.opens.find(file);
        if (open == s.opens.end() || open->second.share != kIpc) return fail(0xC0000008); // invalid handle
        Bytes& pipe = open->second.pipeOut;
        if (ioctl) {
            const ByteView pdu = in.bytes(in.u32(b + 24), in.u32(b + 28));
            // answering() reads the call id from bytes 12 to 15, so a shorter PDU cannot be
            // answered.
            if (pdu.size() < 16) return fail(status::kNotSupported);
            // Byte 2 is the PDU type, and 11 is a bind. The new answer replaces anything left
            // unread from the one before.
            pipe = answering(pdu, pdu[2] == 11 ? options.bindAnswer : options.shareListAnswer);
        }
        Bytes data;
        reply.status = fromPipe(pipe, in.u32(ioctl ? b + 44 : b + 4), options.pipeChunk, data);
        if (ioctl) {
            out.u16(49);
            out.u16(0);
            out.u32(0x0011C017);
            out.u64(file);
            out.u64(file);
            out.u32(static_cast<std::uint32_t>(b + 48));
            out.u32(0);
            out.u32(static_cast<std::uint32_t>(b + 48));
            out.u32(static_cast<std::uint32_t>(data.size()));
            out.u32(0);
            out.u32(0);
        } else {
            out.u16(17);
            out.u8(static_cast<std::uint8_t>(b + 16));
            out.u8(0);
            out.u32(static_cast<std::uint32_t>(data.size()));
            out.u32(0);
            out.u32(0);
        }
        out.bytes(data);
        return reply;
    }
    case Command::Close:
        // An id that is not open is answered with success as well.
        s.opens.erase(in.u64(b + 8));
        out.u16(60);
        out.zeros(58);
        return reply;
    default: return fail(status::kNotSupported);
    }
}

} // namespace
} // namespace fake
