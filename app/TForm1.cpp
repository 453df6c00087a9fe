/*
 * Builds the main window and answers its clicks. The constructor lays the controls out from one
 * table and then binds their events to the handler methods. The tick-box handlers keep the file
 * search apart from the disk and printer listing, and show the mask field and subfolder box that
 * go with it. The remaining handlers ask before ending the process and open the chosen result
 * through the shell service, reporting a failure at once or later through the event queue.
 */
#include "app/TForm1.h"

#include <exception>

TForm1* Form1 = nullptr;

// Members are built in the order the header declares them, so the Services reference is not yet
// bound when IdIcmpClient1 is made; that is why it takes the parameter. services.icmp must already
// be set, as it is dereferenced here.
TForm1::TForm1(ui::Application& application, platform::PlatformServices& services)
    : ui::Form("Form1"),
      Button1("Button1", this),
      Label1("Label1", this),
      IdIcmpClient1(*services.icmp),
      ResList("ResList", this),
      GroupBox1("GroupBox1", this),
      ChDisk("ChDisk", &GroupBox1),
      ChPrinter("ChPrinter", &GroupBox1),
      ChFile("ChFile", &GroupBox1),
      Edit1("Edit1", &GroupBox1),
      Button2("Button2", this),
      ChSub("ChSub", &GroupBox1),
      Label2("Label2", this),
      Application(application),
      Services(services) {
    applyDesign();
    // Bound last, so nothing applyDesign sets can run these handlers.
    bindHandlers();
}

void TForm1::applyDesign() {
    setBounds({266, 140, 533, 475});
    setClientSize(525, 448);
    setMaximizable(false);
    setFont({"MS Sans Serif", 8});
    setCaption("Skarrow - Сканер ресурсов сети");

    struct Design {
        ui::Control& control;
        ui::Rect bounds;
        int tabOrder;
        const char* caption;
        bool visible;
    };
    // Boxes inside GroupBox1 are placed relative to it and have their own tab order, 0 to 4, while
    // the form's own controls count 0 to 3. The labels take -1.
    const Design design[] = {
        {GroupBox1, {20, 16, 477, 73}, 2, "Условия поиска", true},
        {ChDisk, {8, 25, 81, 17}, 0, "Диски", true},
        {ChPrinter, {97, 25, 81, 17}, 1, "Принтеры", true},
        {ChFile, {192, 21, 65, 25}, 2, "Файлы:", true},
        {Edit1, {272, 21, 193, 21}, 3, "", false},
        {ChSub, {273, 49, 159, 17}, 4, "Искать в подкаталогах", false},
        {ResList, {20, 96, 481, 265}, 1, "", true},
        {Label1, {24, 376, 0, 13}, -1, "", true},
        {Label2, {24, 400, 0, 13}, -1, "", true},
        {Button1, {372, 376, 129, 25}, 0, "Просканировать", true},
        {Button2, {373, 416, 129, 24}, 3, "Выход", true},
    };
    for (const Design& d : design) {
        d.control.setBounds(d.bounds);
        d.control.setTabOrder(d.tabOrder);
        d.control.setCaption(d.caption);
        d.control.setVisible(d.visible);
    }
    ResList.setAnchors(ui::AnchorLeft | ui::AnchorTop | ui::AnchorRight | ui::AnchorBottom);
    IdIcmpClient1.ReceiveTimeout = 100;
}

void TForm1::bindHandlers() {
    Button1.OnClick = [this](ui::Control& s) { Button1Click(s); };
    Button2.OnClick = [this](ui::Control& s) { Button2Click(s); };
    ChDisk.OnClick = [this](ui::Control& s) { ChDiskClick(s); };
    ChPrinter.OnClick = [this](ui::Control& s) { ChPrinterClick(s); };
    ChFile.OnClick = [this](ui::Control& s) { ChFileClick(s); };
    ResList.OnDblClick = [this](ui::Control& s) { ResListDblClick(s); };
}

void TForm1::ChDiskClick(ui::Control&) {
    // Unticking changes nothing here. Should setChecked raise a click when ChFileClick clears this
    // box, this return keeps it from clearing ChFile in turn.
    if (!ChDisk.checked()) return;
    ChFile.setChecked(false);
    Edit1.setVisible(false);
    ChSub.setVisible(false);
}

void TForm1::ChPrinterClick(ui::Control&) {
    if (!ChPrinter.checked()) return;
    ChFile.setChecked(false);
    Edit1.setVisible(false);
    ChSub.setVisible(false);
}

void TForm1::ChFileClick(ui::Control&) {
    if (ChFile.checked()) {
        // Files exclude the other two kinds, while disks and printers may stay ticked together.
        ChPrinter.setChecked(false);
        ChDisk.setChecked(false);
        Edit1.setVisible(true);
        ChSub.setVisible(true);
    } else {
        Edit1.setVisible(false);
    }
}

void TForm1::Button2Click(ui::Control&) {
    if (Application.messageBox("Exit Varnolet?", "Exit", ui::MB_YESNO) == ui::IDYES)
        Services.process->exitProcess(0);
}

void TForm1::ResListDblClick(ui::Control&) {
    const std::string entry = ResList.itemAt(ResList.selectedIndex());
    const std::string failure = "Ошибка открытия " + entry;
    // A local reference lets the callback capture the application without capturing the form, and
    // the message is copied, so a late failure needs nothing from this call.
    ui::Application& application = Application;
    // The opener is started, not waited for: an opener that fails later is told by the
    // event queue, on this thread, whichever thread noticed it.
    auto failedLater = [&application, failure] {
        application.post([&application, failure] { application.showMessage(failure); });
    };
    bool started = false;
    try {
        // A false result and an exception both mean the opener never started, and both end in the
        // message below.
        started = Services.shell->open(entry, failedLater);
    } catch (const std::exception&) {
        started = false;
    }
    if (!started) Application.showMessage(failure);
}
