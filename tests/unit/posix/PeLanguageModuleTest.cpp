/*
 * Checks where PeLanguageModule looks for a language module, which files and names it refuses, and
 * how it hands out strings as UTF-8. The fixture makes a fresh folder the current one, and the
 * tests copy prepared modules into it under names of their choice. A name that also exists beside
 * the program tests the order of the search, while a name found only in the current folder reaches
 * the second place.
 */
#include "platform/posix/lang/PeLanguageModule.h"

#include "platform/posix/lang/PeStringTable.h"
#include "platform/posix/lang/Utf16ToUtf8.h"
#include "tests/unit/posix/ByteFiles.h"
#include "tests/unit/posix/TempFolder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Runs each test inside a fresh current folder, the loader's second place to look.
class PeLanguageModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(folder_.path());
    }
    // Runs before the members are destroyed, so the process has left folder_ by the time that
    // object goes.
    void TearDown() override { fs::current_path(previous_); }

    // copy_file fails if the target exists, so a test can place each name only once.
    void place(const char* module, const char* asName) { fs::copy_file(testModule(module), folder_.path() / asName); }

    platform::PeLanguageModule language_;
    TempFolder folder_;

private:
    fs::path previous_;
};

} // namespace

TEST_F(PeLanguageModuleTest, FindsTheModuleBesideTheProgram) {
    ASSERT_EQ(fs::path(VARNOLET_QVXENG_DLL).parent_path(), fs::read_symlink("/proc/self/exe").parent_path())
        << "the tests are expected to land beside the built module";
    const auto module = language_.load("qvxeng.DLL");
    ASSERT_NE(module, nullptr);
    // The expected texts come from reading the same file directly, so the test holds whatever the
    // module's wording is.
    const auto table = platform::readPeStringTable(readBytes(VARNOLET_QVXENG_DLL));
    ASSERT_TRUE(table.has_value());
    for (unsigned id = 1; id <= 14; ++id) EXPECT_EQ(module->loadString(id, 40), platform::utf16ToUtf8(table->at(id), 40)) << id;
}

TEST_F(PeLanguageModuleTest, TheProgramFolderComesBeforeTheCurrentFolder) {
    // This copy lacks string 13, so a text for 13 below can only come from the module beside the
    // program.
    place("without13.DLL", "qvxeng.DLL");
    const auto module = language_.load("qvxeng.DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(module->loadString(13, 40), "");
}

TEST_F(PeLanguageModuleTest, FallsBackToTheCurrentFolder) {
    place("full.DLL", "varnolet-test-full.DLL");
    const auto module = language_.load("varnolet-test-full.DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->loadString(1, 40), "Просканировать");
    EXPECT_EQ(module->loadString(6, 40), "Искать в подкаталогах");
}

TEST_F(PeLanguageModuleTest, AStringTheModuleLacksIsEmpty) {
    place("without13.DLL", "varnolet-test-without13.DLL");
    const auto module = language_.load("varnolet-test-without13.DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->loadString(13, 40), "");
    EXPECT_EQ(module->loadString(12, 40), "Scanner");
    // Numbers 0 to 15 share one block, so for 15, as for 13, the block is there and only the
    // string is missing.
    EXPECT_EQ(module->loadString(15, 40), "");
}

TEST_F(PeLanguageModuleTest, CutsLongTextsToWholeCharacters) {
    place("long.DLL", "varnolet-test-long.DLL");
    const auto module = language_.load("varnolet-test-long.DLL");
    ASSERT_NE(module, nullptr);
    // 26 capitals and the 14 letters a to n make 40.
    EXPECT_EQ(module->loadString(1, 40), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
    // 32 capitals and 8 small letters: 40 characters but 80 bytes of UTF-8, so the limit does not
    // count bytes.
    EXPECT_EQ(module->loadString(2, 40), "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежз");
    // 39 letters and one emoji: 40 characters but 41 UTF-16 units, so the limit does not count
    // units either, and the surrogate pair stays whole.
    EXPECT_EQ(module->loadString(3, 40), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklm😀");
    EXPECT_EQ(module->loadString(4, 40), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
    // A limit of 0 means no text, not an unlimited one.
    EXPECT_EQ(module->loadString(1, 0), "");
    EXPECT_EQ(module->loadString(33, 40), "thirty-three");
}

TEST_F(PeLanguageModuleTest, NoModuleWhenTheFileIsMissing) {
    EXPECT_EQ(language_.load("varnolet-no-such-module.DLL"), nullptr);
}

TEST_F(PeLanguageModuleTest, NoModuleForAFileThatIsNotASoundLibrary) {
    writeBytes(folder_.path() / "varnolet-test-text.DLL", {'n', 'o', 't', ' ', 'a', ' ', 'l', 'i', 'b'});
    auto cut = readBytes(testModule("full.DLL"));
    // The first half still starts with the right signatures, so a look at the beginning alone
    // would not refuse it.
    cut.resize(cut.size() / 2);
    writeBytes(folder_.path() / "varnolet-test-cut.DLL", cut);
    writeBytes(folder_.path() / "varnolet-test-empty.DLL", {});
    fs::create_directory(folder_.path() / "varnolet-test-folder.DLL");
    for (const char* name : {"varnolet-test-text.DLL", "varnolet-test-cut.DLL", "varnolet-test-empty.DLL", "varnolet-test-folder.DLL"})
        EXPECT_EQ(language_.load(name), nullptr) << name;
}

TEST_F(PeLanguageModuleTest, TakesOnlyAPlainFileName) {
    place("full.DLL", "varnolet-test-full.DLL");
    fs::create_directory(folder_.path() / "sub");
    // With real files at these paths, a null result must come from the form of the name and not
    // from a missing file.
    place("full.DLL", "sub/varnolet-test-full.DLL");
    for (const std::string& name : {std::string(VARNOLET_QVXENG_DLL), std::string("./varnolet-test-full.DLL"),
                                   std::string("sub/varnolet-test-full.DLL"), std::string("../qvxeng.DLL"), std::string(""),
                                   std::string("."), std::string("..")})
        EXPECT_EQ(language_.load(name), nullptr) << name;
}
