/*
 * Loads a language library as data, without running any of its code: the name is checked, the file
 * found and read whole, and its strings decoded into a table. The returned module owns that table,
 * so the file's bytes are dropped when loading ends. Each step that fails gives null.
 */
#include "platform/posix/lang/PeLanguageModule.h"

#include "platform/posix/lang/PeStringTable.h"
#include "platform/posix/lang/Utf16ToUtf8.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

class StringTableModule final : public LoadedModule {
public:
    explicit StringTableModule(StringTable table) : table_(std::move(table)) {}

    std::string loadString(unsigned id, std::size_t maxCharacters) override {
        const auto found = table_.find(id);
        // An unknown id gives an empty string, not an error.
        return found == table_.end() ? std::string() : utf16ToUtf8(found->second, maxCharacters);
    }

private:
    StringTable table_;
};

// A name that stays a name: no folder part, and not one of the folder entries.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::optional<fs::path> findModule(const std::string& fileName) {
    std::error_code error;
    std::vector<fs::path> candidates;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    // If the link cannot be read, the program's folder is left out and the current folder alone is
    // searched.
    if (!error) candidates.push_back(program.parent_path() / fileName);
    // A relative path, so it is resolved against the current folder.
    candidates.emplace_back(fileName);
    for (const fs::path& candidate : candidates)
        if (fs::is_regular_file(candidate, error)) return candidate;
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return bytes;
}

} // namespace

std::unique_ptr<LoadedModule> PeLanguageModule::load(const std::string& fileName) {
    // Checked before the name is joined to a folder, since a slash or \"..\" could lead out of it.
    if (!isPlainFileName(fileName)) return nullptr;
    const auto path = findModule(fileName);
    if (!path) return nullptr;
    const auto bytes = readFile(*path);
    if (!bytes) return nullptr;
    auto table = readPeStringTable(*bytes);
    if (!table) return nullptr;
    return std::make_unique<StringTableModule>(std::move(*table));
}

} // namespace platform
