/*
 * Forks a child, moves it into a new or named network namespace, applies the settings there and
 * runs the body, whose text returns to the parent through a pipe. The child's exit code tells the
 * parent whether that text is a result or the reason why the setup failed. The order of the setup
 * matters: the namespace is entered first, so that the changes land there, and root is given up
 * only after the steps that need it.
 */
#include "tests/unit/posix/OwnNetwork.h"

#include "platform/posix/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <net/if.h>
#include <sched.h>
#include <sys/capability.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRan = 0;
constexpr int kNotMade = 3;
constexpr uid_t kNobody = 65534;

std::string failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool writeSetting(const char* path, const char* value) {
    std::ofstream out(path);
    out << value;
    // The text sits in the stream's buffer until now, so a refusal by the kernel shows only after
    // the flush.
    out.flush();
    return static_cast<bool>(out);
}

// Enters a new namespace, or the named one.
std::string enter(const std::string& name) {
    if (name.empty()) return ::unshare(CLONE_NEWNET) == 0 ? "" : failure("unshare(CLONE_NEWNET)");
    // Needed only for setns: the process stays in the namespace after the handle is closed.
    const platform::UniqueFd handle(::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC));
    if (!handle) return failure("opening the namespace");
    return ::setns(handle.get(), CLONE_NEWNET) == 0 ? "" : failure("setns");
}

// Sets up the namespace; an empty text means ready.
std::string prepare(const std::string& name, const OwnNetworkSettings& settings) {
    if (std::string problem = enter(name); !problem.empty()) return problem;
    if (settings.loopbackUp) {
        // A socket belongs to the namespace it was made in, so this one must be created after
        // enter() for "lo" to mean the new loopback.
        const platform::UniqueFd control(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        ifreq request{};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        // The present flags are read first, so that IFF_UP is added to them and does not replace
        // them.
        if (::ioctl(control.get(), SIOCGIFFLAGS, &request) != 0) return failure("SIOCGIFFLAGS");
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        if (::ioctl(control.get(), SIOCSIFFLAGS, &request) != 0) return failure("SIOCSIFFLAGS");
    }
    if (!writeSetting("/proc/sys/net/ipv4/ping_group_range", settings.pingGroupRange)) return "cannot set ping_group_range";
    if (!writeSetting("/proc/sys/net/ipv4/icmp_echo_ignore_all", settings.ignoreEcho ? "1" : "0"))
        return "cannot set icmp_echo_ignore_all";
    // Has to come before the change of user: when all user ids go from 0 to another value, the
    // kernel otherwise clears the permitted capabilities, and none would be left to keep.
    if (settings.keepNetRaw && ::prctl(PR_SET_KEEPCAPS, 1) != 0) return failure("PR_SET_KEEPCAPS");
    // The groups go first, because the right to change them is lost with the user id.
    if (settings.asNobody && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                              ::setresuid(kNobody, kNobody, kNobody) != 0))
        return failure("dropping root");
    if (settings.keepNetRaw) {
        // This text replaces the whole capability state: CAP_NET_RAW stays permitted but not
        // effective, and the other capabilities go.
        const cap_t netRaw = cap_from_text("cap_net_raw=p");
        const bool kept = netRaw != nullptr && cap_set_proc(netRaw) == 0;
        cap_free(netRaw);
        if (!kept) return failure("keeping CAP_NET_RAW");
    }
    return "";
}

// One write may take only part of the text, so the loop goes on from where it stopped. On an error
// the rest is dropped.
void send(int fd, const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t written = ::write(fd, text.data() + at, text.size() - at);
        if (written <= 0) return;
        at += static_cast<std::size_t>(written);
    }
}

OwnNetworkRun run(const std::string& name, const OwnNetworkSettings& settings, const std::function<std::string()>& body) {
    int ends[2];
    if (::pipe(ends) != 0) return {false, failure("pipe")};
    platform::UniqueFd reading(ends[0]);
    platform::UniqueFd writing(ends[1]);
    const pid_t child = ::fork();
    if (child < 0) return {false, failure("fork")};
    if (child == 0) {
        const std::string problem = prepare(name, settings);
        if (!problem.empty()) {
            send(writing.get(), problem);
            ::_exit(kNotMade);
        }
        std::string result;
        try {
            result = body();
        } catch (const std::exception& error) {
            result = std::string("exception: ") + error.what();
        }
        send(writing.get(), result);
        ::_exit(kRan);
    }
    // Without this the parent's own write end would keep the pipe open and the loop below would
    // never see its end.
    writing = platform::UniqueFd();
    std::string text;
    char buffer[512];
    // Reading comes before waitpid: a child with more text than the pipe holds blocks in write
    // until someone reads, so waiting first would hang both.
    for (ssize_t length; (length = ::read(reading.get(), buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(length));
    int status = 0;
    // Reported as ran, so a crash in the body reaches the caller's comparison of the text and is
    // not taken for a missing namespace.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return {true, "the child did not end normally: " + text};
    if (WEXITSTATUS(status) == kNotMade) return {false, text};
    return {true, text};
}

} // namespace

OwnNetworkRun runInOwnNetwork(const OwnNetworkSettings& settings, const std::function<std::string()>& body) {
    return run("", settings, body);
}

OwnNetworkRun runInNamedNetwork(const std::string& name, const OwnNetworkSettings& settings,
                                const std::function<std::string()>& body) {
    return run(name, settings, body);
}
