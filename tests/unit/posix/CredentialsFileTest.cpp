#include "platform/posix/credentials/CredentialsFile.h"
#include "platform/posix/credentials/UserLogin.h"

#include "tests/unit/posix/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

using platform::SetupRefused;
using platform::SmbLogin;

namespace {

constexpr const char* kPassword = "s3cret=Pa55 word";

std::string loginText(const SmbLogin& login) {
    return login.user + "|" + login.password + "|" + login.domain;
}

// The message of the refusal `action` throws, or "" when it throws none.
template <typename Action>
std::string refusal(Action action) {
    try {
        action();
    } catch (const SetupRefused& refused) {
        return refused.what();
    }
    return "";
}

std::string writeFile(const TempFolder& folder, const std::string& name, const std::string& text, mode_t mode) {
    std::string path = (folder.path() / name).string();
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
}

} // namespace

TEST(CredentialsFile, ReadsSmbclientsAuthenticationFileFormat) {
    const struct {
        const char* text;
        const char* login;
    } cases[] = {
        {"username = alice\npassword = s3cret=Pa55 word\ndomain = OFFICE\n", "alice|s3cret=Pa55 word|OFFICE"},
        {"username=alice\r\npassword=pw\r\n", "alice|pw|"},
        {"# mine\n\n  username\t=  bob  \n", "bob||"},
        {"domain = LAB\nusername = carol\npassword =\n", "carol||LAB"},
    };
    for (const auto& c : cases) {
        const SmbLogin login = platform::parseCredentials(c.text);
        EXPECT_EQ(login.kind, SmbLogin::Kind::Password);
        EXPECT_EQ(loginText(login), c.login) << c.text;
    }
}

TEST(CredentialsFile, ABrokenFileIsRefusedWithoutShowingItsValues) {
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {std::string("password = ") + kPassword + "\n", "no username"},
        {std::string("username = alice\npasword = ") + kPassword + "\n", "line 2 holds an unknown setting"},
        {std::string("username = alice\n") + kPassword + "\n", "line 2 holds an unknown setting"},
        {"username = alice\nhunter2\n", "line 2 is not NAME = VALUE"},
        {"username =\n", "no username"},
    };
    for (const auto& c : cases) {
        const std::string message = refusal([&] { platform::parseCredentials(c.text); });
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
    }
}

TEST(CredentialsFile, AFileThatGroupOrOthersMayReadIsRefused) {
    const TempFolder folder;
    const std::string text = std::string("username = alice\npassword = ") + kPassword + "\n";
    const struct {
        mode_t mode;
        bool refused;
    } cases[] = {{0600, false}, {0400, false}, {0700, false}, {0640, true}, {0604, true}, {0644, true}, {0660, true},
                 {0620, false}};
    for (const auto& c : cases) {
        const std::string path = writeFile(folder, "credentials", text, c.mode);
        const std::string message = refusal([&] { platform::readCredentialsFile(path); });
        EXPECT_EQ(!message.empty(), c.refused) << std::oct << c.mode << ": " << message;
        if (c.refused) {
            EXPECT_NE(message.find(path + " is readable by group or others"), std::string::npos) << message;
            EXPECT_NE(message.find("chmod 600 " + path), std::string::npos) << message;
        }
        EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
        std::filesystem::remove(path);
    }
    EXPECT_EQ(loginText(platform::readCredentialsFile(writeFile(folder, "ok", text, 0600))),
              std::string("alice|") + kPassword + "|");

    const std::string missing = (folder.path() / "missing").string();
    EXPECT_NE(refusal([&] { platform::readCredentialsFile(missing); }).find(missing + " cannot be read"), std::string::npos);
    EXPECT_NE(refusal([&] { platform::readCredentialsFile(folder.path().string()); }).find("is not a plain file"),
              std::string::npos);
    const std::string huge = writeFile(folder, "huge", std::string(70000, '#'), 0600);
    EXPECT_NE(refusal([&] { platform::readCredentialsFile(huge); }).find("too large"), std::string::npos);
    const std::string broken = writeFile(folder, "broken", std::string("pasword = ") + kPassword, 0600);
    const std::string message = refusal([&] { platform::readCredentialsFile(broken); });
    EXPECT_NE(message.find(broken + " is not usable: line 1 holds an unknown setting"), std::string::npos) << message;
    EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
}

TEST(UserLogin, TheTicketComesFirstThenTheFileThenAnonymous) {
    const auto file = std::make_shared<const SmbLogin>(SmbLogin::Kind::Password, "alice", "pw", "LAB");
    EXPECT_EQ(loginText(*platform::chooseLogin("alice@LAB.TEST", file)), "alice@LAB.TEST||");
    EXPECT_EQ(platform::chooseLogin("alice@LAB.TEST", file)->kind, SmbLogin::Kind::Kerberos);
    EXPECT_EQ(platform::chooseLogin(std::nullopt, file), file);
    EXPECT_EQ(platform::chooseLogin(std::nullopt, nullptr)->kind, SmbLogin::Kind::Anonymous);
}

TEST(UserLogin, TheCommandLinesFileComesBeforeTheVariables) {
    const TempFolder folder;
    const std::string mine = writeFile(folder, "mine", "username = mine\n", 0600);
    const std::string variables = writeFile(folder, "variables", "username = variables\n", 0600);
    const std::string open = writeFile(folder, "open", "username = open\n", 0644);
    ::unsetenv("VARNOLET_AUTH_FILE");
    EXPECT_EQ(platform::credentialsFileLogin(std::nullopt), nullptr);
    ::setenv("VARNOLET_AUTH_FILE", "", 1);
    EXPECT_EQ(platform::credentialsFileLogin(std::nullopt), nullptr);
    ::setenv("VARNOLET_AUTH_FILE", variables.c_str(), 1);
    EXPECT_EQ(platform::credentialsFileLogin(std::nullopt)->user, "variables");
    EXPECT_EQ(platform::credentialsFileLogin(mine)->user, "mine");
    ::setenv("VARNOLET_AUTH_FILE", open.c_str(), 1);
    EXPECT_THROW(platform::credentialsFileLogin(std::nullopt), SetupRefused);
    ::unsetenv("VARNOLET_AUTH_FILE");
}
