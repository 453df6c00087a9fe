#pragma once
// A small SMB2 server on loopback for the client's fault tests: it answers one
// connection from a thread of its own with shares and folders held in memory, and can
// be told to misbehave at a chosen request: fall silent, hang up, answer "pending" first
// or late, cut, bloat, trickle or stall a reply, spoil its signature, grant no credits,
// or do what someone on the way would do to a logon: make it a guest's, or strip a
// dialect from the NEGOTIATE.
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/Header.h"
#include "platform/posix/smb2/QueryDirectory.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fake {

using platform::smb2::Bytes;
using platform::smb2::Command;
using platform::smb2::DirectoryEntry;

enum class Misdeed {
    None,
    Silence,       // read on, answer nothing more
    HangUp,        // close the connection instead of answering
    Pending,       // an interim "pending" reply, the real one `lateBy` later
    Late,          // the reply `lateBy` late, with nothing before it
    Truncate,      // the reply without its last byte
    Bloat,         // a frame announcing 16 MiB
    BadSignature,  // one bit of the signature flipped
    Unsigned,      // the reply without a signature on a signed session
    NoCredits,     // the reply grants no credits
    Smb1,          // an SMB1 frame instead
    Encrypted,     // an encrypted frame (a transform header) instead
    Trickle,       // the reply in ten pieces a quarter of a second apart
    Stall,         // half the reply, then silence
    Guest,         // SESSION_SETUP: the final reply says guest and carries no signature
    StripDialect,  // NEGOTIATE: answered as if the best dialect had been cut from the offer,
                   // which the server then finds out when the client validates the negotiate
    NotSupported,  // the request fails with STATUS_NOT_SUPPORTED (signed, as the server's word)
    AccessDenied,  // the request fails with STATUS_ACCESS_DENIED
    AnswerThenHangUp, // the reply, then the connection closed (an idle connection let go)
};

struct Options {
    std::uint16_t dialect = 0x0210;
    // When not empty, a user who logs on with this password gets a signed session.
    std::string password;
    // Share → folder (parts joined by backslashes, "" for the top) → entries.
    std::map<std::string, std::map<std::string, std::vector<DirectoryEntry>>> shares;
    std::size_t entriesPerReply = 1000;
    // Share → folder → a listing that never ends: entries made up as asked for, each
    // name this long.
    std::map<std::string, std::map<std::string, std::size_t>> endless;
    // The server wants encryption for the session, or for these shares.
    bool encryptSession = false;
    std::set<std::string> encryptedShares;
    std::uint16_t creditsGranted = 64;
    // The srvsvc pipe of IPC$ (there is none while they are empty): the PDUs it answers
    // a bind and a request with, their call ids set to the request's, handed out at most
    // `pipeChunk` bytes per IOCTL or READ.
    Bytes bindAnswer;
    Bytes shareListAnswer;
    std::size_t pipeChunk = std::size_t{64} * 1024;
    // How late a Pending or Late reply comes.
    std::chrono::milliseconds lateBy{50};
    // What to do with the reply to the `nth` (from 1) request of `command`.
    std::function<Misdeed(Command command, int nth)> misdeed;
};

struct Record {
    std::map<Command, int> requests;
    int creditOverruns = 0;  // requests beyond the credits granted
    int badSignatures = 0;   // requests of a signed session whose signature is wrong
    int relatedCompounds = 0;
    std::size_t mostTrees = 0;
    bool signedSession = false;
    bool hungUp = false; // the client closed the connection
    int serverHangUps = 0; // connections the server closed on its own (AnswerThenHangUp)
    int validations = 0; // VALIDATE_NEGOTIATE_INFO requests answered
};

class Server {
public:
    explicit Server(Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t port() const { return port_; }
    // What the server saw so far.
    Record record() const;

    struct State;

private:
    // Takes connections one after the other until the test ends.
    void serve();
    // One connection, until either end lets it go.
    void serveConnection();

    Options options_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::unique_ptr<State> state_;
    mutable std::mutex mutex_;
    Record record_;
    std::thread thread_;
};

} // namespace fake
