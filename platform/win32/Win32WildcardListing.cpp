/*
 * Lists the files matching a wildcard by wrapping a Win32 find handle. findFirst opens the handle
 * and delivers the first match itself; the listing it returns yields the rest through findNext
 * until the system gives no more. Names are turned from UTF-16 to UTF-8 on the way out, and the
 * listing closes the handle when it is destroyed.
 */
#include "platform/win32/Win32WildcardListing.h"

#include "platform/win32/WideText.h"

// Windows headers last: their macros (FILE_ATTRIBUTE_DIRECTORY, ...) would clash with
// the same names in our own headers.
#include <windows.h>

namespace platform::win32 {
namespace {

FindData toFindData(const WIN32_FIND_DATAW& data) {
    // Widens the high half before shifting, so its bits are kept: high 1 and low 5 give
    // 4294967301.
    const auto wide = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
    return FindData{toUtf8(data.cFileName), data.dwFileAttributes, wide(data.nFileSizeHigh, data.nFileSizeLow),
                    wide(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)};
}

class Win32FileListing final : public FileListing {
public:
    explicit Win32FileListing(HANDLE handle) : handle_(handle) {}
    ~Win32FileListing() override { FindClose(handle_); }
    Win32FileListing(const Win32FileListing&) = delete;
    Win32FileListing& operator=(const Win32FileListing&) = delete;

    bool findNext(FindData& entry) override {
        WIN32_FIND_DATAW data;
        if (!FindNextFileW(handle_, &data)) return false;
        entry = toFindData(data);
        return true;
    }

private:
    HANDLE handle_;
};

} // namespace

std::unique_ptr<FileListing> Win32WildcardListing::findFirst(const std::string& pattern, FindData& first) {
    WIN32_FIND_DATAW data;
    HANDLE handle = FindFirstFileW(toWide(pattern).c_str(), &data);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    // The listing owns the handle before the conversion below runs, so the handle is closed even
    // if that throws.
    auto listing = std::make_unique<Win32FileListing>(handle);
    first = toFindData(data);
    return listing;
}

} // namespace platform::win32
