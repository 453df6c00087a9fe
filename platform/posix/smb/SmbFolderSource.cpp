/*
 * Turns a folder of a host into a read that is pulled batch by batch. read() gets the host's visit
 * from the session and wraps it, and next() then appends one batch to the caller's entries and
 * says whether more follows. Both classes share the session, which is given each result under the
 * host's name. Entries appended before a read breaks off stay with the caller.
 */
#include "platform/posix/smb/SmbFolderSource.h"

#include <cerrno>
#include <utility>

namespace platform {
namespace {

// A folder read through its host's visit; the visit stays while the read lives.
class VisitFolderRead final : public FolderRead {
public:
    VisitFolderRead(std::shared_ptr<SmbSession> session, std::string host, std::shared_ptr<HostVisit> visit,
                    const std::string& folder)
        : session_(std::move(session)), host_(std::move(host)), visit_(std::move(visit)),
          read_(visit_->readFolder(folder)) {}

    State next(FolderEntries& entries) override {
        // No read was opened, or it has already ended: a call after Complete also gets BrokeOff.
        if (!read_) return State::BrokeOff;
        listed_.clear();
        bool done = false;
        const int error = session_->noteFailure(host_, read_->next(listed_, done));
        entries.reserve(entries.size() + listed_.size());
        for (SmbFileEntry& entry : listed_)
            entries.push_back({std::move(entry.name), entry.attributes, entry.size, entry.lastWriteTime});
        if (!done) return State::More;
        read_.reset();
        return error == 0 ? State::Complete : State::BrokeOff;
    }

private:
    std::shared_ptr<SmbSession> session_;
    std::string host_;
    // Declared before read_, because the constructor opens the read through it; destruction runs
    // in reverse, so the read goes first.
    std::shared_ptr<HostVisit> visit_;
    std::unique_ptr<HostVisit::FolderRead> read_;
    std::vector<SmbFileEntry> listed_;
};

} // namespace

SmbFolderSource::SmbFolderSource(std::shared_ptr<SmbSession> session) : session_(std::move(session)) {}

std::unique_ptr<FolderRead> SmbFolderSource::read(const std::string& host, const std::string& folder) {
    session_->noteFolderRead();
    std::shared_ptr<HostVisit> visit = session_->visit(host);
    if (!visit) {
        session_->noteFailure(host, EHOSTUNREACH);
        return nullptr;
    }
    return std::make_unique<VisitFolderRead>(session_, host, std::move(visit), folder);
}

void SmbFolderSource::expect(const std::string& host, const std::vector<std::string>& folders) {
    // Only the visit under way: expecting starts no visit, no probe, no connection.
    if (const std::shared_ptr<HostVisit> visit = session_->visitUnderWay(host)) visit->expect(folders);
}

} // namespace platform
