#pragma once
// Shared folders in memory, listed with the same wildcard rules as the real adapters.
// Paths are UNC paths without a trailing backslash: \\PC1\DOCS\2004.
#include "platform/WildcardListing.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fakes {

class MemoryFolders : public platform::WildcardListing {
public:
    struct Folder {
        std::vector<platform::FindData> entries; // in delivery order, "." and ".." included
        bool failMask = false;                   // listings other than "*.*" cannot be opened
        bool failWalk = false;                   // the "*.*" listing cannot be opened
        int breakAfter = -1;                     // listings break off after this many entries
    };

    // Creates the folder (and its parents' entries): a share's top folder gets "." and
    // ".." too, as SMB servers report them.
    Folder& folder(const std::string& path);
    void addFile(const std::string& folderPath, const std::string& name,
                 std::uint32_t attributes = platform::FILE_ATTRIBUTE_ARCHIVE);
    // Adds a subfolder entry to its parent and creates it.
    Folder& addFolder(const std::string& parentPath, const std::string& name);

    std::unique_ptr<platform::FileListing> findFirst(const std::string& pattern,
                                                     platform::FindData& first) override;

    std::vector<std::string> patterns; // every pattern asked for, in order
    int openListings = 0;              // listings open right now
    int mostOpenListings = 0;

private:
    std::map<std::string, Folder> folders_;
};

} // namespace fakes
