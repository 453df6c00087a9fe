// The window program's scan on the Qt back end (offscreen), with the real Linux
// services, against the lab's Samba servers, driven by real mouse clicks.
#include "app/TForm1.h"
#include "platform/PlatformServices.h"
#include "platform/posix/credentials/CredentialsFile.h"
#include "ui/LoginPromptFactory.h"
#include "ui/qt/LoginDialog.h"
#include "ui/qt/QtApplication.h"
#include "ui/qt/ResultListView.h"
#include "tests/lab/LabHosts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

struct GuiScan {
    explicit GuiScan(const platform::PlatformSetup& setup = {}) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app = std::make_unique<ui::QtApplication>(argc, argv);
        app->setTitle("Varnolet");
        services = platform::makePlatformServices(setup);
        form = std::make_unique<TForm1>(*app, services);
        Form1 = form.get();
        form->FormCreate(*form);
        app->show(*form);
    }
    ~GuiScan() {
        Form1 = nullptr;
        app.reset(); // the windows go before the form they mirror
        form.reset();
    }
    QWidget& widget(const ui::Control& control) const { return *app->window(*form)->widgetOf(control); }
    void click(const ui::Control& control) const { QTest::mouseClick(&widget(control), Qt::LeftButton); }
    // The window as it was last painted.
    QImage onScreen() const {
        return QGuiApplication::primaryScreen()->grabWindow(app->window(*form)->winId()).toImage().convertToFormat(
            QImage::Format_RGB32);
    }
    std::vector<std::string> hostsListed() const {
        std::vector<std::string> hosts;
        for (std::size_t i = 0; i < form->ResList.count(); ++i) {
            const std::string_view entry = form->ResList.item(i);
            const std::string host(entry.substr(2, entry.find('\\', 2) - 2));
            if (hosts.empty() || hosts.back() != host) hosts.push_back(host);
        }
        return hosts;
    }

    int argc = 1;
    char name[8] = "gui_lab";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<ui::QtApplication> app;
    platform::PlatformServices services;
    std::unique_ptr<TForm1> form;
};

TEST(GuiLab, AScanRunsToItsEndAndTheWindowShowsEveryShare) {
    GuiScan g;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.app->window(*g.form)));
    EXPECT_TRUE(g.onScreen().save("screenshot.png"));
    g.click(g.form->ChDisk);
    g.click(g.form->ChPrinter);
    ASSERT_TRUE(g.form->ChDisk.checked() && g.form->ChPrinter.checked());

    // At the pump on top of each host, the entries of the hosts before it are in the
    // list and on screen; the screen at the top of the third host is kept.
    const std::string probing = g.form->LangText[7] + " ";
    auto& list = dynamic_cast<ui::ResultListView&>(g.widget(g.form->ResList));
    std::vector<std::string> probed;
    std::size_t listedAtLastTop = 0;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::string& line = g.form->Label1.caption();
        if (line.rfind(probing, 0) != 0 || (!probed.empty() && probed.back() == line)) return;
        probed.push_back(line);
        EXPECT_EQ(list.rowCount(), static_cast<int>(g.form->ResList.count())) << "after " << line;
        const QRect area(list.mapTo(g.app->window(*g.form), QPoint(0, 0)), list.size());
        EXPECT_TRUE(g.onScreen().copy(area) == list.grab().toImage().convertToFormat(QImage::Format_RGB32))
            << "after " << line;
        if (probed.size() == 2) {
            listedAtLastTop = g.form->ResList.count();
            EXPECT_TRUE(g.onScreen().save("screenshot-scanning.png"));
        }
    });
    watch.start();
    g.click(g.form->Button1);
    watch.stop();
    g.app->processMessages();
    // The last server's line is never seen by a pump: the next one ends the run.
    EXPECT_GE(probed.size(), 2u);
    EXPECT_GT(listedAtLastTop, 0u);
    EXPECT_LT(listedAtLastTop, g.form->ResList.count());

    EXPECT_EQ(g.form->Label1.caption(), g.form->LangText[8]);
    EXPECT_EQ(dynamic_cast<QLabel&>(g.widget(g.form->Label1)).text().toStdString(), g.form->LangText[8]);
    EXPECT_EQ(g.form->Button1.caption(), g.form->LangText[1]);
    // Every server that lets a guest in, browse-listed or announced: DOCS, PUBLIC, LASER each.
    const std::size_t servers = lab::hosts(VARNOLET_LAB_DIR, {"master", "member", "modern"}).size();
    EXPECT_EQ(g.form->ResList.count(), 3 * servers);
    EXPECT_EQ(g.hostsListed().size(), servers);
    EXPECT_EQ(list.rowCount(), static_cast<int>(3 * servers));
    EXPECT_TRUE(g.onScreen().save("screenshot-scan.png"));
}

TEST(GuiLab, ASecondClickDuringTheHostLoopStopsTheScan) {
    GuiScan g;
    g.click(g.form->ChDisk);
    const std::string probing = g.form->LangText[7] + " ";
    std::string firstHost;
    // Runs from the scan's own pump: the first time the status line names a host, the
    // next pump (the top of the following host) delivers the stop click.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::string& line = g.form->Label1.caption();
        if (firstHost.empty() && line.rfind(probing, 0) == 0) {
            firstHost = line.substr(probing.size());
            watch.stop();
            g.click(g.form->Button1);
        }
    });
    watch.start();
    g.click(g.form->Button1);

    ASSERT_FALSE(firstHost.empty());
    EXPECT_EQ(g.hostsListed(), std::vector<std::string>{firstHost});
    EXPECT_EQ(g.form->Label1.caption(), g.form->LangText[8]);
    EXPECT_EQ(g.form->Button1.caption(), g.form->LangText[1]);
    EXPECT_TRUE(g.form->Button2.enabled());
}

void skip(ui::LoginDialog& dialog) { QTest::mouseClick(&dialog.skip(), Qt::LeftButton); }

// Answers each login dialog about `host` that opens while it lives, from a timer (the
// dialog runs its own event loop): the nth with the nth of `answers`, any after the last
// with the last; keeps what each said. Dialogs about other hosts are skipped.
class DialogAnswerer {
public:
    DialogAnswerer(std::string host, std::vector<std::function<void(ui::LoginDialog&)>> answers)
        : host_(std::move(host)), answers_(std::move(answers)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<ui::LoginDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            const std::string text = dialog->message().text().toStdString();
            if (text.rfind(host_ + " ", 0) != 0) {
                skip(*dialog);
                return;
            }
            asked.push_back(text);
            answers_[std::min(asked.size(), answers_.size()) - 1](*dialog);
        });
        timer_.start(10);
    }
    std::vector<std::string> asked;

private:
    std::string host_;
    std::vector<std::function<void(ui::LoginDialog&)>> answers_;
    QTimer timer_;
};

// Types the login over what the dialog begins with and clicks Log in; with `screenshot`, the dialog as it stands then
// goes to that file.
std::function<void(ui::LoginDialog&)> logIn(const std::string& user, const std::string& password,
                                            const std::string& domain, const char* screenshot = nullptr) {
    return [=](ui::LoginDialog& dialog) {
        dialog.user().clear();
        dialog.domain().clear();
        QTest::keyClicks(&dialog.user(), QString::fromStdString(user));
        QTest::keyClicks(&dialog.domain(), QString::fromStdString(domain));
        QTest::keyClicks(&dialog.password(), QString::fromStdString(password));
        if (screenshot) {
            EXPECT_TRUE(dialog.grab().save(screenshot));
        }
        QTest::mouseClick(&dialog.logIn(), Qt::LeftButton);
    };
}

// A host's folder in the lab's state folder: its name in lower case.
std::string folderOf(const std::string& host) {
    std::string folder = host;
    for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folder;
}

// The logon attempts that the servers with the trait auth-audit recorded in their logs
// (Samba's authentication audit): the user names each has seen since the mark, one per
// attempt. Anonymous logons name no user and are left out.
class AuditLogs {
public:
    explicit AuditLogs(std::string state) : state_(std::move(state)) {
        for (const lab::Host& host : lab::hosts(VARNOLET_LAB_DIR))
            if (("," + host.traits + ",").find(",auth-audit,") != std::string::npos) hosts_.push_back(host.name);
        mark();
    }
    void mark() {
        marks_.clear();
        for (const std::string& host : hosts_)
            for (const std::filesystem::path& log : logsOf(host)) marks_[log] = std::filesystem::file_size(log);
    }
    std::map<std::string, std::vector<std::string>> usersSince() const {
        static const std::regex auth(R"(Auth: \[[^\]]*\] user \[[^\]]*\]\\\[([^\]]*)\])");
        std::map<std::string, std::vector<std::string>> seen;
        for (const std::string& host : hosts_) {
            std::vector<std::string>& users = seen[host];
            for (const std::filesystem::path& log : logsOf(host)) {
                std::ifstream in(log, std::ios::binary);
                const auto mark = marks_.find(log);
                in.seekg(mark == marks_.end() ? 0 : static_cast<std::streamoff>(mark->second));
                std::smatch match;
                for (std::string line; std::getline(in, line);)
                    if (std::regex_search(line, match, auth) && match[1].length() > 0) users.push_back(match[1]);
            }
        }
        return seen;
    }

private:
    std::vector<std::filesystem::path> logsOf(const std::string& host) const {
        std::vector<std::filesystem::path> logs;
        std::error_code missing;
        for (const auto& entry : std::filesystem::directory_iterator(state_ + "/" + folderOf(host) + "/log", missing))
            if (entry.is_regular_file() && entry.path().filename().string().rfind("log.", 0) == 0)
                logs.push_back(entry.path());
        return logs;
    }

    std::string state_;
    std::vector<std::string> hosts_;
    std::map<std::filesystem::path, std::uintmax_t> marks_;
};

// Whether the test runs on a lab desktop's session bus, with its keyring (lab exec
// --desktop); plain lab exec names a bus that is not there.
bool onLabDesktop() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return bus && std::string(bus).rfind("unix:abstract=", 0) == 0;
}

// Empties the desktop keyring of SMB passwords, where there is one: what an earlier run
// kept there would log in without asking.
void forgetSmbPasswords() {
    if (onLabDesktop()) {
        // It exits with 1 when there was nothing to clear.
        EXPECT_LE(std::system("secret-tool clear xdg:schema org.gnome.keyring.NetworkPassword protocol smb"), 256);
    }
}

// The network's login server, and the lab user's login that it lets in.
struct LoginServer {
    LoginServer() {
        const std::vector<lab::Host> logins = lab::hosts(VARNOLET_LAB_DIR, {"login"});
        if (logins.size() != 1 || !std::getenv("VNLAB_STATE")) return;
        host = logins.front();
        user = platform::readCredentialsFile(std::getenv("VNLAB_STATE") + ("/" + folderOf(host.name) + "/user.auth"));
    }
    bool listedIn(const TForm1& form) const {
        for (std::size_t i = 0; i < form.ResList.count(); ++i)
            if (std::string(form.ResList.item(i)) == "\\\\" + host.name + "\\DOCS") return true;
        return false;
    }
    lab::Host host;
    platform::SmbLogin user;
};

// A scan for disks in a window that asks for logins.
struct LoginScan : GuiScan {
    LoginScan() : GuiScan(withPrompt()) { click(form->ChDisk); }
    static platform::PlatformSetup withPrompt() {
        platform::PlatformSetup setup;
        setup.loginPrompt = ui::makeLoginPrompt();
        return setup;
    }
    void run() {
        click(form->Button1);
        app->processMessages();
    }
};

// A login server (VAULT in the office network, KEEP in the scope network) lets in the
// lab's user alone: the window asks for a login when the scan gets to it, lists its
// shares once the user logs in, and leaves it out after three wrong passwords or a skip.
// Where the servers record logon attempts (the scope network), each password typed
// reaches the login server once and no other server at all, the other servers that let
// no guest in (WINPC), whose dialogs are skipped, included.
TEST(GuiLab, AHostThatLetsNoGuestInIsListedOnceTheUserLogsInInTheDialog) {
    const LoginServer server;
    ASSERT_FALSE(server.host.name.empty()) << "no login server in this network";
    const lab::Host& vault = server.host;
    const platform::SmbLogin& user = server.user;
    AuditLogs audit(std::getenv("VNLAB_STATE"));
    forgetSmbPasswords();

    struct Case {
        const char* name;
        std::vector<std::function<void(ui::LoginDialog&)>> answers;
        std::size_t asks;
        std::size_t passwordsTyped;
        bool listed;
    };
    const Case cases[] = {
        {"log in", {logIn(user.user, user.password, user.domain, "screenshot-login.png")}, 1, 1, true},
        {"a wrong password, then the right one",
         {logIn(user.user, user.password + "x", user.domain),
          logIn(user.user, user.password, user.domain, "screenshot-login-again.png")},
         2, 2, true},
        {"three wrong passwords", {logIn(user.user, user.password + "x", user.domain)}, 3, 3, false},
        {"skip", {skip}, 1, 0, false},
    };
    for (const Case& c : cases) {
        LoginScan g;
        DialogAnswerer answerer(vault.name, c.answers);
        audit.mark();
        g.run();
        for (const auto& [host, users] : audit.usersSince())
            EXPECT_EQ(users, std::vector<std::string>(host == vault.name ? c.passwordsTyped : 0, user.user))
                << c.name << ": the user names " << host << " saw";

        EXPECT_EQ(g.form->Button1.caption(), g.form->LangText[1]) << c.name;
        ASSERT_EQ(answerer.asked.size(), c.asks) << c.name;
        const std::string shown = vault.name + " (" + vault.address + ")";
        EXPECT_NE(answerer.asked.front().find(shown), std::string::npos) << c.name << ": " << answerer.asked.front();
        if (c.asks > 1) {
            EXPECT_NE(answerer.asked.back().find("did not accept"), std::string::npos) << c.name;
        }
        EXPECT_EQ(server.listedIn(*g.form), c.listed) << c.name;
    }
}

// On a lab desktop (its own keyring): a login the user asks to remember goes to the
// keyring for that host, and the next program to scan logs in with it without asking,
// there and nowhere else.
TEST(GuiLab, ALoginRememberedInTheKeyringServesTheNextProgramWithoutAsking) {
    if (!onLabDesktop()) GTEST_SKIP() << "no desktop keyring (tools/lab/lab exec --desktop)";
    const LoginServer server;
    ASSERT_FALSE(server.host.name.empty()) << "no login server in this network";
    AuditLogs audit(std::getenv("VNLAB_STATE"));
    forgetSmbPasswords();
    {
        LoginScan first;
        DialogAnswerer answerer(server.host.name, {[&](ui::LoginDialog& dialog) {
            dialog.remember().setChecked(true);
            logIn(server.user.user, server.user.password, server.user.domain)(dialog);
        }});
        first.run();
        EXPECT_EQ(answerer.asked.size(), 1u);
        EXPECT_TRUE(server.listedIn(*first.form));
    }
    LoginScan next;
    DialogAnswerer answerer(server.host.name, {skip});
    audit.mark();
    next.run();
    EXPECT_TRUE(answerer.asked.empty());
    EXPECT_TRUE(server.listedIn(*next.form));
    for (const auto& [host, users] : audit.usersSince())
        EXPECT_EQ(users, std::vector<std::string>(host == server.host.name ? 1 : 0, server.user.user))
            << "the user names " << host << " saw";
    forgetSmbPasswords();
}

// CL-BIG's network: BIG's share holds about.txt and flat, a folder of 100,000 files,
// 50,000 of them *.txt (made by lab fill BIG). Stop and Scan again are clicked at the
// pump after about.txt, with flat next in the walk: the new run lists the big folder,
// and the stopped run adds nothing to its list after it.
TEST(GuiLabBig, AScanStartedAtOnceAfterAStopBeforeTheBigFolderListsItsOwnRowsOnly) {
    GuiScan g;
    g.click(g.form->ChFile);
    g.form->Edit1.setText("*.txt");
    g.form->ChSub.setChecked(true);
    const auto aboutListed = [&] {
        const std::size_t count = g.form->ResList.count();
        return count > 0 && std::string(g.form->ResList.item(count - 1)) == "\\\\BIG\\BIG\\about.txt";
    };
    std::size_t rowsAtStop = 0;
    std::size_t rowsOfTheNewRun = 0;
    bool stopped = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (stopped || !aboutListed()) return;
        stopped = true;
        watch.stop();
        rowsAtStop = g.form->ResList.count();
        g.click(g.form->Button1);
        EXPECT_EQ(g.form->Button1.caption(), g.form->LangText[1]);
        g.click(g.form->Button1);
        rowsOfTheNewRun = g.form->ResList.count();
    });
    watch.start();
    g.click(g.form->Button1);

    ASSERT_TRUE(stopped) << "no pump after about.txt";
    EXPECT_EQ(rowsAtStop, 1u);
    EXPECT_EQ(rowsOfTheNewRun, 50'001u);
    EXPECT_EQ(g.form->ResList.count(), rowsOfTheNewRun) << "the stopped run appended to the new run's list";
    std::set<std::string> rows;
    for (std::size_t i = 0; i < g.form->ResList.count(); ++i) rows.emplace(g.form->ResList.item(i));
    EXPECT_EQ(rows.size(), g.form->ResList.count());
    EXPECT_TRUE(rows.contains("\\\\BIG\\BIG\\about.txt") && rows.contains("\\\\BIG\\BIG\\flat\\file049999.txt"));
    EXPECT_EQ(g.form->Button1.caption(), g.form->LangText[1]);
}

} // namespace
