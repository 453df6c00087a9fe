/*
 * Sends one numbered echo request, clearing the old reply first so that a failed exchange leaves
 * zero bytes.
 */
#include "scan/IcmpClient.h"

void TIdIcmpClient::Ping() {
    // The cast wraps 65535 round to 0.
    const auto sequence = static_cast<std::uint16_t>(lastSequence_ + 1);
    ReplyStatus = TReplyStatus{};
    ReplyStatus.BytesReceived = socket_.exchange(platform::EchoRequest{Host, sequence, ReceiveTimeout});
    lastSequence_ = sequence;
}
