/*
 * Runs FormCreate against a language module held in memory and checks the window texts that
 * result. Fourteen strings go into LangText, and some of them also become captions. Cases that
 * need a changed module build the harness without loading, alter the strings and then call
 * FormCreate, since the texts are read there.
 */
#include "tests/unit/core/FormFixture.h"

#include <string>

namespace {

std::vector<std::string> captions(const TForm1& f) {
    return {f.caption(),         f.GroupBox1.caption(), f.Button1.caption(), f.Button2.caption(),
            f.ChDisk.caption(),  f.ChPrinter.caption(), f.ChFile.caption(),  f.ChSub.caption()};
}

TEST(LoadStep, AFullModulePutsItsTextsOnTheWindowAndIsReleased) {
    FormHarness h;
    EXPECT_EQ(captions(h.form),
              (std::vector<std::string>{"Varnolet - network resource scanner", "Search criteria", "Scan", "Exit",
                                        "Disks", "Printers", "Files:", "Search subfolders"}));
    // Text numbers start at 1, so slot 0 is left out.
    for (int n = 1; n <= 14; ++n) EXPECT_EQ(h.form.LangText[n], fakes::englishTexts().at(unsigned(n)));
    EXPECT_EQ(h.fakes.language.fileNames, (std::vector<std::string>{"qvxeng.DLL"}));
    EXPECT_EQ(h.fakes.language.loaded, 1);
    // One load matched by one free shows the module is not held after the texts are copied.
    EXPECT_EQ(h.fakes.language.freed, 1);
    EXPECT_TRUE(h.app.boxes().empty());
}

TEST(LoadStep, AMissingStringLeavesItsTextAndCaptionEmptyWithoutAMessage) {
    FormHarness h(false);
    h.fakes.language.strings->erase(13);
    h.form.FormCreate(h.form);
    EXPECT_EQ(h.form.GroupBox1.caption(), "");
    EXPECT_EQ(h.form.LangText[13], "");
    EXPECT_EQ(h.form.Button1.caption(), "Scan");
    EXPECT_TRUE(h.app.boxes().empty());
}

TEST(LoadStep, ALongStringIsCutToFortyCharactersAndTheScanComparesWithTheCut) {
    FormHarness h(false);
    // Forty counts characters, not bytes: most of these are Cyrillic letters, which take two bytes
    // each in UTF-8.
    const std::string forty = "Просканировать сеть и найти все ресурсы!";
    (*h.fakes.language.strings)[1] = forty + "12345";
    h.form.FormCreate(h.form);
    EXPECT_EQ(h.form.Button1.caption(), forty);
    EXPECT_EQ(h.form.LangText[1], forty);
    // The idle caption is text 1 as cut, so a click after a run finds the button idle.
    h.app.userSetChecked(h.form.ChDisk, true);
    h.app.userClick(h.form.Button1);
    EXPECT_EQ(h.form.Button1.caption(), forty);
    EXPECT_EQ(h.form.Label1.caption(), "Scan finished");
}

TEST(LoadStep, NoModuleSaysSoFirstAndKeepsTheBuiltInCaptions) {
    FormHarness h(false);
    // With no string table the load itself fails, unlike the erased entry above, and FormCreate
    // still returns.
    h.fakes.language.strings.reset();
    h.form.FormCreate(h.form);
    ASSERT_EQ(h.app.boxes().size(), 1u);
    EXPECT_EQ(h.app.boxes()[0].kind, ui::HeadlessApplication::Box::Kind::Plain);
    EXPECT_EQ(h.app.boxes()[0].title, "Varnolet");
    EXPECT_EQ(h.app.boxes()[0].text, "Bad Dll Load");
    EXPECT_FALSE(h.app.shown());
    EXPECT_EQ(captions(h.form),
              (std::vector<std::string>{"Skarrow - Сканер ресурсов сети", "Условия поиска", "Просканировать", "Выход",
                                        "Диски", "Принтеры", "Файлы:", "Искать в подкаталогах"}));
    for (int n = 1; n <= 14; ++n) EXPECT_EQ(h.form.LangText[n], "");
}

TEST(LoadStep, AFailureWhileReadingTheTextsSaysSoAndEndsTheProcess) {
    FormHarness h(false);
    h.fakes.language.throwOn = 5;
    try {
        h.form.FormCreate(h.form);
        // Reached only if FormCreate returns; the fake process reports an exit by throwing.
        FAIL() << "the process did not end";
    } catch (const fakes::ProcessExited& e) {
        EXPECT_EQ(e.code, 0);
    }
    ASSERT_EQ(h.app.boxes().size(), 1u);
    EXPECT_EQ(h.app.boxes()[0].text, "Bad Dll Load");
    EXPECT_FALSE(h.app.shown());
}

TEST(LoadStep, ATextIsReadUpToItsFirstZero) {
    FormHarness h(false);
    (*h.fakes.language.strings)[14] = std::string("Ex\0it", 5);
    // The explicit length 5 keeps the zero and the two letters after it in the stored text;
    // without it the string would already end at Ex.
    h.form.FormCreate(h.form);
    EXPECT_EQ(h.form.Button2.caption(), "Ex");
}

} // namespace
