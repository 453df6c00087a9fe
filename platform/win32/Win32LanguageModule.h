#pragma once
// The language module through LoadLibraryEx / LoadStringW / FreeLibrary.
#include "platform/LanguageModule.h"

namespace platform::win32 {

class Win32LanguageModule final : public LanguageModule {
public:
    // Searched for in the program's own folder and the system folders only: never in
    // the current folder or on PATH, where anyone could have put a library of that name.
    std::unique_ptr<LoadedModule> load(const std::string& fileName) override;
};

} // namespace platform::win32
