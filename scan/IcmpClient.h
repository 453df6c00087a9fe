#pragma once
// The main window's ICMP echo client: one echo exchange per Ping, numbered by the
// client itself, with the byte count of the answer in ReplyStatus.
#include "platform/IcmpSocket.h"

#include <cstdint>
#include <string>

struct TReplyStatus {
    int BytesReceived = 0;
};

class TIdIcmpClient {
public:
    explicit TIdIcmpClient(platform::IcmpSocket& socket) : socket_(socket) {}

    int ReceiveTimeout = 5000;
    std::string Host;
    int Port = 0; // ICMP has no ports; kept because callers set it
    TReplyStatus ReplyStatus;

    // One echo exchange with Host. Each probe carries the sequence number one higher
    // than the last completed probe's, so a late reply to it is never taken for this
    // one. Failures pass on as exceptions.
    void Ping();

private:
    platform::IcmpSocket& socket_;
    std::uint16_t lastSequence_ = 0;
};
