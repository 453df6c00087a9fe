/*
 * Checks the file search of the main window against a small in-memory share. The fixture builds
 * the tree and calls the search directly, without a scan around it. A folder is listed once with
 * the mask to find results and, when subfolders are wanted, once more with *.* to find where to go
 * next; the tests compare the results, the patterns asked for and the number of event pumps. Later
 * tests cover failing listings, changes made during a search, and very deep trees.
 */
#include "tests/unit/core/FormFixture.h"

#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

// \\PC1\DOCS with a small tree; entries come in the order listed here.
struct SearchHarness : FormHarness {
    SearchHarness() {
        auto& f = fakes.folders;
        f.addFile(top, "report.txt");
        f.addFile(top, "a.doc");
        f.addFolder(top, "2004");
        f.addFile(top, "notes.txt.bak");
        // Hidden and system files are found like others, and the capital extension shows that the
        // mask ignores case.
        f.addFile(top, "Hidden.TXT", platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_SYSTEM);
        // This folder matches *.txt itself, so it is listed as a result and also walked for what
        // it holds.
        f.addFolder(top, "sub.txt");
        f.addFile(top + "\\2004", "report.txt");
        f.addFolder(top + "\\2004", "deep");
        f.addFile(top + "\\2004\\deep", "z.txt");
        f.addFile(top + "\\sub.txt", "inner.txt", platform::FILE_ATTRIBUTE_READONLY);
        app.userSetChecked(form.ChFile, true);
    }
    Entries search(const std::string& mask, bool subfolders, const std::string& path = "\\\\PC1\\DOCS") {
        // Mask and checkbox are set on the controls because the search reads them there and takes
        // only the path as an argument.
        form.Edit1.setText(mask);
        form.ChSub.setChecked(subfolders);
        form.SearchTree(path);
        return results();
    }
    // Initialised before the constructor body runs, which already builds the tree from it. The
    // default path of search() repeats the same text and must change with it.
    const std::string top = "\\\\PC1\\DOCS";
};

TEST(FileSearch, ListsMatchesOfAFolderBeforeItsSubfoldersDepthFirst) {
    SearchHarness h;
    EXPECT_EQ(h.search("*.txt", true),
              (Entries{"\\\\PC1\\DOCS\\report.txt", "\\\\PC1\\DOCS\\Hidden.TXT", "\\\\PC1\\DOCS\\sub.txt",
                       "\\\\PC1\\DOCS\\2004\\report.txt", "\\\\PC1\\DOCS\\2004\\deep\\z.txt",
                       "\\\\PC1\\DOCS\\sub.txt\\inner.txt"}));
}

TEST(FileSearch, WithoutSubfoldersSearchesTheTopOnlyAndNeverPumps) {
    SearchHarness h;
    EXPECT_EQ(h.search("*.txt", false),
              (Entries{"\\\\PC1\\DOCS\\report.txt", "\\\\PC1\\DOCS\\Hidden.TXT", "\\\\PC1\\DOCS\\sub.txt"}));
    // No *.* listing is opened, as there are no subfolders to look for.
    EXPECT_EQ(h.fakes.folders.patterns, (Entries{"\\\\PC1\\DOCS\\*.txt"}));
    EXPECT_EQ(h.app.pumps(), 0);
}

TEST(FileSearch, StarDotStarListsTheDotEntriesToo) {
    SearchHarness h;
    const Entries top = h.search("*.*", false);
    ASSERT_GE(top.size(), 2u);
    EXPECT_EQ(top[0], "\\\\PC1\\DOCS\\.");
    EXPECT_EQ(top[1], "\\\\PC1\\DOCS\\..");
    // The two dot entries and all six others. 2004 is among them although it has no dot, so *.*
    // takes every name.
    EXPECT_EQ(top.size(), 8u);
}

TEST(FileSearch, ASharePathEndingInABackslashGetsNoSecondOne) {
    SearchHarness h;
    EXPECT_EQ(h.search("a.doc", false, "\\\\PC1\\DOCS\\"), (Entries{"\\\\PC1\\DOCS\\a.doc"}));
}

TEST(FileSearch, AnEmptyMaskListsNothingButTheTreeIsStillWalked) {
    SearchHarness h;
    EXPECT_TRUE(h.search("", true).empty());
    // Each folder gives two patterns, the mask first. With an empty mask the first is just the
    // folder with its backslash, which finds nothing.
    EXPECT_EQ(h.fakes.folders.patterns,
              (Entries{"\\\\PC1\\DOCS\\", "\\\\PC1\\DOCS\\*.*", "\\\\PC1\\DOCS\\2004\\", "\\\\PC1\\DOCS\\2004\\*.*",
                       "\\\\PC1\\DOCS\\2004\\deep\\", "\\\\PC1\\DOCS\\2004\\deep\\*.*", "\\\\PC1\\DOCS\\sub.txt\\",
                       "\\\\PC1\\DOCS\\sub.txt\\*.*"}));
}

TEST(FileSearch, TheTwoListingsOfAFolderFailIndependently) {
    SearchHarness h;
    // The mask listing of 2004 fails, so its report.txt is missing, yet the walk still reaches
    // deep\z.txt. For sub.txt the walk fails, and inner.txt is still found by the mask.
    h.fakes.folders.folder("\\\\PC1\\DOCS\\2004").failMask = true;
    h.fakes.folders.folder("\\\\PC1\\DOCS\\sub.txt").failWalk = true;
    EXPECT_EQ(h.search("*.txt", true),
              (Entries{"\\\\PC1\\DOCS\\report.txt", "\\\\PC1\\DOCS\\Hidden.TXT", "\\\\PC1\\DOCS\\sub.txt",
                       "\\\\PC1\\DOCS\\2004\\deep\\z.txt", "\\\\PC1\\DOCS\\sub.txt\\inner.txt"}));
}

TEST(FileSearch, AListingThatBreaksOffKeepsWhatItDelivered) {
    SearchHarness h;
    // Both listings of the folder stop after four entries. 2004 would be the fifth, so the walk
    // never learns of a subfolder.
    h.fakes.folders.folder("\\\\PC1\\DOCS").breakAfter = 4; // ".", "..", report.txt, a.doc
    EXPECT_EQ(h.search("*.*", true), (Entries{"\\\\PC1\\DOCS\\.", "\\\\PC1\\DOCS\\..", "\\\\PC1\\DOCS\\report.txt",
                                              "\\\\PC1\\DOCS\\a.doc"}));
}

TEST(FileSearch, AnUnreachableShareAddsNothing) {
    SearchHarness h;
    EXPECT_TRUE(h.search("*.*", true, "\\\\PC9\\GONE").empty());
}

TEST(FileSearch, PumpsAfterEveryWalkedEntryAndReadsMaskAndSubfoldersPerFolder) {
    SearchHarness h;
    // Top walk: report.txt, a.doc, 2004, notes.txt.bak, Hidden.TXT, sub.txt; the pump
    // after 2004's subtree is the third of the top, after 2004's own entries.
    h.app.at(1, [&] { h.form.Edit1.setText("*.doc"); });
    EXPECT_EQ(h.search("*.txt", true),
              (Entries{"\\\\PC1\\DOCS\\report.txt", "\\\\PC1\\DOCS\\Hidden.TXT", "\\\\PC1\\DOCS\\sub.txt"}));
    // One pump for each entry walked: six at the top, two in 2004, one in deep and one in sub.txt.
    // The dot entries are not counted.
    EXPECT_EQ(h.app.pumps(), 6 + 2 + 1 + 1);
}

TEST(FileSearch, SurvivesAThousandLevelTreeWithOneListingOpenPerLevel) {
    SearchHarness h;
    std::string path = h.top;
    for (int level = 0; level < 1000; ++level) {
        h.fakes.folders.addFile(path, "f.txt");
        h.fakes.folders.addFolder(path, "d");
        path += "\\d";
    }
    const Entries found = h.search("f.txt", true);
    ASSERT_EQ(found.size(), 1000u);
    EXPECT_EQ(found.back().size(), h.top.size() + std::size_t{999} * 2 + 6);
    // A folder's walk stays open while its subfolders are searched, so the number of open listings
    // grows with the depth, but by no more than one for each level.
    EXPECT_LE(h.fakes.folders.mostOpenListings, 1000 + 2);
}

TEST(FileSearch, TreesBeyondTheLongestPathEndAtThatDepth) {
    SearchHarness h;
    const std::string name(200, 'n');
    std::string path = h.top;
    // Each level adds 201 characters, so the loop runs 165 times and the tree goes well past the
    // limit of 32,767 checked below.
    while (path.size() < 33000) {
        h.fakes.folders.addFile(path, "f.txt");
        h.fakes.folders.addFolder(path, name);
        path += "\\" + name;
    }
    for (const std::string& entry : h.search("f.txt", true)) EXPECT_LE(entry.size(), 32767u);
    // The patterns are held to the same limit as the results, so no listing is even asked for with
    // a longer path.
    for (const std::string& pattern : h.fakes.folders.patterns) EXPECT_LE(pattern.size(), 32767u);
}

} // namespace
