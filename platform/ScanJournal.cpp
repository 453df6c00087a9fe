/*
 * Keeps a running picture of a scan: counters, the current host and the newest listed entry. A
 * lookup replaces the current host, and echo and SMB reports are kept only if they name that host.
 * Recorded facts end in a call to the listener, made after the state is updated.
 */
#include "platform/ScanJournal.h"

#include <utility>

namespace platform {

void ScanJournal::notify() const {
    if (changed) changed();
}

bool ScanJournal::isCurrentHost(const std::string& host) const {
    // Callers may know the host by name or by address, so either one matches; the comparison is
    // exact, case included.
    return hosts_ > 0 && (host == current_.name || (current_.address && host == *current_.address));
}

void ScanJournal::walkStarted() {
    servers_ = 0;
    hosts_ = 0;
    current_ = HostRecord{};
    hasEntry_ = false;
    notify();
}

void ScanJournal::serverListed() {
    ++servers_;
    notify();
}

void ScanJournal::hostLookedUp(const std::string& name, const std::optional<std::string>& address) {
    // Must run before current_ is overwritten, as the listener receives the finished record by
    // reference.
    if (hosts_ > 0 && hostEnded) hostEnded(current_);
    ++hosts_;
    current_ = HostRecord{name, address, false, std::nullopt, std::nullopt, {}};
    hasEntry_ = false;
    notify();
}

void ScanJournal::echoExchanged(const std::string& address, std::optional<std::chrono::microseconds> answerTime) {
    if (!isCurrentHost(address)) return;
    current_.echoSent = true;
    current_.echoTime = answerTime;
    notify();
}

void ScanJournal::shareListed(const std::string& share, std::uint32_t type) {
    if (hosts_ == 0) return;
    current_.shareTypes[share] = type;
    notify();
}

void ScanJournal::entryListed(const std::string& folder, const FindData& entry) {
    entryFolder_ = folder;
    entry_ = entry;
    hasEntry_ = true;
    notify();
}

void ScanJournal::smbFailed(const std::string& host, SmbFailure failure) {
    // Later failures are ignored, so the first reason stands.
    if (!isCurrentHost(host) || current_.smbFailure) return;
    current_.smbFailure = failure;
    notify();
}

const FindData* ScanJournal::entry(const std::string& path) const {
    // Equal lengths make the two comparisons below cover the whole path: an 11-byte folder and a
    // 5-byte name match only a 16-byte path.
    if (!hasEntry_ || path.size() != entryFolder_.size() + entry_.cFileName.size()) return nullptr;
    if (path.compare(0, entryFolder_.size(), entryFolder_) != 0) return nullptr;
    if (path.compare(entryFolder_.size(), std::string::npos, entry_.cFileName) != 0) return nullptr;
    return &entry_;
}

} // namespace platform
