/*
 * Decides at start-up whether a raw socket is needed, opens it, and then replaces the process's
 * capabilities with an empty set. The order matters: opening the socket needs CAP_NET_RAW, but a
 * socket already open goes on working without it.
 */
#include "platform/posix/icmp/RawIcmpSocket.h"

#include <netinet/in.h>
#include <sys/capability.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>

namespace platform {
namespace {

struct FreeCapabilities {
    void operator()(cap_t capabilities) const { cap_free(capabilities); }
};
using Capabilities = std::unique_ptr<std::remove_pointer_t<cap_t>, FreeCapabilities>;

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::system_category().message(errno));
}

bool permitted(cap_t capabilities, cap_value_t capability) {
    cap_flag_value_t value = CAP_CLEAR;
    return cap_get_flag(capabilities, capability, CAP_PERMITTED, &value) == 0 && value == CAP_SET;
}

// Probes by making a socket, which the temporary closes again at once.
bool datagramSocketAllowed() { return static_cast<bool>(UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP))); }

// Raises CAP_NET_RAW for the one socket; giving up every capability follows at once.
UniqueFd openRawSocket(cap_t capabilities) {
    const cap_value_t netRaw[] = {CAP_NET_RAW};
    // A permitted capability has no force until it is effective, and cap_set_flag changes only the
    // copy in memory until cap_set_proc applies it.
    if (cap_set_flag(capabilities, CAP_EFFECTIVE, 1, netRaw, CAP_SET) != 0 || cap_set_proc(capabilities) != 0)
        return {};
    return UniqueFd(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
}

} // namespace

UniqueFd takeRawIcmpSocket() {
    if (::geteuid() == 0) return {};
    const Capabilities held(cap_get_proc());
    if (!held) fail("cannot read the process's capabilities");
    UniqueFd raw;
    if (permitted(held.get(), CAP_NET_RAW) && !datagramSocketAllowed()) raw = openRawSocket(held.get());
    const Capabilities none(cap_init());
    // Reached even when no raw socket could be opened, so a failure there still ends with no
    // capabilities.
    if (!none || cap_set_proc(none.get()) != 0) fail("cannot give up the process's capabilities");
    return raw;
}

} // namespace platform
