/*
 * Opens network containers and hands out their records, partly from WNet and partly from the
 * discovery sources. openEnum sorts the container first: one that names a discovery provider or
 * group is answered from neighbourhood_ as a ListedEnumeration, anything else goes to
 * WNetOpenEnumW and is read through a WNetEnumeration. Opening the root starts a walk: it clears
 * given_ and learned_ and starts discovery_, whose results are fetched when a provider's container
 * is opened. Server names that WNet yields collect in given_, which is passed along when the
 * provider lists are built.
 */
#include "platform/win32/Win32NetworkEnumeration.h"

#include "platform/win32/WideResourceReader.h"
#include "platform/win32/WideText.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Windows headers last: their macros (NO_ERROR, RESOURCETYPE_ANY, ...) would clash with
// the same names in our own headers.
#include <windows.h>
#include <winnetwk.h>

namespace platform::win32 {
namespace {

// Records of our own, laid out as WNet lays its own.
class ListedEnumeration final : public ResourceEnumeration {
public:
    explicit ListedEnumeration(std::vector<ResourceRecord> records) : records_(std::move(records)) {}

    std::uint32_t enumResource(std::uint32_t& count, void* buffer, std::uint32_t& bufferSize) override {
        // The end is reported here, so layResources is asked only while a record is left; an empty
        // list ends at the first call.
        if (next_ >= records_.size()) {
            count = 0;
            return ERROR_NO_MORE_ITEMS;
        }
        std::size_t taken = 0;
        const std::uint32_t result = layResources(records_, next_, count, buffer, bufferSize, taken);
        next_ += taken;
        return result;
    }

private:
    std::vector<ResourceRecord> records_;
    std::size_t next_ = 0;
};

class WNetEnumeration final : public ResourceEnumeration {
public:
    // The servers it hands over are recorded in `given`; `after` follows WNet's own
    // records (the root's sources).
    WNetEnumeration(HANDLE handle, std::shared_ptr<GivenServers> given, std::vector<ResourceRecord> after)
        : handle_(handle), given_(std::move(given)), after_(std::move(after)), reader_([handle](std::uint32_t& count, void* buffer, std::uint32_t& size) {
              // DWORD is unsigned long, a different type from std::uint32_t on Windows, so the
              // values pass through locals. They are copied back on errors too, since refill needs
              // the size that comes with ERROR_MORE_DATA.
              DWORD n = count;
              DWORD bytes = size;
              const DWORD result = WNetEnumResourceW(handle, &n, buffer, &bytes);
              count = n;
              size = bytes;
              return static_cast<std::uint32_t>(result);
          }) {}
    ~WNetEnumeration() override { WNetCloseEnum(handle_); }
    // The destructor closes handle_, so a copy would close it twice.
    WNetEnumeration(const WNetEnumeration&) = delete;
    WNetEnumeration& operator=(const WNetEnumeration&) = delete;

    std::uint32_t enumResource(std::uint32_t& count, void* buffer, std::uint32_t& bufferSize) override {
        if (!wnetDone_) {
            const std::uint32_t result = reader_.enumResource(count, buffer, bufferSize);
            // Every result but the end of WNet's list goes back unchanged, and with wnetDone_
            // still false the next call asks the reader again.
            if (result != ERROR_NO_MORE_ITEMS) {
                if (result == NO_ERROR) recordServers(count, buffer);
                return result;
            }
            wnetDone_ = true;
        }
        return after_.enumResource(count, buffer, bufferSize);
    }

private:
    void recordServers(std::uint32_t count, const void* buffer) const {
        for (std::uint32_t i = 0; i < count; ++i) {
            NetResource record;
            // Copied out because the caller's buffer comes with no promise of alignment.
            std::memcpy(&record, static_cast<const unsigned char*>(buffer) + i * sizeof record, sizeof record);
            const std::string_view name = record.lpRemoteName ? record.lpRemoteName : "";
            if (record.dwDisplayType == RESOURCEDISPLAYTYPE_SERVER && name.starts_with("\\\\"))
                given_->give(name.substr(2), std::nullopt);
        }
    }

    HANDLE handle_;
    std::shared_ptr<GivenServers> given_;
    ListedEnumeration after_;
    bool wnetDone_ = false;
    WideResourceReader reader_;
};

std::optional<std::wstring> wide(const char* text) {
    // Null stays nothing, so that pointer() can turn it back into a null for WNet.
    if (!text) return std::nullopt;
    return toWide(text);
}

wchar_t* pointer(std::optional<std::wstring>& text) { return text ? text->data() : nullptr; }

// A container record in UTF-16; its texts live as long as it does.
struct WideContainer {
    explicit WideContainer(const NetResource& record)
        : localName(wide(record.lpLocalName)), remoteName(wide(record.lpRemoteName)),
          comment(wide(record.lpComment)), provider(wide(record.lpProvider)) {
        resource.dwScope = record.dwScope;
        resource.dwType = record.dwType;
        resource.dwDisplayType = record.dwDisplayType;
        resource.dwUsage = record.dwUsage;
        resource.lpLocalName = pointer(localName);
        resource.lpRemoteName = pointer(remoteName);
        resource.lpComment = pointer(comment);
        resource.lpProvider = pointer(provider);
    }
    // The pointers in resource lead into this object's own strings; a copy would still point at
    // the original's.
    WideContainer(const WideContainer&) = delete;
    WideContainer& operator=(const WideContainer&) = delete;

    std::optional<std::wstring> localName, remoteName, comment, provider;
    NETRESOURCEW resource{};
};

bool isRoot(const NetResource* container) {
    // A container whose numbers are all zero and whose texts are all null counts as the root, just
    // like a null container; a text that is empty but not null already makes it an ordinary one.
    return !container || (container->dwScope == 0 && container->dwType == 0 && container->dwDisplayType == 0 &&
                          container->dwUsage == 0 && !container->lpLocalName && !container->lpRemoteName &&
                          !container->lpComment && !container->lpProvider);
}

// Which of our sources a record names: its provider, or one of its groups.
enum class Ours { No, WsdProvider, WsdGroup, DnsSdProvider, DnsSdGroup };

Ours oursOf(const NetResource& record) {
    const std::string_view provider = record.lpProvider ? record.lpProvider : "";
    const std::string_view remote = record.lpRemoteName ? record.lpRemoteName : "";
    // A domain record with a remote name is a group; a record with no remote name, or a network
    // record named like its provider, is the provider itself. A server record of the same provider
    // with a remote name is neither, so it gives No and goes to WNet.
    const bool group = record.dwDisplayType == RESOURCEDISPLAYTYPE_DOMAIN && !remote.empty();
    const bool providerRecord = remote.empty() || (record.dwDisplayType == RESOURCEDISPLAYTYPE_NETWORK && remote == provider);
    if (provider == WSD_PROVIDER_NAME) return group ? Ours::WsdGroup : providerRecord ? Ours::WsdProvider : Ours::No;
    if (provider == DNSSD_PROVIDER_NAME) return group ? Ours::DnsSdGroup : providerRecord ? Ours::DnsSdProvider : Ours::No;
    return Ours::No;
}

// The host of a server's record (remote name \\HOST), else nothing.
std::optional<std::string> serverOf(const NetResource* record) {
    const std::string_view remote = record && record->lpRemoteName ? record->lpRemoteName : "";
    // \\HOST gives HOST; \\HOST\SHARE is turned down for its further backslash, and a bare pair of
    // backslashes for its missing host.
    if (!remote.starts_with("\\\\") || remote.size() == 2 || remote.find('\\', 2) != std::string_view::npos)
        return std::nullopt;
    return std::string(remote.substr(2));
}

} // namespace

Win32NetworkEnumeration::Win32NetworkEnumeration(std::unique_ptr<DiscoverySources> discovery,
                                                 std::shared_ptr<LearnedAddresses> learned,
                                                 std::shared_ptr<LoginPrompt> prompt)
    : discovery_(std::move(discovery)), learned_(std::move(learned)), given_(std::make_shared<GivenServers>()),
      prompt_(std::move(prompt)) {}

std::uint32_t Win32NetworkEnumeration::openEnum(std::uint32_t scope, std::uint32_t type, std::uint32_t usage,
                                                const NetResource* container,
                                                std::unique_ptr<ResourceEnumeration>& enumeration) {
    enumeration.reset();
    const bool root = isRoot(container);
    // oursOf dereferences the container, so isRoot has to rule out null first.
    const Ours ours = root ? Ours::No : oursOf(*container);
    if (ours != Ours::No) {
        std::vector<ResourceRecord> records;
        switch (ours) {
        case Ours::WsdProvider:
            records = neighbourhood_.wsDiscoveryGroups(discovery_->results({}), *given_, *learned_);
            break;
        case Ours::WsdGroup: records = neighbourhood_.wsDiscoveryServers(container->lpRemoteName); break;
        case Ours::DnsSdProvider:
            records = neighbourhood_.dnsSdDomains(discovery_->results({}), *given_, *learned_);
            break;
        case Ours::DnsSdGroup:
            // oursOf reports a group only for a non-empty remote name, so the pointer is not null
            // here. A domain other than DNSSD_DOMAIN_NAME is a bad path.
            if (std::string_view(container->lpRemoteName) != DNSSD_DOMAIN_NAME) return ERROR_BAD_NETPATH;
            records = neighbourhood_.dnsSdServers();
            break;
        case Ours::No: break;
        }
        enumeration = std::make_unique<ListedEnumeration>(std::move(records));
        return NO_ERROR;
    }
    // Declared outside the branch because resource points into it, and the second WNetOpenEnumW
    // may use it again.
    std::optional<WideContainer> wideContainer;
    if (!root) wideContainer.emplace(*container);
    HANDLE handle = nullptr;
    NETRESOURCEW* resource = wideContainer ? &wideContainer->resource : nullptr;
    DWORD result = WNetOpenEnumW(scope, type, usage, resource, &handle);
    // Only these two results can lead to the log-in prompt, and only for a container that is
    // itself a server; the root or a share keeps its error.
    const bool refused = result == ERROR_ACCESS_DENIED || result == ERROR_LOGON_FAILURE;
    // There is one retry at most: its result replaces the first, and a second refusal is returned
    // without asking again.
    if (const std::optional<std::string> host = refused && prompt_ ? serverOf(container) : std::nullopt)
        if (prompt_->ask({*host, *host, false, "", ""}).choice == LoginAnswer::Choice::LogIn)
            result = WNetOpenEnumW(scope, type, usage, resource, &handle);
    // Nothing below runs on failure, so a root that cannot be opened leaves given_ and learned_
    // from the previous walk untouched.
    if (result != NO_ERROR) return result;
    std::vector<ResourceRecord> after;
    if (root) {
        // A walk begins. Without WNet there is no network at all (ERROR_NO_NETWORK
        // above), and the sources are not asked either.
        given_->clear();
        learned_->clear();
        discovery_->start();
        after = {sourceProviderRecord(WSD_PROVIDER_NAME), sourceProviderRecord(DNSSD_PROVIDER_NAME)};
    }
    // The handle passes to the enumeration, whose destructor closes it. given_ is shared with it,
    // so server names recorded while it is read are there for a later provider listing.
    enumeration = std::make_unique<WNetEnumeration>(handle, given_, std::move(after));
    return result;
}

} // namespace platform::win32
