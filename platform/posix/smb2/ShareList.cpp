#include "platform/posix/smb2/ShareList.h"

#include "platform/posix/smb2/NamedPipe.h"
#include "platform/posix/smb2/NtStatus.h"
#include "platform/posix/smb2/Tree.h"
#include "platform/posix/smb2/Utf16.h"

#include <algorithm>
#include <utility>

namespace platform::smb2 {
namespace {

constexpr char16_t kServerService[] = u"srvsvc";
constexpr std::uint32_t kBindCallId = 1;
// The most a pipe answer hands over at once; servers send 4,280-byte fragments.
constexpr std::uint32_t kPipeAnswer = 64 * 1024;
// Share lists the server says go on: one that never ends stops here.
constexpr int kShareRounds = 64;
// The most a share list's answers may add up to (Samba's list of 2,001 shares is 141 KB).
constexpr std::size_t kMaxShareListBytes = std::size_t{16} * 1024 * 1024;
// A list of more shares than this is taken for a server that never ends one.
constexpr std::size_t kMaxShares = 1'000'000;
// ERROR_ACCESS_DENIED, as NetrShareEnum's result and as an RPC fault.
constexpr std::uint32_t kAccessDeniedError = 5;

} // namespace

ShareList::ShareList(Bytes ipcPath, std::string serverName)
    : ipcPath_(std::move(ipcPath)), serverName_(std::move(serverName)), callId_(kBindCallId) {}

Request ShareList::transceive(ByteView message, FileId pipe) const {
    return {Command::Ioctl, transceiveRequest(pipe, message, kPipeAnswer), treeId_,
            std::max(static_cast<std::uint32_t>(message.size()), kPipeAnswer)};
}

ShareList::Step ShareList::next(std::uint32_t credits) {
    const std::optional<Next> next = std::exchange(next_, std::nullopt);
    if (!next || done_) return {};
    switch (*next) {
    case Next::Tree: return {{{Command::TreeConnect, treeConnectRequest(ipcPath_)}}, {Part::Tree}};
    case Next::Open: {
        // The bind goes with the open where the credits allow: a round trip less.
        bindWithOpen_ = credits >= 2;
        Step step{{{Command::Create, openPipeRequest(utf16le(kServerService)), treeId_}}, {Part::Open}};
        if (bindWithOpen_) {
            step.requests.push_back(transceive(rpcBindRequest(kBindCallId), kRelatedFileId));
            step.parts.push_back(Part::Bind);
        }
        return step;
    }
    case Next::Bind: return {{transceive(rpcBindRequest(kBindCallId), *pipe_)}, {Part::Bind}};
    case Next::Ask: {
        answer_.emplace(++callId_);
        const Bytes ask = rpcRequest(callId_, kNetShareEnumOpnum, netShareEnumRequest(serverName_, resume_));
        return {{transceive(ask, *pipe_)}, {Part::Answer}};
    }
    case Next::Read:
        return {{{Command::Read, readRequest(*pipe_, kPipeAnswer), treeId_, kPipeAnswer}}, {Part::Answer}};
    }
    return {};
}

void ShareList::onReply(Part part, const Channel::Reply& reply) {
    switch (part) {
    case Part::Tree: onTree(reply); return;
    case Part::Open: onOpen(reply); return;
    case Part::Bind: onBind(reply); return;
    case Part::Answer: onAnswer(reply); return;
    }
}

void ShareList::onTree(const Channel::Reply& reply) {
    bool sealed = false;
    const std::optional<Failure> failure = treeRefusal(reply.header.status, reply.message, shareType::kPipe, sealed);
    if (!done_ && !failure) {
        treeId_ = reply.header.treeId;
        treeReady_ = true;
        next_ = Next::Open;
        return;
    }
    if (reply.header.status == status::kSuccess && !sealed) letGo_ = reply.header.treeId;
    if (!done_) finish(failure);
}

void ShareList::onOpen(const Channel::Reply& reply) {
    if (done_) return;
    if (reply.header.status != status::kSuccess) {
        finish(status::failureOf(reply.header.status));
        return;
    }
    pipe_ = parseCreateReply(reply.message);
    if (!pipe_)
        finish(Failure::ProtocolError);
    else if (!bindWithOpen_)
        next_ = Next::Bind;
}

void ShareList::onBind(const Channel::Reply& reply) {
    // A bind sent with an open that failed fails with it: the open's reply told why.
    if (done_) return;
    if (reply.header.status != status::kSuccess) {
        finish(status::failureOf(reply.header.status));
        return;
    }
    const std::optional<ByteView> answer = parseTransceiveReply(reply.message, kPipeAnswer);
    if (!answer || !rpcBindAccepted(*answer, kBindCallId))
        finish(Failure::ProtocolError);
    else
        next_ = Next::Ask;
}

void ShareList::onAnswer(const Channel::Reply& reply) {
    if (done_) return;
    // An answer longer than what was asked for comes with "buffer overflow" and goes on
    // in the next read.
    const std::uint32_t code = reply.header.status;
    if (code != status::kSuccess && code != status::kBufferOverflow) {
        finish(status::failureOf(code));
        return;
    }
    const std::optional<ByteView> bytes = reply.header.command == Command::Ioctl
                                              ? parseTransceiveReply(reply.message, kPipeAnswer)
                                              : parseReadReply(reply.message, kPipeAnswer);
    // An empty answer would never end the share list.
    if (!bytes || bytes->empty()) {
        finish(Failure::ProtocolError);
        return;
    }
    switch (answer_->add(*bytes)) {
    case RpcResponse::State::NeedMore: next_ = Next::Read; return;
    case RpcResponse::State::Done: onShareEnum(answer_->stub()); return;
    case RpcResponse::State::Fault:
        finish(answer_->faultStatus() == kAccessDeniedError ? Failure::AccessDenied : Failure::ProtocolError);
        return;
    case RpcResponse::State::Malformed: finish(Failure::ProtocolError); return;
    }
}

void ShareList::onShareEnum(ByteView stub) {
    bytes_ += stub.size();
    if (bytes_ > kMaxShareListBytes) {
        finish(Failure::ProtocolError);
        return;
    }
    std::optional<ShareEnumReply> reply = parseNetShareEnumReply(stub);
    if (!reply || (reply->status != shareEnumStatus::kSuccess && reply->status != shareEnumStatus::kMoreData)) {
        finish(reply && reply->status == kAccessDeniedError ? Failure::AccessDenied : Failure::ProtocolError);
        return;
    }
    for (ShareEntry& share : reply->shares) shares_.push_back(std::move(share));
    if (shares_.size() > kMaxShares) {
        finish(Failure::ProtocolError);
        return;
    }
    if (reply->status == shareEnumStatus::kSuccess) {
        finish(std::nullopt);
        return;
    }
    // The list goes on where the server says; a round that brings nothing would not end.
    if (!reply->resumeHandle || reply->shares.empty() || ++rounds_ >= kShareRounds) {
        finish(Failure::ProtocolError);
        return;
    }
    resume_ = *reply->resumeHandle;
    next_ = Next::Ask;
}

void ShareList::fail(Failure failure) {
    if (!done_) finish(failure);
}

void ShareList::finish(std::optional<Failure> failure) {
    done_ = true;
    failure_ = failure;
    next_.reset();
    // Letting go of the tree closes the pipe too.
    if (treeReady_) {
        letGo_ = treeId_;
        treeReady_ = false;
    }
}

std::optional<std::uint32_t> ShareList::treeToLetGo() { return std::exchange(letGo_, std::nullopt); }

Outcome<std::vector<ShareEntry>> ShareList::take() {
    if (failure_) return *failure_;
    return std::move(shares_);
}

} // namespace platform::smb2
