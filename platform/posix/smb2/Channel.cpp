#include "platform/posix/smb2/Channel.h"

#include "platform/posix/smb2/NtStatus.h"

#include <algorithm>

namespace platform::smb2 {
namespace {

constexpr std::uint32_t kCreditUnit = 64 * 1024;
// What each request asks the server to grant: enough to keep a few listings under way.
constexpr std::uint16_t kCreditsAsked = 64;
// A hostile server could grant without end; no client needs more than this.
constexpr std::uint32_t kMaxCredits = 16384;

} // namespace

Channel::Channel(Transport transport, std::uint64_t firstMessageId)
    : transport_(std::move(transport)), nextMessageId_(firstMessageId) {}

std::uint32_t Channel::cost(const Request& request) const {
    if (!multiCredit_) return 1;
    return std::max<std::uint32_t>(1, (request.payloadSize + kCreditUnit - 1) / kCreditUnit);
}

Channel::Sent Channel::send(std::vector<Request> requests) {
    Sent sent;
    std::vector<std::size_t> starts;
    ByteWriter out(sent.frame);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (i > 0) {
            out.align(8);
            out.u32At(starts.back() + kNextCommandOffset, static_cast<std::uint32_t>(out.size() - starts.back()));
        }
        const Request& request = requests[i];
        const std::uint32_t charge = cost(request);
        Header header;
        header.creditCharge = multiCredit_ ? static_cast<std::uint16_t>(charge) : 0;
        header.command = request.command;
        header.credits = kCreditsAsked;
        header.flags = i > 0 ? flags::kRelated : 0;
        header.messageId = nextMessageId_;
        header.treeId = request.treeId;
        header.sessionId = sessionId_;
        starts.push_back(out.size());
        writeHeader(out, header);
        out.bytes(request.body);
        sent.messageIds.push_back(nextMessageId_);
        inFlight_[nextMessageId_] = request.command;
        nextMessageId_ += charge;
        credits_ -= std::min(credits_, charge);
    }
    if (signer_) {
        starts.push_back(sent.frame.size());
        for (std::size_t i = 0; i + 1 < starts.size(); ++i)
            signer_->sign(std::span(sent.frame).subspan(starts[i], starts[i + 1] - starts[i]));
    }
    transport_.send(sent.frame);
    return sent;
}

std::optional<Failure> Channel::receive(Deadline deadline, const ReplyHandler& handler) {
    Outcome<Bytes> frame = transport_.receive(deadline, receiveLimit_);
    if (!frame.ok()) return frame.failure();
    // SMB1, or an encrypted message: what libsmbclient speaks and we do not.
    if (isSmb1(frame.value()) || isTransformed(frame.value())) return Failure::FallBack;
    const std::optional<std::vector<ByteView>> messages = splitCompound(frame.value());
    if (!messages) return Failure::ProtocolError;
    for (const ByteView message : *messages)
        if (const std::optional<Failure> failure = take(message, handler)) return failure;
    return std::nullopt;
}

std::optional<Failure> Channel::take(ByteView message, const ReplyHandler& handler) {
    const std::optional<Header> header = parseReplyHeader(message);
    if (!header) return Failure::ProtocolError;
    // A break notice: we ask for no oplocks or leases, so there is nothing to do.
    if (header->messageId == kUnsolicitedMessageId && header->command == Command::OplockBreak) return std::nullopt;
    const auto request = inFlight_.find(header->messageId);
    if (request == inFlight_.end() || request->second != header->command) return Failure::ProtocolError;
    credits_ = std::min(kMaxCredits, credits_ + header->credits);
    // "Still working on it": the final reply follows under the same message id. Interim
    // replies are not signed; they carry nothing but credits.
    if (header->status == status::kPending && (header->flags & flags::kAsync)) {
        pending_.insert(header->messageId);
        return std::nullopt;
    }
    if (signer_ && (!(header->flags & flags::kSigned) || !signer_->verify(message))) return Failure::ProtocolError;
    if (header->command != Command::Negotiate && header->command != Command::SessionSetup &&
        header->sessionId != sessionId_)
        return Failure::ProtocolError;
    inFlight_.erase(request);
    pending_.erase(header->messageId);
    handler({*header, message});
    return std::nullopt;
}

} // namespace platform::smb2
