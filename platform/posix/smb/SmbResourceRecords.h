#pragma once
// The WNet records of the SMB network: the provider, its workgroups, their servers
// and the servers' shares, made from what libsmbclient lists.
#include "platform/ResourceBuffer.h"
#include "platform/posix/smb/SmbEntry.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// The name under which the SMB network appears at the root and as every record's provider.
inline constexpr std::string_view SMB_PROVIDER_NAME = "Windows Network (SMB)";

ResourceRecord providerRecord();

// Each workgroup once (names compare without regard to case), in the order listed.
std::vector<ResourceRecord> workgroupRecords(const std::vector<SmbEntry>& entries);

// Each server once, as \\NAME with its comment, in the order listed.
std::vector<ResourceRecord> serverRecords(const std::vector<SmbEntry>& entries);

// The SMBC_* type of a share whose server lists it with the share type `type`
// (STYPE_DISKTREE, _PRINTQ, _DEVICE or _IPC in its low byte, flags above).
unsigned smbcShareType(std::uint32_t type);

// RESOURCETYPE_DISK or _PRINT for a share that is listed, RESOURCETYPE_ANY for one
// that is left out.
std::uint32_t shareResourceType(const SmbEntry& entry);

// The shares of the server addressed as `server` (a name or an address) that are of
// `type` (RESOURCETYPE_ANY, _DISK or _PRINT), as \\server\SHARE. Like Windows, the IPC
// share, communication devices and hidden shares (names ending in `$`) are left out, and
// so are names no share has: empty, or with a slash, backslash or NUL in them.
std::vector<ResourceRecord> shareRecords(std::string_view server, const std::vector<SmbEntry>& entries,
                                         std::uint32_t type);

// The records whose usage is among `usage` (0 keeps all).
std::vector<ResourceRecord> withUsage(std::vector<ResourceRecord> records, std::uint32_t usage);

} // namespace platform
