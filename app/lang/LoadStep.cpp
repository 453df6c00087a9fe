// The load step: the fourteen texts from the language module onto the window.
#include "app/TForm1.h"

#include <exception>

void TForm1::FormCreate(ui::Control&) {
    std::unique_ptr<platform::LoadedModule> module = Services.language->load("qvxeng.DLL");
    if (!module) {
        // Without the module the window keeps its design captions and the program goes on.
        Application.showMessage("Bad Dll Load");
        return;
    }
    try {
        for (int number = 1; number <= kLangTextCount; ++number)
            LangText.set(number, module->loadString(static_cast<unsigned>(number), kLangTextMaxChars));
        // Captions change only after all the texts are read, so a failed read leaves them alone. A
        // text the module lacks comes back empty and blanks its caption.
        setCaption(LangText[12]);
        GroupBox1.setCaption(LangText[13]);
        Button1.setCaption(LangText[1]);
        Button2.setCaption(LangText[14]);
        ChDisk.setCaption(LangText[3]);
        ChPrinter.setCaption(LangText[4]);
        ChFile.setCaption(LangText[5]);
        ChSub.setCaption(LangText[6]);
        module.reset();
    } catch (const std::exception&) {
        // Unlike a failed load, an error past that point ends the process.
        Application.showMessage("Bad Dll Load");
        Services.process->exitProcess(0);
    }
}
