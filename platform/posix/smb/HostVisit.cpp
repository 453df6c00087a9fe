#include "platform/posix/smb/HostVisit.h"

#include <arpa/inet.h>

#include <cerrno>
#include <utility>

namespace platform {
namespace {

std::string dotted(in_addr address) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// libsmbclient's answer when a request went unanswered for its whole timeout.
bool isSilence(int error) { return error == ETIMEDOUT; }

} // namespace

HostVisit::HostVisit(in_addr address, SmbProbe answer, std::shared_ptr<const SmbLogin> login)
    : address_(address), addressText_(dotted(address)), answer_(answer), login_(std::move(login)) {}

int HostVisit::refusal() const {
    switch (answer_.answer) {
    case SmbAnswer::Answers: return 0;
    case SmbAnswer::NoServer: return ECONNREFUSED;
    case SmbAnswer::Silent: return ETIMEDOUT;
    }
    return ECONNREFUSED;
}

int HostVisit::noted(int error) {
    if (isSilence(error)) {
        answer_.answer = SmbAnswer::Silent;
        // Nothing more will be asked: the connections go now, not at the visit's end.
        shares_.reset();
        files_.reset();
    }
    return error;
}

int HostVisit::listShares(std::vector<SmbEntry>& entries) {
    if (const int error = refusal()) return error;
    // The port that answered the probe, so libsmbclient tries no other first.
    if (!shares_) shares_ = SmbContext::create(SmbProtocols::Any, answer_.port, login_);
    if (!shares_) return ENOMEM;
    const int error = shares_->listEntries("smb://" + addressText_ + "/", entries);
    return noted(error);
}

int HostVisit::listFolder(const std::string& share, const std::string& url, std::vector<SmbFileEntry>& entries) {
    if (const int error = refusal()) return error;
    if (!files_) files_ = SmbContext::create(SmbProtocols::Any, answer_.port, login_);
    if (!files_) return ENOMEM;
    if (share != filesShare_) {
        files_->closeConnections();
        filesShare_ = share;
    }
    const int error = files_->listFiles(url, entries);
    return noted(error);
}

} // namespace platform
