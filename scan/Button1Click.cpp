// The scan button: the whole scan runs inside this handler, pumping the window's
// messages at fixed places; the button's caption is the only run state.
#include "app/TForm1.h"
#include "net/Unit3.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace {

// The root of the network: a record whose members are all zero.
const platform::NetResource kNetworkRoot{};

// Searches again from the place of the last removal, so four backslashes in a row vanish and three
// leave one.
std::string withoutDoubleBackslashes(std::string name) {
    for (std::size_t at = name.find("\\\\"); at != std::string::npos; at = name.find("\\\\", at))
        name.erase(at, 2);
    return name;
}

} // namespace

// The button both starts and stops a scan. A press during a scan arrives through the message pump,
// nested in the running call: it restores the window and sets activeRun_ to 0, and the outer call
// leaves its loop at its next check.
void TForm1::Button1Click(ui::Control&) {
    if (Button1.caption() == LangText[2]) {
        Button1.setCaption(LangText[1]);
        activeRun_ = 0;
        GroupBox1.setEnabled(true);
        ChDisk.setEnabled(true);
        ChPrinter.setEnabled(true);
        Button2.setEnabled(true);
        Label1.setCaption(LangText[8]);
        Label2.setCaption("");
        return;
    }
    if (!ChDisk.checked() && !ChPrinter.checked() && !ChFile.checked()) {
        Application.showMessage(LangText[10]);
        return;
    }

    Button1.setCaption(LangText[2]);
    // A scan stopped and started again within one pump shows the same caption as before; the
    // number tells the outer call that the run is no longer its own.
    const std::uint64_t run = ++runsStarted_;
    activeRun_ = run;
    Button2.setEnabled(false);
    GroupBox1.setEnabled(false);
    ChDisk.setEnabled(false);
    ChPrinter.setEnabled(false);

    std::optional<TStringList> servers;
    try {
        servers.emplace();
        Label1.setCaption(LangText[9]);
        Application.processMessages();
        EnumNetServers(*Services.network, Application, &kNetworkRoot, *servers);
        Application.processMessages();
    } catch (const std::exception&) {
        // Drops what was gathered, so a walk that failed midway scans no hosts.
        servers.reset();
        Application.showMessage(LangText[11]);
    }

    // A stop during the server walk leaves the previous results in the list.
    if (Button1.caption() == LangText[2]) ResList.clear();

    const TStringList noServers;
    const TStringList& list = servers ? *servers : noServers;
    // Shared by the hosts of this run, so EnumShares need not allocate it anew for each.
    std::vector<unsigned char> readBuffer;
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        Application.processMessages();
        if (Button1.caption() == LangText[1] || !runGoesOn(run)) break;
        const std::string hostName = withoutDoubleBackslashes(list[i]);
        std::string address;
        if (!HostToIP(*Services.hosts, hostName, address)) continue;
        Label1.setCaption(LangText[7] + " " + hostName);
        Label2.setCaption("");
        IdIcmpClient1.Host = address;
        IdIcmpClient1.Port = 1234;
        IdIcmpClient1.Ping();
        // A host that sent nothing back is passed over without asking for its shares.
        if (IdIcmpClient1.ReplyStatus.BytesReceived == 0) continue;
        EnumShares(hostName, address, readBuffer);
    }

    Label1.setCaption(LangText[8]);
    Label2.setCaption("");
    Button1.setCaption(LangText[1]);
    Button2.setEnabled(true);
    GroupBox1.setEnabled(true);
    ChDisk.setEnabled(true);
    ChPrinter.setEnabled(true);
}
