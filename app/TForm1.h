#pragma once
// The main window: its controls from the design, the criteria rules, the exit
// prompt, opening a result, and (in scan/) the scan with its file search.
#include "app/lang/LangText.h"
#include "platform/PlatformServices.h"
#include "scan/IcmpClient.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Form.h"

#include <cstdint>
#include <string>
#include <vector>

class TForm1 : public ui::Form {
public:
    TForm1(ui::Application& application, platform::PlatformServices& services);

    // Controls, in the design's order; GroupBox1 comes before the boxes it holds.
    ui::Button Button1;
    ui::Label Label1;
    TIdIcmpClient IdIcmpClient1;
    ui::ListBox ResList;
    ui::GroupBox GroupBox1;
    ui::CheckBox ChDisk;
    ui::CheckBox ChPrinter;
    ui::CheckBox ChFile;
    ui::Edit Edit1;
    ui::Button Button2;
    ui::CheckBox ChSub;
    ui::Label Label2;

    // The WNet resource type of the share enumeration; kept across hosts and runs.
    std::int32_t ResType = 0;
    LangTextTable LangText;

    // Creation: the load step of the language module.
    void FormCreate(ui::Control& sender);
    // The scan button: starts a scan, or stops the one running.
    void Button1Click(ui::Control& sender);
    void Button2Click(ui::Control& sender);
    void ChDiskClick(ui::Control& sender);
    void ChPrinterClick(ui::Control& sender);
    void ChFileClick(ui::Control& sender);
    void ResListDblClick(ui::Control& sender);

    // Lists a host's shares of the ticked kinds, or searches them for files.
    // `buffer` is the run's read buffer, reused for every host.
    void EnumShares(const std::string& hostName, const std::string& address,
                    std::vector<unsigned char>& buffer);
    // Searches one folder for the mask in Edit1, then (with ChSub) its subfolders.
    void SearchTree(std::string path);
    // Lists the matches of the mask in one folder.
    void SearchDir(std::string path);

    ui::Application& Application;
    platform::PlatformServices& Services;

private:
    void applyDesign();
    void bindHandlers();
    // Whether `run` still owns the result list: not stopped, and not replaced by a run
    // started from its pump (which brings the caption back to running).
    bool runGoesOn(std::uint64_t run) const { return run == activeRun_; }

    // The caption says running or idle; this number says which run the results belong
    // to. A stop sets it to none, every start to a number of its own.
    std::uint64_t activeRun_ = 0;
    std::uint64_t runsStarted_ = 0;
};

// The one main window of the program.
extern TForm1* Form1;
