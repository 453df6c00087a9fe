// Built as hostile_bench and run by tools/bench/hostile: what a hostile server, or
// someone on the way to it, costs the client: endless 255-unit names, a logon made a
// guest's, a tampered signature, a stripped dialect, a bloated frame, names holding
// control characters. Each attack runs with the fake SMB server
// (tests/unit/smb2/FakeSmbServer) in one process and the client, a host visit that reads
// the folders as the file search does, in another, so that the client's peak resident
// size is its own. Prints, per attack, the read's outcome, its time, and the client's
// peak resident size above that of a visit of a small folder.
#include "platform/posix/smb/HostVisit.h"
#include "tests/unit/smb2/FakeSmbServer.h"

#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAhead = 8;

using fake::Misdeed;
using platform::smb2::Command;

struct Attack {
    const char* name;
    std::string folder; // read as the search does
    int ahead = 0;      // endless folders expected, and so read ahead, before it
    bool password = false;
    std::uint16_t dialect = 0x0311;
    Command command = Command::Negotiate;
    int nth = 0;
    Misdeed misdeed = Misdeed::None;
};

std::string endless(int i) { return "DOCS\\endless" + std::to_string(i) + "\\"; }

fake::Options hostileServer(const Attack& attack) {
    fake::Options options;
    options.dialect = attack.dialect;
    options.password = "secret";
    options.misdeed = [attack](Command c, int n) {
        return c == attack.command && n == attack.nth ? attack.misdeed : Misdeed::None;
    };
    options.shares["DOCS"]["odd"] = {{".", 0x10, 0, 0}, {"..", 0x10, 0, 0}, {"\x1b[31mred.txt", 0x80, 5, 0},
                                     {"fake\nline.txt", 0x80, 5, 0}, {"cr\r.txt", 0x80, 5, 0}};
    options.shares["DOCS"][""] = {{".", 0x10, 0, 0}, {"..", 0x10, 0, 0}, {"a.txt", 0x80, 5, 0},
                                  {"b.txt", 0x80, 5, 0}, {"c.txt", 0x80, 5, 0}};
    for (int i = 0; i <= kAhead; ++i) {
        options.shares["DOCS"]["endless" + std::to_string(i)] = {};
        options.endless["DOCS"]["endless" + std::to_string(i)] = 255;
    }
    return options;
}

// In the client's process: the read's errno, the entries it handed over, its seconds.
[[noreturn]] void visit(std::uint16_t port, const Attack& attack, int report) {
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    const auto login = attack.password ? std::make_shared<platform::SmbLogin>(platform::SmbLogin::Kind::Password,
                                                                              "alice", "secret", "OFFICE")
                                       : nullptr;
    platform::HostVisit host(loopback, {platform::SmbAnswer::Answers, port, false}, login);
    std::vector<std::string> ahead;
    for (int i = 1; i <= attack.ahead; ++i) ahead.push_back(endless(i));
    const Clock::time_point start = Clock::now();
    if (!ahead.empty()) {
        // The walk tells what comes next before it reads the first of them.
        ahead.insert(ahead.begin(), attack.folder);
        host.expect(ahead);
    }
    const std::unique_ptr<platform::HostVisit::FolderRead> read = host.readFolder(attack.folder);
    std::vector<platform::SmbFileEntry> entries;
    std::size_t handedOver = 0;
    int error = 0;
    for (bool done = false; !done && error == 0;) {
        error = read->next(entries, done);
        handedOver += entries.size();
        entries.clear(); // the search turns them into rows and lets them go
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::array<char, 128> line{};
    const int length = std::snprintf(line.data(), line.size(), "%d %zu %.2f", error, handedOver, seconds);
    if (::write(report, line.data(), static_cast<std::size_t>(length)) != length) _exit(2);
    _exit(0);
}

struct Outcome {
    std::string line;
    long peakKib = 0;
};

Outcome run(const Attack& attack) {
    std::array<int, 2> ports{};
    std::array<int, 2> results{};
    if (::pipe(ports.data()) != 0 || ::pipe(results.data()) != 0) std::exit(1);
    const pid_t server = ::fork();
    if (server == 0) {
        const fake::Server fake(hostileServer(attack));
        const std::uint16_t port = fake.port();
        if (::write(ports[1], &port, sizeof port) != sizeof port) _exit(2);
        ::pause();
        _exit(0);
    }
    std::uint16_t port = 0;
    if (::read(ports[0], &port, sizeof port) != sizeof port) std::exit(1);
    const pid_t client = ::fork();
    if (client == 0) visit(port, attack, results[1]);
    ::close(results[1]);
    int status = 0;
    rusage usage{};
    ::wait4(client, &status, 0, &usage);
    std::array<char, 128> line{};
    const ssize_t got = ::read(results[0], line.data(), line.size() - 1);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    ::close(results[0]);
    ::close(ports[0]);
    ::close(ports[1]);
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"client failed", usage.ru_maxrss};
    return {std::string(line.data(), static_cast<std::size_t>(got)), usage.ru_maxrss};
}

} // namespace

int main() {
    const Attack attacks[] = {
        {.name = "baseline_small_folder", .folder = "DOCS\\"},
        {.name = "endless_names_one_folder", .folder = endless(0)},
        {.name = "endless_names_eight_folders_read_ahead", .folder = endless(0), .ahead = kAhead},
        {.name = "guest_flag_on_unsigned_final_logon", .folder = "DOCS\\", .password = true,
         .command = Command::SessionSetup, .nth = 2, .misdeed = Misdeed::Guest},
        {.name = "tampered_logon_signature", .folder = "DOCS\\", .password = true, .dialect = 0x0210,
         .command = Command::SessionSetup, .nth = 2, .misdeed = Misdeed::BadSignature},
        {.name = "dialect_stripped_from_negotiate", .folder = "DOCS\\", .password = true,
         .command = Command::Negotiate, .nth = 1, .misdeed = Misdeed::StripDialect},
        {.name = "tampered_directory_data", .folder = "DOCS\\", .password = true, .dialect = 0x0300,
         .command = Command::QueryDirectory, .nth = 1, .misdeed = Misdeed::BadSignature},
        {.name = "frame_announcing_16_mib", .folder = "DOCS\\", .command = Command::QueryDirectory, .nth = 1,
         .misdeed = Misdeed::Bloat},
        {.name = "control_characters_in_names", .folder = "DOCS\\odd\\"},
    };
    long baseline = 0;
    for (const Attack& attack : attacks) {
        const Outcome outcome = run(attack);
        if (baseline == 0) baseline = outcome.peakKib;
        int error = -1;
        std::size_t entries = 0;
        double seconds = 0;
        if (std::sscanf(outcome.line.c_str(), "%d %zu %lf", &error, &entries, &seconds) != 3) {
            std::printf("%s: %s\n", attack.name, outcome.line.c_str());
            return 1;
        }
        std::printf("%s: outcome=%s entries=%zu seconds=%.2f peak_rss_mb=%.1f above_baseline_mb=%.1f\n", attack.name,
                    error == 0 ? "listed" : std::strerror(error), entries, seconds,
                    static_cast<double>(outcome.peakKib) / 1024, static_cast<double>(outcome.peakKib - baseline) / 1024);
    }
    return 0;
}
