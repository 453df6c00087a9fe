// The Secret Service keyring against the lab desktop's own (gnome-keyring on the
// client's session bus): what it keeps GNOME Files finds where it looks, what GNOME
// Files keeps it finds, and a keyring that stops answering costs the scan one bound.
#include "platform/posix/credentials/SecretServiceKeyring.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

using platform::SecretServiceKeyring;
using platform::SmbLogin;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSchema = "xdg:schema org.gnome.keyring.NetworkPassword";

struct PipeClose {
    void operator()(FILE* pipe) const { ::pclose(pipe); }
};

// What `command` (a secret-tool call) prints, `input` on its standard input if any.
std::string tool(const std::string& command, const std::string& input = "") {
    if (!input.empty()) {
        const std::unique_ptr<FILE, PipeClose> in(::popen(command.c_str(), "w"));
        if (in) std::fputs(input.c_str(), in.get());
        return "";
    }
    const std::unique_ptr<FILE, PipeClose> out(::popen(command.c_str(), "r"));
    std::string text;
    char buffer[256];
    while (out && std::fgets(buffer, sizeof buffer, out.get())) text += buffer;
    return text;
}

void clearSmbItems() { tool(std::string("secret-tool clear ") + kSchema + " protocol smb"); }

class KeyringLab : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || std::string(bus).rfind("unix:abstract=", 0) != 0)
            GTEST_SKIP() << "not on a lab desktop's session bus (tools/lab/lab exec --desktop)";
        clearSmbItems();
    }
    void TearDown() override { clearSmbItems(); }
};

// The lab desktop's gnome-keyring-daemon, stopped while it lives and let go on after.
class StoppedKeyring {
public:
    StoppedKeyring() {
        const char* state = std::getenv("VNLAB_STATE");
        const char* client = std::getenv("VNLAB_CLIENT");
        std::string name = client ? client : "";
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::ifstream(std::string(state ? state : "") + "/" + name + "/run/keyring.pid") >> pid_;
        std::string command;
        std::ifstream("/proc/" + std::to_string(pid_) + "/comm") >> command;
        if (command.rfind("gnome-keyring", 0) != 0 || ::kill(pid_, SIGSTOP) != 0) pid_ = 0;
    }
    StoppedKeyring(const StoppedKeyring&) = delete;
    StoppedKeyring& operator=(const StoppedKeyring&) = delete;
    ~StoppedKeyring() {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
    }
    bool stopped() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
};

} // namespace

TEST_F(KeyringLab, WhatOneKeepsTheOtherFinds) {
    SecretServiceKeyring keyring;
    // As GNOME Files keeps it for smb://winpc/.
    tool(std::string("secret-tool store --label=bob@winpc ") + kSchema +
             " user bob domain WINPC server winpc protocol smb",
         "files-password");
    const std::shared_ptr<const SmbLogin> found = keyring.find("WINPC");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kind, SmbLogin::Kind::Password);
    EXPECT_EQ(found->user, "bob");
    EXPECT_EQ(found->domain, "WINPC");
    EXPECT_EQ(found->password, "files-password");
    EXPECT_EQ(keyring.find("ROGUE"), nullptr);
    EXPECT_EQ(keyring.find("WINPC2"), nullptr);

    // Kept here for another host, it is where GNOME Files looks: server and protocol.
    ASSERT_TRUE(keyring.remember("NAS", SmbLogin(SmbLogin::Kind::Password, "carol", "our-password", "HOME")));
    EXPECT_EQ(tool(std::string("secret-tool lookup ") + kSchema + " server nas protocol smb"), "our-password");
    // Kept again, it replaces what was kept for that user there.
    ASSERT_TRUE(keyring.remember("NAS", SmbLogin(SmbLogin::Kind::Password, "carol", "changed", "HOME")));
    const std::string items = tool(std::string("secret-tool search --all ") + kSchema + " server nas protocol smb");
    EXPECT_EQ(items.find("label = "), items.rfind("label = ")) << items;
    const std::shared_ptr<const SmbLogin> again = keyring.find("nas");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->user, "carol");
    EXPECT_EQ(again->password, "changed");
    EXPECT_EQ(keyring.find("WINPC")->user, "bob");
}

TEST_F(KeyringLab, AKeyringThatStopsAnsweringCostsOneBound) {
    tool(std::string("secret-tool store --label=bob@winpc ") + kSchema +
             " user bob domain WINPC server winpc protocol smb",
         "files-password");
    SecretServiceKeyring keyring(std::chrono::milliseconds(500));
    ASSERT_NE(keyring.find("WINPC"), nullptr);
    {
        const StoppedKeyring stopped;
        ASSERT_TRUE(stopped.stopped());
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(keyring.find("WINPC"), nullptr);
        const Clock::time_point bounded = Clock::now();
        // Left alone after it missed its bound: the next hosts do not wait for it.
        EXPECT_EQ(keyring.find("WINPC"), nullptr);
        EXPECT_FALSE(keyring.remember("WINPC", SmbLogin(SmbLogin::Kind::Password, "bob", "x", "")));
        const Clock::time_point rested = Clock::now();
        EXPECT_LT(bounded - start, std::chrono::seconds(3));
        EXPECT_LT(rested - bounded, std::chrono::milliseconds(100));
    }
    // The calls given up left the bus connection sound: a keyring of a later scan
    // finds the entry.
    SecretServiceKeyring later(std::chrono::seconds(5));
    const std::shared_ptr<const SmbLogin> found = later.find("WINPC");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->password, "files-password");
}
