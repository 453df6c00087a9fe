#pragma once
// LoadLibrary / LoadString / FreeLibrary for a resource-only PE library on Linux: the
// file is read and its string table decoded at load; freeing drops the texts.
#include "platform/LanguageModule.h"

namespace platform {

class PeLanguageModule final : public LanguageModule {
public:
    // Looks for the plain file name in the program's own folder, then in the current
    // folder, and loads the first regular file found. Null when there is none, when
    // the name is not a plain file name, or when that file is not a sound PE library.
    std::unique_ptr<LoadedModule> load(const std::string& fileName) override;
};

} // namespace platform
