#pragma once
// The language module: a library with a string table, shaped like
// LoadLibrary / LoadString / FreeLibrary.
#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// A loaded module; destroying it frees it (FreeLibrary).
class LoadedModule {
public:
    virtual ~LoadedModule() = default;
    // LoadString: the string with that number, cut to its first `maxCharacters`
    // characters (never splitting one), as UTF-8; empty when the module has none.
    virtual std::string loadString(unsigned id, std::size_t maxCharacters) = 0;
};

class LanguageModule {
public:
    virtual ~LanguageModule() = default;
    // LoadLibrary: null when the file cannot be found or loaded.
    virtual std::unique_ptr<LoadedModule> load(const std::string& fileName) = 0;
};

} // namespace platform
