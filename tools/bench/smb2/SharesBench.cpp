// Built and run by tools/bench/shares inside the namespace of tests/lab/smb2/servers:
// the top folders of every share of the many-share server, and the 10,000-file folder
// BIG, read with our SMB2 client and with libsmbclient (our SmbContext adapter). Prints
// wall and CPU times (ours, the servers') and the most connections and server processes
// seen while reading.
#include "platform/posix/smb/SmbContext.h"
#include "platform/posix/smb2/Smb2Client.h"
#include "tests/lab/LabConnections.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::smb2::Clock;
using platform::smb2::Connection;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string shareName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%04d", i);
    return name;
}

// CPU seconds of this process.
double ownCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the other processes of this network namespace: the servers, the
// children they start for each connection, and (through their parents) ended children.
double serversCpu() {
    namespace fs = std::filesystem;
    const fs::path own = fs::read_symlink("/proc/self/ns/net");
    const long ticks = sysconf(_SC_CLK_TCK);
    double total = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos || std::stoi(pid) == getpid()) continue;
        std::error_code error;
        if (fs::read_symlink(entry.path() / "ns/net", error) != own || error) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        unsigned long long used = 0; // user and system time, its own and its ended children's
        for (int i = 3; i <= 17 && fields >> field; ++i)
            if (i >= 14) used += std::stoull(field);
        total += static_cast<double>(used) / static_cast<double>(ticks);
    }
    return total;
}

// The processes of the server whose configuration path holds `conf`.
int serverProcesses(const std::string& conf) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "cmdline");
        std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (cmdline.find(conf) != std::string::npos) ++count;
    }
    return count;
}

struct Peaks {
    int connections = 0;
    int processes = 0;
    int idleProcesses = serverProcesses("/many/smb.conf");
    void sample(std::uint16_t port) {
        connections = std::max(connections, lab::establishedWith(port, true));
        processes = std::max(processes, serverProcesses("/many/smb.conf"));
    }
};

void report(const char* who, Clock::time_point start, double cpu, double servers, const Peaks& peaks, int ok) {
    std::printf("%-18s %7.2f s wall, %5.2f s our CPU, %5.2f s servers' CPU, %d "
                "folders read, at most %d "
                "connection(s) and %d server processes (%d when idle)\n",
                who, seconds(Clock::now() - start), ownCpu() - cpu, serversCpu() - servers, ok, peaks.connections,
                peaks.processes, peaks.idleProcesses);
}

// Every share's top folder over one connection, the next `ahead` shares' started before
// the current one is taken.
double ours(std::uint16_t port, int shares, int lookAhead) {
    const Clock::time_point start = Clock::now();
    const double cpu = ownCpu(), servers = serversCpu();
    Peaks peaks;
    auto connection = Connection::connect("127.0.0.1", port, {}, Clock::now() + 5s);
    if (!connection.ok()) std::exit((std::printf("ours: %s\n", describe(connection.failure())), 1));
    Connection& c = *connection.value();
    int ok = 0;
    std::deque<Connection::ListingId> ahead;
    int started = 0;
    for (int i = 1; i <= shares; ++i) {
        while (started < shares && started < i + lookAhead) ahead.push_back(c.start(shareName(++started), ""));
        ok += c.take(ahead.front(), Clock::now() + 10s).ok();
        ahead.pop_front();
        if (i % 50 == 0) peaks.sample(port);
    }
    c.close(Clock::now() + 2s);
    const std::string who = "ours (" + std::to_string(lookAhead) + " ahead):";
    report(who.c_str(), start, cpu, servers, peaks, ok);
    return seconds(Clock::now() - start);
}

// The same with libsmbclient, which opens a connection per share and keeps it; a fresh
// context every `batch` shares lets go of them, so that the server is not loaded with
// thousands of processes.
double theirs(std::uint16_t port, int shares, int batch) {
    const Clock::time_point start = Clock::now();
    const double cpu = ownCpu(), servers = serversCpu();
    Peaks peaks;
    std::unique_ptr<platform::SmbContext> context;
    int ok = 0;
    for (int i = 1; i <= shares; ++i) {
        if ((i - 1) % batch == 0) {
            context.reset();
            context = platform::SmbContext::create(platform::SmbProtocols::Any);
            if (!context) std::exit((std::printf("libsmbclient: no context\n"), 1));
        }
        std::vector<platform::SmbFileEntry> entries;
        ok += context->listFiles("smb://127.0.0.1:" + std::to_string(port) + "/" + shareName(i) + "/", entries) == 0;
        if (i % 50 == 0) peaks.sample(port);
    }
    context.reset();
    report("libsmbclient:", start, cpu, servers, peaks, ok);
    return seconds(Clock::now() - start);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The 10,000-file folder BIG on warm connections, three times each way.
void bigFolder(std::uint16_t port) {
    auto connection = Connection::connect("127.0.0.1", port, {}, Clock::now() + 5s);
    if (!connection.ok()) std::exit((std::printf("ours: %s\n", describe(connection.failure())), 1));
    const auto context = platform::SmbContext::create(platform::SmbProtocols::Any);
    const std::string url = "smb://127.0.0.1:" + std::to_string(port) + "/BIG/";
    std::vector<platform::SmbFileEntry> warm;
    context->listFiles("smb://127.0.0.1:" + std::to_string(port) + "/S0001/", warm);
    std::vector<double> ourTimes, theirTimes;
    std::size_t ourCount = 0, theirCount = 0;
    for (int round = 0; round < 3; ++round) {
        Clock::time_point start = Clock::now();
        const auto listed = connection.value()->list("BIG", "", Clock::now() + 30s);
        ourTimes.push_back(seconds(Clock::now() - start));
        ourCount = listed.ok() ? listed.value().size() : 0;
        std::vector<platform::SmbFileEntry> entries;
        start = Clock::now();
        context->listFiles(url, entries);
        theirTimes.push_back(seconds(Clock::now() - start));
        theirCount = entries.size();
    }
    std::printf("folder of 10,000 files, median of 3: ours %.3f s (%zu entries), "
                "libsmbclient readdirplus2 %.3f s "
                "(%zu entries)\n",
                median(ourTimes), ourCount, median(theirTimes), theirCount);
    std::printf("big_folder_ratio=%.2f\n", median(ourTimes) / median(theirTimes));
}

} // namespace

int main(int argc, char** argv) {
    const std::uint16_t port = static_cast<std::uint16_t>(std::atoi(argc > 1 ? argv[1] : "4458"));
    const int shares = std::atoi(argc > 2 ? argv[2] : "2000");
    const int batch = 100;
    std::setvbuf(stdout, nullptr, _IOLBF,
                 0); // each result as soon as it is measured
    std::printf("top folders of %d shares on one server (libsmbclient: a fresh "
                "context every %d shares)\n",
                shares, batch);
    ours(port, shares, 1);
    const double ourTime = ours(port, shares, 3);
    const double theirTime = theirs(port, shares, batch);
    std::printf("shares_ratio=%.2f\n", ourTime / theirTime);
    bigFolder(port);
    return 0;
}
