/*
 * Puts a recording layer around four of the platform services. Each wrapper owns the service it
 * replaces, forwards the call, notes the outcome in the shared journal and returns the inner
 * result. Opening an enumeration or a wildcard listing yields a further wrapper, so entries read
 * later are recorded as well. An exception from an inner call passes straight through, leaving no
 * record of that call's outcome.
 */
#include "platform/JournalledServices.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

std::string dotted(const Ipv4Address& a) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    return text;
}

class JournalledHostLookup final : public HostLookup {
public:
    JournalledHostLookup(std::unique_ptr<HostLookup> inner, std::shared_ptr<ScanJournal> journal)
        : inner_(std::move(inner)), journal_(std::move(journal)) {}

    std::vector<Ipv4Address> lookup(const char* name) override {
        std::vector<Ipv4Address> found = inner_->lookup(name);
        // Only the first address is recorded, the same one HostToIP uses; a name that does not
        // resolve is recorded without one.
        journal_->hostLookedUp(name, found.empty() ? std::nullopt : std::optional(dotted(found.front())));
        return found;
    }

private:
    std::unique_ptr<HostLookup> inner_;
    std::shared_ptr<ScanJournal> journal_;
};

class JournalledIcmpSocket final : public IcmpSocket {
public:
    JournalledIcmpSocket(std::unique_ptr<IcmpSocket> inner, std::shared_ptr<ScanJournal> journal)
        : inner_(std::move(inner)), journal_(std::move(journal)) {}

    int exchange(const EchoRequest& request) override {
        using Clock = std::chrono::steady_clock;
        // A steady clock, so that a change of the system time during the wait cannot distort the
        // measured time.
        const Clock::time_point sent = Clock::now();
        const int bytes = inner_->exchange(request);
        std::optional<std::chrono::microseconds> time;
        // Zero bytes means the wait ran out, so the exchange is recorded without a time.
        if (bytes > 0) time = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent);
        journal_->echoExchanged(request.host, time);
        return bytes;
    }

private:
    std::unique_ptr<IcmpSocket> inner_;
    std::shared_ptr<ScanJournal> journal_;
};

// Reads the records that a successful read laid at the start of the caller's buffer.
class JournalledEnumeration final : public ResourceEnumeration {
public:
    JournalledEnumeration(std::unique_ptr<ResourceEnumeration> inner, std::shared_ptr<ScanJournal> journal)
        : inner_(std::move(inner)), journal_(std::move(journal)) {}

    std::uint32_t enumResource(std::uint32_t& count, void* buffer, std::uint32_t& bufferSize) override {
        const std::uint32_t result = inner_->enumResource(count, buffer, bufferSize);
        // The end of the enumeration arrives here as well as errors; in neither case is the buffer
        // read.
        if (result != NO_ERROR) return result;
        for (std::uint32_t i = 0; i < count; ++i) {
            NetResource record;
            // Copied out because the caller's buffer is plain bytes; the original records stay
            // untouched for the caller.
            std::memcpy(&record, static_cast<const unsigned char*>(buffer) + i * sizeof record, sizeof record);
            if (record.dwDisplayType == RESOURCEDISPLAYTYPE_SERVER) journal_->serverListed();
            if (record.dwDisplayType == RESOURCEDISPLAYTYPE_SHARE && record.lpRemoteName) {
                const std::string remote = record.lpRemoteName;
                // Keeps what follows the last backslash: \\HOST\Docs gives Docs. Without a
                // backslash, npos + 1 wraps to 0 and the whole name is kept.
                journal_->shareListed(remote.substr(remote.find_last_of('\\') + 1), record.dwType);
            }
        }
        return result;
    }

private:
    std::unique_ptr<ResourceEnumeration> inner_;
    std::shared_ptr<ScanJournal> journal_;
};

class JournalledNetworkEnumeration final : public NetworkEnumeration {
public:
    JournalledNetworkEnumeration(std::unique_ptr<NetworkEnumeration> inner, std::shared_ptr<ScanJournal> journal)
        : inner_(std::move(inner)), journal_(std::move(journal)) {}

    std::uint32_t openEnum(std::uint32_t scope, std::uint32_t type, std::uint32_t usage, const NetResource* container,
                           std::unique_ptr<ResourceEnumeration>& enumeration) override {
        // A container with neither name nor provider counts as the root, like null. Named
        // containers, which a walk opens on its way down, do not start a new one. This is noted
        // before the open, so a walk whose root fails to open is still recorded.
        if (!container || (!container->lpRemoteName && !container->lpProvider)) journal_->walkStarted();
        const std::uint32_t result = inner_->openEnum(scope, type, usage, container, enumeration);
        // A null enumeration stays null: wrapped, it would pass the caller's null check and then
        // fail on the first read.
        if (result == NO_ERROR && enumeration)
            enumeration = std::make_unique<JournalledEnumeration>(std::move(enumeration), journal_);
        return result;
    }

private:
    std::unique_ptr<NetworkEnumeration> inner_;
    std::shared_ptr<ScanJournal> journal_;
};

class JournalledFileListing final : public FileListing {
public:
    JournalledFileListing(std::unique_ptr<FileListing> inner, std::string folder, std::shared_ptr<ScanJournal> journal)
        : inner_(std::move(inner)), folder_(std::move(folder)), journal_(std::move(journal)) {}

    bool findNext(FindData& entry) override {
        // The end of the listing is passed on without a record.
        if (!inner_->findNext(entry)) return false;
        journal_->entryListed(folder_, entry);
        return true;
    }

private:
    std::unique_ptr<FileListing> inner_;
    std::string folder_;
    std::shared_ptr<ScanJournal> journal_;
};

class JournalledWildcardListing final : public WildcardListing {
public:
    JournalledWildcardListing(std::unique_ptr<WildcardListing> inner, std::shared_ptr<ScanJournal> journal)
        : inner_(std::move(inner)), journal_(std::move(journal)) {}

    std::unique_ptr<FileListing> findFirst(const std::string& pattern, FindData& first) override {
        std::unique_ptr<FileListing> listing = inner_->findFirst(pattern, first);
        // Nothing was found, so there is no first entry to record, and the caller must still see
        // null.
        if (!listing) return listing;
        // A result path is the pattern's folder, backslash included, and the entry's name.
        std::string folder = pattern.substr(0, pattern.find_last_of('\\') + 1);
        // The first entry comes from findFirst itself and never passes through findNext, so it is
        // recorded here. For \\HOST\Docs\*.txt the folder is \\HOST\Docs\.
        journal_->entryListed(folder, first);
        return std::make_unique<JournalledFileListing>(std::move(listing), std::move(folder), journal_);
    }

private:
    std::unique_ptr<WildcardListing> inner_;
    std::shared_ptr<ScanJournal> journal_;
};

} // namespace

// Call this once, with all four services set, before anything takes a reference to one of them.
// The inner objects stay alive inside their wrappers, so a reference taken earlier would still
// work but bypass the journal, and a second call would record everything twice.
void journalServices(PlatformServices& services, std::shared_ptr<ScanJournal> journal) {
    services.hosts = std::make_unique<JournalledHostLookup>(std::move(services.hosts), journal);
    services.icmp = std::make_unique<JournalledIcmpSocket>(std::move(services.icmp), journal);
    services.network = std::make_unique<JournalledNetworkEnumeration>(std::move(services.network), journal);
    services.files = std::make_unique<JournalledWildcardListing>(std::move(services.files), std::move(journal));
}

} // namespace platform
