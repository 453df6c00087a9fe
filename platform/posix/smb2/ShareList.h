#pragma once
// The server's share list, read over the IPC$ share's srvsvc pipe: tree connect, open of
// the pipe (with the bind in the same compound where the credits allow), bind, then
// NetrShareEnum asked as often as the server says more wait, and the tree let go.
//
// It sends nothing itself: the connection asks it for its next requests when it has
// credits for them, sends them on its channel and hands each reply back, so the share
// list and the folder listings share one connection, one credit count and one queue.
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/Channel.h"
#include "platform/posix/smb2/DceRpc.h"
#include "platform/posix/smb2/Smb2Client.h"
#include "platform/posix/smb2/Handle.h"
#include "platform/posix/smb2/ShareEnum.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::smb2 {

class ShareList {
public:
    // What a reply answers.
    enum class Part { Tree, Open, Bind, Answer };
    // The requests of one frame (a compound when several) and what each one's reply answers.
    struct Step {
        std::vector<Request> requests;
        std::vector<Part> parts;
    };

    // `ipcPath` is \\ADDRESS\IPC$ in UTF-16LE, `serverName` the server as NetrShareEnum
    // names it (\\ADDRESS). The tree connect waits to be sent.
    ShareList(Bytes ipcPath, std::string serverName);

    // Whether a step waits to be sent.
    bool stepWaiting() const { return next_.has_value(); }
    // The waiting step, sent now with `credits` (at least one) to spend; nothing when none waits.
    Step next(std::uint32_t credits);
    // Takes in the final reply to one of its requests; it may leave a step waiting, a
    // tree to let go or the list over.
    void onReply(Part part, const Channel::Reply& reply);
    // Ends the list with `failure` unless it is over already.
    void fail(Failure failure);

    bool done() const { return done_; }
    // The tree connect of IPC$ to disconnect now, once: the list is over (which closes
    // the pipe too), or the server connected a tree that cannot serve. A share that wants
    // encryption is left to the logoff: nothing more may go to it in clear.
    std::optional<std::uint32_t> treeToLetGo();
    // Every share the server reported, in its order, or why there are none; once done.
    Outcome<std::vector<ShareEntry>> take();

private:
    enum class Next { Tree, Open, Bind, Ask, Read };

    void onTree(const Channel::Reply& reply);
    void onOpen(const Channel::Reply& reply);
    void onBind(const Channel::Reply& reply);
    void onAnswer(const Channel::Reply& reply);
    void onShareEnum(ByteView stub);
    void finish(std::optional<Failure> failure);
    Request transceive(ByteView message, FileId pipe) const;

    Bytes ipcPath_;
    std::string serverName_;
    std::optional<Next> next_ = Next::Tree;
    std::uint32_t treeId_ = 0;
    bool treeReady_ = false;
    std::optional<std::uint32_t> letGo_;
    bool bindWithOpen_ = false;
    std::optional<FileId> pipe_;
    std::uint32_t callId_;
    std::optional<RpcResponse> answer_;
    std::uint32_t resume_ = 0;
    int rounds_ = 0;
    std::size_t bytes_ = 0; // of the answers read
    std::vector<ShareEntry> shares_;
    bool done_ = false;
    std::optional<Failure> failure_;
};

} // namespace platform::smb2
