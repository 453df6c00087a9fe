#pragma once
// Wildcard listings of a folder, shaped like FindFirstFile / FindNextFile / FindClose.
// Patterns are paths in Windows form whose last part is the wildcard mask, such as
// \\PC1\DOCS\2004\*.txt. Names are UTF-8.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr std::uint32_t FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

struct FindData {
    std::string cFileName;
    std::uint32_t dwFileAttributes = 0;
    std::uint64_t nFileSize = 0;
    // FILETIME: 100-nanosecond ticks since 1601-01-01 UTC; 0 when unknown.
    std::uint64_t ftLastWriteTime = 0;
};

// One open listing; destroying it closes it (FindClose).
class FileListing {
public:
    virtual ~FileListing() = default;
    // FindNextFile: false when no entry is left or the listing broke off.
    virtual bool findNext(FindData& entry) = 0;
};

class WildcardListing {
public:
    virtual ~WildcardListing() = default;
    // FindFirstFile: the open listing with its first entry in `first`, or null when
    // the listing cannot be opened or nothing matches.
    virtual std::unique_ptr<FileListing> findFirst(const std::string& pattern, FindData& first) = 0;
};

} // namespace platform
