/*
 * Turns the entries libsmbclient lists into records for browsing the network. Workgroups and
 * servers become containers through one shared filter that picks a type and drops repeats. Shares
 * become connectable records, and shareResourceType decides both whether a share is listed and as
 * which type. smbcShareType translates a server's own share types into the SMBC_* values that this
 * decision reads. No state is kept between calls.
 */
#include "platform/posix/smb/SmbResourceRecords.h"

#include "platform/posix/smb2/Smb2Client.h"

#include <libsmbclient.h>

#include <algorithm>
#include <set>
#include <string>

namespace platform {
namespace {

// Folds only a to z, whatever the locale. Bytes above ASCII pass unchanged, so names that differ
// in the case of an accented letter count as two.
std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

ResourceRecord containerRecord(std::uint32_t displayType, std::string remoteName) {
    ResourceRecord record;
    record.scope = RESOURCE_GLOBALNET;
    record.type = RESOURCETYPE_ANY;
    record.displayType = displayType;
    record.usage = RESOURCEUSAGE_CONTAINER;
    record.remoteName = std::move(remoteName);
    record.provider = std::string(SMB_PROVIDER_NAME);
    return record;
}

// The entries of `smbcType` with a name, each name once.
template <typename Make>
std::vector<ResourceRecord> distinct(const std::vector<SmbEntry>& entries, unsigned smbcType, Make make) {
    std::vector<ResourceRecord> records;
    // Holds the folded names, while records are made from the entries themselves, so the first
    // spelling wins: "Office" followed by "OFFICE" gives one record, "Office".
    std::set<std::string> seen;
    for (const SmbEntry& entry : entries)
        if (entry.type == smbcType && !entry.name.empty() && seen.insert(upperAscii(entry.name)).second)
            records.push_back(make(entry));
    return records;
}

} // namespace

ResourceRecord providerRecord() {
    return containerRecord(RESOURCEDISPLAYTYPE_NETWORK, std::string(SMB_PROVIDER_NAME));
}

std::vector<ResourceRecord> workgroupRecords(const std::vector<SmbEntry>& entries) {
    return distinct(entries, SMBC_WORKGROUP,
                    [](const SmbEntry& e) { return containerRecord(RESOURCEDISPLAYTYPE_DOMAIN, e.name); });
}

std::vector<ResourceRecord> serverRecords(const std::vector<SmbEntry>& entries) {
    return distinct(entries, SMBC_SERVER, [](const SmbEntry& e) {
        ResourceRecord record = containerRecord(RESOURCEDISPLAYTYPE_SERVER, "\\\\" + e.name);
        record.comment = e.comment;
        return record;
    });
}

unsigned smbcShareType(std::uint32_t type) {
    // The high bits tell special (hidden), temporary and cluster shares: the kind is
    // in the low byte. A kind not known here is listed as nothing a user opens.
    switch (type & 0xFF) {
    case smb2::shareEntryType::kDisk: return SMBC_FILE_SHARE;
    case smb2::shareEntryType::kPrintQueue: return SMBC_PRINTER_SHARE;
    case smb2::shareEntryType::kIpc: return SMBC_IPC_SHARE;
    // shareResourceType turns this type into RESOURCETYPE_ANY, which keeps the share out of the
    // list.
    default: return SMBC_COMMS_SHARE;
    }
}

std::uint32_t shareResourceType(const SmbEntry& entry) {
    // The empty test has to come first, since back() on an empty string is undefined.
    if (entry.name.empty() || entry.name.back() == '$') return RESOURCETYPE_ANY;
    // A name that would reach past the share in a path is no share's (a hostile server).
    if (entry.name.find_first_of(std::string_view("\0/\\", 3)) != std::string::npos) return RESOURCETYPE_ANY;
    return entry.type == SMBC_FILE_SHARE      ? RESOURCETYPE_DISK
           : entry.type == SMBC_PRINTER_SHARE ? RESOURCETYPE_PRINT
                                              : RESOURCETYPE_ANY;
}

std::vector<ResourceRecord> shareRecords(std::string_view server, const std::vector<SmbEntry>& entries,
                                         std::uint32_t type) {
    std::vector<ResourceRecord> records;
    for (const SmbEntry& entry : entries) {
        const std::uint32_t shareType = shareResourceType(entry);
        // RESOURCETYPE_ANY has two meanings here: from shareResourceType it says "leave out", as
        // the requested `type` it says "no filter". This test therefore stands apart from the
        // next, or a request for all types would let the hidden shares in.
        if (shareType == RESOURCETYPE_ANY) continue;
        if (type != RESOURCETYPE_ANY && type != shareType) continue;
        ResourceRecord record;
        record.scope = RESOURCE_GLOBALNET;
        record.type = shareType;
        record.displayType = RESOURCEDISPLAYTYPE_SHARE;
        record.usage = RESOURCEUSAGE_CONNECTABLE;
        record.remoteName = "\\\\" + std::string(server) + "\\" + entry.name;
        record.comment = entry.comment;
        record.provider = std::string(SMB_PROVIDER_NAME);
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<ResourceRecord> withUsage(std::vector<ResourceRecord> records, std::uint32_t usage) {
    // Zero has to be handled apart: no record shares a bit with it, so the test below would erase
    // them all.
    if (usage == 0) return records;
    // One common bit is enough to keep a record.
    std::erase_if(records, [usage](const ResourceRecord& r) { return (r.usage & usage) == 0; });
    return records;
}

} // namespace platform
