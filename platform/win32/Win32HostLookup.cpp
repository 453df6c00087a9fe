#include "platform/win32/Win32HostLookup.h"

#include "platform/win32/WideText.h"

#include <cstring>
#include <string>
#include <utility>

// Windows headers last: their macros would clash with names in our own headers.
#include <winsock2.h>
#include <windows.h>

namespace platform::win32 {
namespace {

// Windows Sockets for one lookup; cleaned up however the lookup ends.
class WinsockSession {
public:
    WinsockSession() {
        WSADATA data;
        WSAStartup(MAKEWORD(1, 1), &data);
    }
    ~WinsockSession() { WSACleanup(); }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
};

// gethostbyname takes the name in the system's ANSI code page.
std::string toAnsi(const char* utf8) {
    const std::wstring wide = toWide(utf8);
    if (wide.empty()) return {};
    const int length = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), length, out.data(), bytes, nullptr, nullptr);
    return out;
}

} // namespace

Win32HostLookup::Win32HostLookup(std::shared_ptr<const LearnedAddresses> learned) : learned_(std::move(learned)) {}

std::vector<Ipv4Address> Win32HostLookup::lookup(const char* name) {
    if (learned_ && name)
        if (const std::optional<Ipv4Address> known = learned_->addressOf(name)) return {*known};
    WinsockSession session;
    const std::string ansi = toAnsi(name);
    const hostent* host = gethostbyname(ansi.c_str());
    std::vector<Ipv4Address> addresses;
    if (!host || host->h_addrtype != AF_INET || host->h_length != 4 || !host->h_addr_list) return addresses;
    for (char** entry = host->h_addr_list; *entry; ++entry) {
        Ipv4Address address;
        std::memcpy(address.data(), *entry, address.size());
        addresses.push_back(address);
    }
    return addresses;
}

} // namespace platform::win32
