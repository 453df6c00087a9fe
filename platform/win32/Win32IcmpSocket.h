#pragma once
// The probe through the system's echo service, IcmpCreateFile / IcmpSendEcho, rather
// than a raw socket: raw ICMP sockets need administrator rights on Windows, the echo
// service needs none, and it keeps the probe's rules:
//  - one echo request of 52 ICMP bytes (8-byte header, 44 data bytes) per exchange;
//  - a wait of at most the time-out;
//  - the service matches replies to its own request, so a late reply to an earlier
//    probe is never taken for this one (the sequence number is the service's);
//  - echo replies and destination-unreachable / time-exceeded reports about the
//    request are answers; the service reports their status instead of the datagram,
//    so the byte count is made up as a raw socket would have read it (IP header 20 +
//    ICMP header 8 + the data that came back), never zero; no answer in time gives 0;
//  - failures raise "Cannot allocate socket." (no echo handle),
//    "Non-echo type response received" (a report of another ICMP type about the
//    request) and "Socket Error # <code>\r\n<system text>" (anything else).
#include "platform/IcmpSocket.h"

namespace platform::win32 {

class Win32IcmpSocket final : public IcmpSocket {
public:
    int exchange(const EchoRequest& request) override;
};

} // namespace platform::win32
