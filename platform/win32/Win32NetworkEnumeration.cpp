#include "platform/win32/Win32NetworkEnumeration.h"

#include "platform/win32/WideResourceReader.h"
#include "platform/win32/WideText.h"

#include <optional>
#include <string>

// Windows headers last: their macros (NO_ERROR, RESOURCETYPE_ANY, ...) would clash with
// the same names in our own headers.
#include <windows.h>
#include <winnetwk.h>

namespace platform::win32 {
namespace {

class WNetEnumeration final : public ResourceEnumeration {
public:
    explicit WNetEnumeration(HANDLE handle)
        : handle_(handle), reader_([handle](std::uint32_t& count, void* buffer, std::uint32_t& size) {
              DWORD n = count;
              DWORD bytes = size;
              const DWORD result = WNetEnumResourceW(handle, &n, buffer, &bytes);
              count = n;
              size = bytes;
              return static_cast<std::uint32_t>(result);
          }) {}
    ~WNetEnumeration() override { WNetCloseEnum(handle_); }
    WNetEnumeration(const WNetEnumeration&) = delete;
    WNetEnumeration& operator=(const WNetEnumeration&) = delete;

    std::uint32_t enumResource(std::uint32_t& count, void* buffer, std::uint32_t& bufferSize) override {
        return reader_.enumResource(count, buffer, bufferSize);
    }

private:
    HANDLE handle_;
    WideResourceReader reader_;
};

std::optional<std::wstring> wide(const char* text) {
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
    WideContainer(const WideContainer&) = delete;
    WideContainer& operator=(const WideContainer&) = delete;

    std::optional<std::wstring> localName, remoteName, comment, provider;
    NETRESOURCEW resource{};
};

bool isRoot(const NetResource* container) {
    return !container || (container->dwScope == 0 && container->dwType == 0 && container->dwDisplayType == 0 &&
                          container->dwUsage == 0 && !container->lpLocalName && !container->lpRemoteName &&
                          !container->lpComment && !container->lpProvider);
}

} // namespace

std::uint32_t Win32NetworkEnumeration::openEnum(std::uint32_t scope, std::uint32_t type, std::uint32_t usage,
                                                const NetResource* container,
                                                std::unique_ptr<ResourceEnumeration>& enumeration) {
    enumeration.reset();
    std::optional<WideContainer> wideContainer;
    if (!isRoot(container)) wideContainer.emplace(*container);
    HANDLE handle = nullptr;
    const DWORD result =
        WNetOpenEnumW(scope, type, usage, wideContainer ? &wideContainer->resource : nullptr, &handle);
    if (result == NO_ERROR) enumeration = std::make_unique<WNetEnumeration>(handle);
    return result;
}

} // namespace platform::win32
