/*
 * Builds a pair of network namespaces joined by a veth pair by running the `ip` command once per
 * setup step, and deletes them on destruction. The constructor stops at the first failing step and
 * keeps its message, so a caller must look at problem() before using the names. The names carry
 * the process id, so two test processes can run at once, but two objects alive in one process
 * would clash.
 */
#include "tests/lab/icmp/ScratchNetwork.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs `ip` with the arguments; empty on success, else what failed.
std::string ip(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "ip");
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // posix_spawnp needs a null pointer after the last argument. The others point into
    // `arguments`, which must not change before the call.
    argv.push_back(nullptr);
    pid_t child = 0;
    if (const int error = ::posix_spawnp(&child, "ip", nullptr, nullptr, argv.data(), environ); error != 0)
        return "cannot start ip: " + std::string(std::strerror(error));
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return "waitpid: " + std::string(std::strerror(errno));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    std::string command;
    for (const std::string& argument : arguments) command += argument + " ";
    return "failed: " + command;
}

} // namespace

ScratchNetwork::ScratchNetwork()
    : near_("vntest-icmp-near-" + std::to_string(::getpid())), far_("vntest-icmp-far-" + std::to_string(::getpid())) {
    const std::vector<std::vector<std::string>> steps = {
        {"netns", "add", near_},
        {"netns", "add", far_},
        {"-n", near_, "link", "set", "lo", "up"},
        {"-n", far_, "link", "set", "lo", "up"},
        {"-n", near_, "link", "add", "eth0", "type", "veth", "peer", "name", "eth0", "netns", far_},
        {"-n", near_, "addr", "add", "198.18.0.201/24", "dev", "eth0"},
        {"-n", far_, "addr", "add", "198.18.0.202/24", "dev", "eth0"},
        {"-n", near_, "link", "set", "eth0", "up"},
        {"-n", far_, "link", "set", "eth0", "up"},
        {"netns", "exec", near_, "sysctl", "-q", "-w", "net.ipv4.neigh.eth0.mcast_solicit=1",
         "net.ipv4.neigh.eth0.retrans_time_ms=100"},
    };
    // The order matters: the links need both namespaces, and the sysctl names eth0, which the veth
    // step creates.
    for (const auto& step : steps) {
        problem_ = ip(step);
        if (!problem_.empty()) return;
    }
}

ScratchNetwork::~ScratchNetwork() {
    (void)ip({"netns", "del", near_});
    (void)ip({"netns", "del", far_});
}
