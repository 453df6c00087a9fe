#pragma once
// Our own SMB2/3 client, as code outside this folder sees it: one connection to one
// server for its share list and its folders, the values it hands over, and the one
// failure type it reports. Everything else in this folder is the client's own.
//
// A single session per connection, a tree connect per share on it (a few at most),
// folder listings that can be started ahead and taken later, and the share list read
// over the IPC$ share's srvsvc pipe, all on the caller's thread. Every wait ends at a
// deadline the caller gives; nothing blocks without one.
//
// Kerberos, encryption, SMB1 and DFS are not spoken: where a server or share needs one
// of them the result is Failure::FallBack and the caller uses libsmbclient instead.
#include "platform/posix/UniqueFd.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform::smb2 {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// What can go wrong, in the few kinds a caller acts on.
enum class Failure {
    NoAnswer,      // nothing arrived before the deadline
    Refused,       // the connection was refused, reset or closed by the server
    AccessDenied,  // the account may not open the share or folder
    LogonFailure,  // the server did not accept the account or password
    BadShareName,  // no such share on the server
    NotFound,      // no such folder (or not a folder)
    FallBack,      // the server needs something this client does not speak: use libsmbclient
    ProtocolError, // a malformed, oversized, unsigned or wrongly signed answer, or an unexpected status
};

// A short English description for reports and test output.
const char* describe(Failure failure);

// A value or the failure that kept it from being made.
template <typename T>
class Outcome {
public:
    Outcome(T value) : value_(std::move(value)) {}        // NOLINT(google-explicit-constructor)
    Outcome(Failure failure) : value_(failure) {}         // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<T>(value_); }
    T& value() { return std::get<T>(value_); }
    const T& value() const { return std::get<T>(value_); }
    Failure failure() const { return std::get<Failure>(value_); }

private:
    std::variant<T, Failure> value_;
};

// How a connection waits for its socket: until one of `events` (poll's) comes, the
// events that came, or until `deadline` passes (NoAnswer). The program hands in its one
// poll loop, so that other work goes on meanwhile; empty: poll() on the socket alone.
using SocketWait = std::function<Outcome<short>(int socket, short events, Deadline deadline)>;

// Who logs on. An empty user name asks for an anonymous (null) session, as our
// libsmbclient adapter does. For a guest session name an account the server does not
// know (such as "guest"): a server that maps bad users to guest then gives a guest
// session, which Connection::guest() reports.
struct Credentials {
    std::string user; // UTF-8
    std::string password;
    std::string domain;
};

// One entry of a folder listing.
struct DirectoryEntry {
    std::string name;                // UTF-8; "." and ".." as the server gives them
    std::uint32_t attributes = 0;    // FILE_ATTRIBUTE_* bits
    std::uint64_t size = 0;          // end of file, in bytes
    std::uint64_t lastWriteTime = 0; // FILETIME: 100 ns steps since 1601-01-01 UTC
    bool operator==(const DirectoryEntry&) const = default;
};

using Entries = std::vector<DirectoryEntry>;

// The low bits of a share's type say what it is; the high bits mark it special ($ admin
// shares, IPC$) or temporary.
namespace shareEntryType {
inline constexpr std::uint32_t kDisk = 0;
inline constexpr std::uint32_t kPrintQueue = 1;
inline constexpr std::uint32_t kDevice = 2;
inline constexpr std::uint32_t kIpc = 3;
inline constexpr std::uint32_t kTemporary = 0x40000000;
inline constexpr std::uint32_t kSpecial = 0x80000000;
} // namespace shareEntryType

// One share of the server's share list.
struct ShareEntry {
    std::string name;   // UTF-8; unpaired surrogates become U+FFFD
    std::uint32_t type = 0;
    std::string remark; // empty when the server gave none
    bool operator==(const ShareEntry&) const = default;
};

class LogonUnderWay;

class Connection {
    // Lets connect() alone make connections.
    struct Key {
        explicit Key() = default;
    };
    friend class LogonUnderWay;

public:
    using ListingId = std::uint64_t;
    // All that a connection holds and does behind this interface.
    class State;

    // Connects to `address` (dotted IPv4) on `port`, negotiates and logs on, all before
    // `deadline`. With a `silence` window the server also counts as gone when it sends
    // nothing for that long (as for take()); the TCP handshake then gets two windows, for
    // a lost SYN sent again.
    static Outcome<std::unique_ptr<Connection>> connect(const std::string& address, std::uint16_t port,
                                                        const Credentials& credentials, Deadline deadline,
                                                        Clock::duration silence = Clock::duration::max(),
                                                        SocketWait wait = {});
    // The same on `socket`, a connection to `address` whose server answered an SMB1
    // negotiate by choosing SMB2 and waits for the NEGOTIATE there (message id 1).
    static Outcome<std::unique_ptr<Connection>> takeOver(UniqueFd socket, const std::string& address,
                                                         const Credentials& credentials, Deadline deadline,
                                                         Clock::duration silence = Clock::duration::max(),
                                                         SocketWait wait = {});

    Connection(Key, std::unique_ptr<State> state);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Starts listing `folder` of `share` and returns at once. `folder` is a path inside
    // the share with backslashes between its parts ("" or "\" for the top folder; a
    // leading or trailing backslash is ignored). A part that is empty, "." or "..", or
    // holds a slash fails with NotFound, and a share name that is empty or holds a slash
    // or backslash with BadShareName, without asking the server. Moving to another share
    // than the last one started lets go of the trees no listing uses any more.
    ListingId start(const std::string& share, const std::string& folder);
    // The result of a started listing, waiting for it at most until `deadline`: every
    // entry the server reports, in its order. Silence until the deadline, a closed
    // connection or a malformed or badly signed reply end the connection: every listing
    // under way then fails the same way, and so does every later one. Each listing is
    // taken once; an id that is not under way throws std::invalid_argument. With a
    // `silence` window the server also counts as gone when no byte at all arrives for
    // that long (longer where the link's own retransmissions take longer, and up to 30 s
    // while the server has answered a request "pending"), however far the deadline is:
    // a large folder on a slow link may take long, a server that stopped answering may
    // not.
    Outcome<Entries> take(ListingId listing, Deadline deadline, Clock::duration silence = Clock::duration::max());
    // The entries of a started listing that came in since it was last asked, waiting at
    // most until `deadline` for a reply that brings some, or for its end. A large folder
    // is handed over reply by reply, and its next query is already on its way when this
    // returns. `done` tells that the listing is over and the id taken; failures and ids
    // are as for take(). Entries handed over before a failure stay the caller's.
    Outcome<Entries> takeSome(ListingId listing, Deadline deadline, Clock::duration silence, bool& done);
    // Gives up a started listing: its result is dropped when it comes, and a folder
    // still being read is asked for no more entries.
    void discard(ListingId listing);
    // start and take.
    Outcome<Entries> list(const std::string& share, const std::string& folder, Deadline deadline);

    // Starts reading the server's share list and returns at once; nothing new starts
    // while one is under way.
    void startShareList();
    // Handles what has come in and sends what that lets go, until the share list is in
    // or `deadline` passes. Silence until the deadline is no failure here: the caller
    // only carries the share list as far as the server answers now.
    void advance(Deadline deadline);
    // The share list started (started now if none is), waiting for it as take() waits
    // for a listing: every share the server reports, in its order.
    Outcome<std::vector<ShareEntry>> takeShareList(Deadline deadline, Clock::duration silence = Clock::duration::max());
    bool shareListUnderWay() const;

    // Lets go of the trees and logs off, waiting for the server's answers at most until
    // `deadline`, and closes the connection. Destroying a connection without closing it
    // just drops the TCP connection.
    void close(Deadline deadline);

    // For a poll loop that carries the connection (with advance()): its socket, and
    // whether the socket's writability matters too.
    int socket() const;
    bool sending() const;

    // For the caller's connection policy and reports.
    bool usable() const;
    bool guest() const;
    std::uint16_t dialect() const;
    bool signing() const;
    // Trees connected, being connected or being let go (one of a share that wants
    // encryption is left to the logoff, uncounted), and listings started, not finished.
    std::size_t trees() const;
    std::size_t listingsUnderWay() const;
    // Bytes of directory records read and not yet handed over, all listings together.
    std::size_t heldBytes() const;

private:
    std::unique_ptr<State> state_;
};

// A connection whose NEGOTIATE and logon are under way, for a poll loop to carry beside
// its other work: nothing here waits but finish().
class LogonUnderWay {
public:
    // As Connection::takeOver, but returns at once, the NEGOTIATE sent.
    static std::unique_ptr<LogonUnderWay> takeOver(UniqueFd socket, const std::string& address,
                                                   const Credentials& credentials, Deadline deadline,
                                                   Clock::duration silence = Clock::duration::max(),
                                                   SocketWait wait = {});
    LogonUnderWay(std::unique_ptr<Connection::State> state, Deadline deadline);
    ~LogonUnderWay();
    LogonUnderWay(const LogonUnderWay&) = delete;
    LogonUnderWay& operator=(const LogonUnderWay&) = delete;

    // Handles what has come in and sends what that lets go, without waiting for more.
    void advance();
    // Whether the logon is over, made or failed.
    bool over() const;
    // Waits for the rest as takeOver() would have: the connection, or why it could not
    // be made. Once only.
    Outcome<std::unique_ptr<Connection>> finish();
    // For the poll loop: the socket, and whether its writability matters too.
    int socket() const;
    bool sending() const;

private:
    std::unique_ptr<Connection::State> state_;
    Deadline deadline_;
};

} // namespace platform::smb2
