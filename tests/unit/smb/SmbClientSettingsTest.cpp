// What libsmbclient puts on the wire under our settings, whatever the user's
// ~/.smb/smb.conf asks for: the first request to a loopback listener in a network
// namespace of the test's own tells the dialects offered and the signing asked for.
#include "platform/posix/smb/SmbClientSettings.h"
#include "platform/posix/smb/SmbContext.h"
#include "platform/posix/UniqueFd.h"

#include "tests/unit/posix/OwnNetwork.h"
#include "tests/unit/posix/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using platform::SmbLogin;
using platform::UniqueFd;

// What the client's first request says: "SMB1 negotiate" (its dialect list begins
// with SMB1's), or "SMB2 negotiate, signing required" / "enabled".
std::string firstRequestOf(const std::shared_ptr<const SmbLogin>& login) {
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(445);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener.get(), 4) != 0)
        return "cannot listen";
    std::string seen = "nothing";
    std::thread server([&] {
        pollfd ready{listener.get(), POLLIN, 0};
        if (::poll(&ready, 1, 5000) != 1) return;
        const UniqueFd peer(::accept(listener.get(), nullptr, nullptr));
        std::string request;
        char buffer[512];
        while (request.size() < 4 + 64 + 6) {
            const ssize_t got = ::recv(peer.get(), buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        if (request.size() < 4 + 64 + 6) return;
        if (request.compare(4, 4, "\xFFSMB") == 0) {
            seen = "SMB1 negotiate";
        } else if (request.compare(4, 4, "\xFESMB") == 0) {
            const unsigned mode = static_cast<unsigned char>(request[4 + 64 + 4]);
            seen = (mode & 0x02) != 0 ? "SMB2 negotiate, signing required" : "SMB2 negotiate, signing enabled";
        }
        // Closing without an answer ends the client's attempt.
    });
    const std::unique_ptr<platform::SmbContext> context =
        platform::SmbContext::create(platform::SmbProtocols::Any, 445, login, "127.0.0.1");
    std::vector<platform::SmbEntry> entries;
    if (context) context->listEntries("smb://127.0.0.1/", entries);
    server.join();
    return context ? seen : "no context";
}

TEST(SmbClientSettings, CredentialsAreOfferedOnlyOverSignedSmb2WhateverTheUsersSmbConfSays) {
    const auto password = std::make_shared<const SmbLogin>(SmbLogin::Kind::Password, "alice", "pw", "LAB");
    const struct {
        const char* name;
        std::shared_ptr<const SmbLogin> login;
        const char* seen;
    } cases[] = {
        {"with credentials", password, "SMB2 negotiate, signing required"},
        {"anonymous", nullptr, "SMB1 negotiate"},
    };
    for (const auto& c : cases) {
        const OwnNetworkRun run = runInOwnNetwork({}, [&] {
            // libsmbclient reads the user's smb.conf when it starts: one that asks for
            // the weakest settings there are.
            const TempFolder home;
            std::filesystem::create_directories(home.path() / ".smb");
            std::ofstream(home.path() / ".smb" / "smb.conf")
                << "[global]\n\tclient signing = disabled\n\tclient ipc signing = disabled\n"
                   "\tclient min protocol = NT1\n\tclient ntlmv2 auth = no\n\tclient lanman auth = yes\n";
            ::setenv("HOME", home.path().c_str(), 1);
            return firstRequestOf(c.login);
        });
        if (!run.ran) GTEST_SKIP() << "no namespace of our own: " << run.text;
        EXPECT_EQ(run.text, c.seen) << c.name;
    }
}

TEST(SmbClientSettings, TheSettingsComeFromAFileOfTheProcessAlone) {
    for (const auto credentials : {platform::SmbCredentials::Given, platform::SmbCredentials::None}) {
        const std::string& path = platform::smbClientSettingsPath(credentials);
        EXPECT_EQ(path.rfind("/proc/self/fd/", 0), 0U) << path;
        std::ifstream file(path);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, platform::smbClientSettings(credentials));
    }
    EXPECT_NE(platform::smbClientSettings(platform::SmbCredentials::Given).find("\tclient ntlmv2 auth = yes\n"),
              std::string::npos);
}

} // namespace
