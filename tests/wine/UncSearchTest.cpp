// The file search of the main window (headless) over a real UNC path through the
// Win32 listing: \\LABSRV\DOCS is a folder tree that the test's fixture shows to Wine
// as that share (tests/wine/unc-share).
#include "platform/win32/Win32WildcardListing.h"
#include "tests/unit/core/FormFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Drives the form's file search against a real share and checks both which entries it lists and in
// what order. The fixture puts the Win32 listing into the harness's services; search() then sets
// the form's controls, runs SearchTree and returns the result list. Tests compare sorted copies
// where sibling order is not fixed, and expectDepthFirst() checks the unsorted list for the order
// that does matter.
struct UncSearch : ::testing::Test {
    const std::string share = "\\\\LABSRV\\DOCS";

    // The harness member is already built when this body runs, although it is declared further
    // down, so its file service can be replaced here before a test searches.
    UncSearch() { harness.fakes.services.files = std::make_unique<platform::win32::Win32WildcardListing>(); }

    std::vector<std::string> search(const std::string& mask, bool subfolders, const std::string& start) {
        // A test may search more than once; without this, the earlier results would be returned
        // again with the new ones.
        harness.form.ResList.clear();
        harness.form.Edit1.setText(mask);
        harness.form.ChSub.setChecked(subfolders);
        harness.form.SearchTree(start);
        return harness.results();
    }

    FormHarness harness{false};
};

std::vector<std::string> sorted(std::vector<std::string> entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Cuts at the last backslash: \\LABSRV\DOCS\2004\report.txt gives \\LABSRV\DOCS\2004. An entry
// that is itself a folder counts under its parent.
std::string folderOf(const std::string& entry) { return entry.substr(0, entry.rfind('\\')); }

// The search goes depth first: each folder's matches come in one run, and before the
// matches of any folder below it.
void expectDepthFirst(const std::vector<std::string>& entries) {
    // Neighbouring entries of one folder collapse into one run, so a folder that turns up twice
    // here was interrupted by another.
    std::vector<std::string> runs;
    for (const std::string& entry : entries)
        if (runs.empty() || runs.back() != folderOf(entry)) runs.push_back(folderOf(entry));
    std::map<std::string, std::size_t> firstRun;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_FALSE(firstRun.count(runs[i])) << runs[i] << " comes in two runs";
        firstRun.emplace(runs[i], i);
    }
    for (const auto& [folder, at] : firstRun) {
        for (const auto& [above, aboveAt] : firstRun) {
            // The added backslash keeps a sibling such as 2004b from passing as a folder below
            // 2004. Folders without matches of their own have no run and are not compared.
            if (folder.size() > above.size() && folder.rfind(above + "\\", 0) == 0) {
                EXPECT_LT(aboveAt, at) << above << " after " << folder;
            }
        }
    }
}

TEST_F(UncSearch, FindsTheMatchesOfTheShareAndItsSubfolders) {
    const std::vector<std::string> found = search("*.txt", true, share);
    // old.txt is a folder whose name fits the mask, so it is listed itself and also searched for
    // inner.txt. The upper-case .TXT shows that the match ignores case.
    EXPECT_EQ(sorted(found), sorted({
                                 share + "\\report.txt",
                                 share + "\\Отчёт.TXT",
                                 share + "\\.hidden.txt",
                                 share + "\\old.txt",
                                 share + "\\old.txt\\inner.txt",
                                 share + "\\2004\\report.txt",
                                 share + "\\2004\\deep\\deeper\\last.txt",
                                 share + "\\space dir\\a b.txt",
                             }));
    expectDepthFirst(found);
}

TEST_F(UncSearch, WithoutSubfoldersOnlyTheTopFolderIsSearched) {
    EXPECT_EQ(sorted(search("*.txt", false, share)), sorted({
                                                  share + "\\report.txt",
                                                  share + "\\Отчёт.TXT",
                                                  share + "\\.hidden.txt",
                                                  share + "\\old.txt",
                                              }));
    // A start path that already ends in a backslash must not give a doubled one in the results.
    EXPECT_EQ(search("report.*", false, share + "\\"), std::vector<std::string>{share + "\\report.txt"});
}

TEST_F(UncSearch, StarDotStarListsEveryEntryWithTheDotEntries) {
    // As usual on Windows, *.* also matches names without a dot, hence deep; its contents stay out
    // because subfolders are off.
    EXPECT_EQ(sorted(search("*.*", false, share + "\\2004")), sorted({
                                                                   share + "\\2004\\.",
                                                                   share + "\\2004\\..",
                                                                   share + "\\2004\\report.txt",
                                                                   share + "\\2004\\deep",
                                                               }));
}

// Failed listings show up as an empty result list, whether the share or the whole server is
// unknown.
TEST_F(UncSearch, NothingComesFromAnEmptyMaskOrAnUnknownShare) {
    EXPECT_TRUE(search("", true, share).empty());
    EXPECT_TRUE(search("*.*", true, "\\\\LABSRV\\NOSUCH").empty());
    EXPECT_TRUE(search("*.*", true, "\\\\NOSUCHSRV\\DOCS").empty());
}

} // namespace
