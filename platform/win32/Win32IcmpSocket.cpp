#include "platform/win32/Win32IcmpSocket.h"

#include "platform/win32/EchoStatus.h"
#include "platform/win32/WideText.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

// Windows headers last: their macros would clash with names in our own headers.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>

namespace platform::win32 {
namespace {

constexpr std::size_t kDataBytes = 44;

// The message box adds the final dot back; the system's texts end in one and a line break.
std::string trimmed(std::wstring_view text) {
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.remove_suffix(1);
    return toUtf8(text);
}

std::string systemText(DWORD code) {
    std::array<wchar_t, 512> buffer{};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
    return trimmed(std::wstring_view(buffer.data(), length));
}

// The echo service reports IP_* status codes, whose texts the system keeps apart.
std::string echoStatusText(DWORD status) {
    if (status < IP_STATUS_BASE || status > IP_GENERAL_FAILURE) return systemText(status);
    std::array<wchar_t, 512> buffer{};
    DWORD size = static_cast<DWORD>(buffer.size());
    if (GetIpErrorString(status, buffer.data(), &size) != NO_ERROR) return {};
    return trimmed(buffer.data());
}

[[noreturn]] void throwSocketError(DWORD code, const std::string& text) {
    throw std::runtime_error("Socket Error # " + std::to_string(code) + "\r\n" + text);
}

class EchoHandle {
public:
    EchoHandle() : handle_(IcmpCreateFile()) {
        if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("Cannot allocate socket.");
    }
    ~EchoHandle() { IcmpCloseHandle(handle_); }
    EchoHandle(const EchoHandle&) = delete;
    EchoHandle& operator=(const EchoHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

} // namespace

int Win32IcmpSocket::exchange(const EchoRequest& request) {
    IN_ADDR address{};
    if (inet_pton(AF_INET, request.host.c_str(), &address) != 1) throwSocketError(WSAHOST_NOT_FOUND, systemText(WSAHOST_NOT_FOUND));

    EchoHandle echo;
    std::array<char, kDataBytes> data;
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 23);
    // Room for one reply with its data, an 8-byte ICMP error report, and the
    // IO_STATUS_BLOCK (two pointers) the service writes behind it.
    std::vector<unsigned char> reply(sizeof(ICMP_ECHO_REPLY) + kDataBytes + 8 + 2 * sizeof(void*));
    const DWORD replies = IcmpSendEcho(echo.get(), address.S_un.S_addr, data.data(), static_cast<WORD>(data.size()),
                                       nullptr, reply.data(), static_cast<DWORD>(reply.size()),
                                       static_cast<DWORD>(request.timeoutMs));
    DWORD status = 0;
    unsigned dataSize = 0;
    if (replies > 0) {
        ICMP_ECHO_REPLY first;
        std::memcpy(&first, reply.data(), sizeof first);
        status = first.Status;
        dataSize = first.DataSize;
    } else {
        status = GetLastError();
    }
    switch (classifyEchoStatus(status)) {
    case EchoOutcome::Answer:
        return answerBytes(dataSize);
    case EchoOutcome::NoAnswer:
        return 0;
    case EchoOutcome::NonEchoResponse:
        throw std::runtime_error("Non-echo type response received");
    case EchoOutcome::Failure:
        break;
    }
    throwSocketError(status, echoStatusText(status));
}

} // namespace platform::win32
