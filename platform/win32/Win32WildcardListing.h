#pragma once
// Wildcard listings through FindFirstFileW / FindNextFileW / FindClose; the system
// applies the wildcard rules, on local folders and UNC paths alike.
#include "platform/WildcardListing.h"

namespace platform::win32 {

class Win32WildcardListing final : public WildcardListing {
public:
    std::unique_ptr<FileListing> findFirst(const std::string& pattern, FindData& first) override;
};

} // namespace platform::win32
