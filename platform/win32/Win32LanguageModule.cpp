/*
 * Loads a library and reads strings from it as UTF-8. load returns null when the library cannot be
 * loaded; otherwise the returned object owns the module and frees it in its destructor, while the
 * strings it gave out are copies that outlive it.
 */
#include "platform/win32/Win32LanguageModule.h"

#include "platform/win32/WideText.h"

#include <windows.h>

#include <vector>

namespace platform::win32 {
namespace {

class Win32LoadedModule final : public LoadedModule {
public:
    explicit Win32LoadedModule(HMODULE module) : module_(module) {}
    ~Win32LoadedModule() override { FreeLibrary(module_); }
    // A copy would free the same module twice.
    Win32LoadedModule(const Win32LoadedModule&) = delete;
    Win32LoadedModule& operator=(const Win32LoadedModule&) = delete;

    std::string loadString(unsigned id, std::size_t maxCharacters) override {
        // LoadString cuts to the buffer, one unit less than its size, for the zero.
        std::vector<wchar_t> buffer(maxCharacters + 1, L'\0');
        const int units = LoadStringW(module_, id, buffer.data(), static_cast<int>(buffer.size()));
        // Zero stands for a missing string as well as an empty one; both give an empty result.
        if (units <= 0) return {};
        // The limit counts UTF-16 units, so the UTF-8 result may have more bytes than
        // maxCharacters.
        return toUtf8(cutUtf16(std::wstring_view(buffer.data(), static_cast<std::size_t>(units)), maxCharacters));
    }

private:
    HMODULE module_;
};

} // namespace

std::unique_ptr<LoadedModule> Win32LanguageModule::load(const std::string& fileName) {
    HMODULE module = LoadLibraryExW(toWide(fileName).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module) return nullptr;
    return std::make_unique<Win32LoadedModule>(module);
}

} // namespace platform::win32
