#pragma once
// A shared library opened at run time, so that the program starts (with less) where it
// is missing, and the table of functions looked up in it. A library and its table are
// kept together for as long as anything made with them may live.
#include <dlfcn.h>

#include <memory>
#include <optional>
#include <utility>

namespace platform {

class SharedLibrary {
public:
    // Nothing when the library cannot be opened.
    static std::optional<SharedLibrary> open(const char* file) {
        void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return std::nullopt;
        return SharedLibrary(handle);
    }

    // Sets `out` to the library's function `name`; false when it has none.
    template <typename Function> bool resolve(const char* name, Function& out) const {
        out = reinterpret_cast<Function>(dlsym(handle_.get(), name));
        return out != nullptr;
    }

private:
    struct Close {
        void operator()(void* handle) const { dlclose(handle); }
    };
    explicit SharedLibrary(void* handle) : handle_(handle) {}

    std::unique_ptr<void, Close> handle_;
};

template <typename Functions> struct LoadedLibrary {
    SharedLibrary library;
    Functions functions{};
};

// Opens `file` and fills its table with `resolveAll(library, functions)`; nothing when
// the library is missing or lacks a function.
template <typename Functions, typename ResolveAll>
std::optional<LoadedLibrary<Functions>> loadLibrary(const char* file, ResolveAll resolveAll) {
    std::optional<SharedLibrary> library = SharedLibrary::open(file);
    if (!library) return std::nullopt;
    Functions functions{};
    if (!resolveAll(*library, functions)) return std::nullopt;
    return LoadedLibrary<Functions>{std::move(*library), functions};
}

} // namespace platform
