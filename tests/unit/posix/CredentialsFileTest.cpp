/*
 * Tests how the text of a credentials file becomes an SmbLogin, which files are refused, and which
 * login a host ends up with. Text cases go straight to parseCredentials, while file cases go
 * through a path in a TempFolder to readCredentialsFile. Results are compared as strings:
 * loginText flattens a login, and refusal gives the message of a thrown SetupRefused. The choice
 * test hands chooseLogin a principal, a file's login and a keyring that records which hosts it was
 * asked about. The last test changes the process's own VARNOLET_AUTH_FILE variable and leaves it
 * unset.
 */
#include "platform/posix/credentials/CredentialsFile.h"
#include "platform/posix/credentials/UserLogin.h"

#include "tests/unit/posix/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using platform::SetupRefused;
using platform::SmbLogin;

namespace {

// Holds a '=' and a space, so splitting a line at its last '=' or at a blank would change it. The
// refusal tests look for its first part in the messages.
constexpr const char* kPassword = "s3cret=Pa55 word";

// One string covers four fields, and an empty field leaves two bars side by side, as in "bob|||*".
// The kind is not part of it, so tests compare that separately.
std::string loginText(const SmbLogin& login) {
    std::string hosts;
    for (const std::string& host : login.hosts) hosts += (hosts.empty() ? "" : ",") + host;
    return login.user + "|" + login.password + "|" + login.domain + "|" + hosts;
}

// The message of the refusal `action` throws, or "" when it throws none.
template <typename Action>
std::string refusal(Action action) {
    // Only a SetupRefused becomes text. An exception of another type passes through and fails the
    // calling test.
    try {
        action();
    } catch (const SetupRefused& refused) {
        return refused.what();
    }
    return "";
}

// The mode is set by chmod after the file exists, so the umask has no say in it.
std::string writeFile(const TempFolder& folder, const std::string& name, const std::string& text, mode_t mode) {
    std::string path = (folder.path() / name).string();
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before its mode changes.
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
}

} // namespace

// The cases fix the line rules: the first '=' splits a line, blanks around names and values go,
// and a carriage return, an empty line or a '#' line does no harm. Several hosts lines add up, and
// a trailing comma adds no host: "hosts = A" and later "hosts = B," give A,B.
TEST(CredentialsFile, ReadsSmbclientsLinesAndTheHostsTheyAreFor) {
    const struct {
        const char* text;
        const char* login;
    } cases[] = {
        {"username = alice\npassword = s3cret=Pa55 word\ndomain = OFFICE\nhosts = VAULT\n",
         "alice|s3cret=Pa55 word|OFFICE|VAULT"},
        {"username=alice\r\npassword=pw\r\nhosts=VAULT, PC? ,FILE*\r\n", "alice|pw||VAULT,PC?,FILE*"},
        {"# mine\n\n  username\t=  bob  \nhosts = *\n", "bob|||*"},
        {"hosts = A\ndomain = LAB\nusername = carol\npassword =\nhosts = B,\n", "carol||LAB|A,B"},
    };
    for (const auto& c : cases) {
        const SmbLogin login = platform::parseCredentials(c.text);
        // A login from a file is of the Password kind even when its password is empty or has no
        // line, as for bob.
        EXPECT_EQ(login.kind, SmbLogin::Kind::Password);
        EXPECT_EQ(loginText(login), c.login) << c.text;
    }
}

// A message may give a line number but not the line's content. The third case shows why even an
// unknown setting's name must stay out: a password alone on its line, with a '=' in it, reads as a
// setting whose name is the password's first part.
TEST(CredentialsFile, ABrokenFileIsRefusedWithoutShowingItsValues) {
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {std::string("password = ") + kPassword + "\nhosts = *\n", "no username"},
        {std::string("username = alice\npasword = ") + kPassword + "\n", "line 2 holds an unknown setting"},
        {std::string("username = alice\n") + kPassword + "\n", "line 2 holds an unknown setting"},
        {"username = alice\nhunter2\n", "line 2 is not NAME = VALUE"},
        {"username =\nhosts = *\n", "no username"},
        // Credentials without a scope would go to every host that answers: the user
        // must name the hosts, or say "*" in so many words.
        {std::string("username = alice\npassword = ") + kPassword + "\n", "add one naming the hosts"},
        {std::string("username = alice\npassword = ") + kPassword + "\n", "\"hosts = SERVER\""},
        {std::string("username = alice\npassword = ") + kPassword + "\nhosts = , \n", "line 3 names no host"},
    };
    for (const auto& c : cases) {
        const std::string message = refusal([&] { platform::parseCredentials(c.text); });
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
    }
}

// Each case makes something at one path, reads it and removes it. Only read permission for group
// or others counts against the mode: 0640 has the group's bit 0040 and 0604 the others' bit 0004,
// while 0620 has neither and is taken.
TEST(CredentialsFile, OnlyAPlainFileOfTheUsersOwnThatNoOneElseMayReadIsTaken) {
    const TempFolder folder;
    const std::string text = std::string("username = alice\npassword = ") + kPassword + "\nhosts = VAULT\n";
    const auto plain = [&](mode_t mode) {
        // The mode is captured by value because the outer call's parameter is gone by the time the
        // maker runs. The text lives as long as the test, so a reference to it will do.
        return [&, mode](const std::string& path) {
            std::ofstream(path) << text;
            ::chmod(path.c_str(), mode);
        };
    };
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* says; // "" when the file is taken
    } cases[] = {
        {"0600", plain(0600), ""},
        {"0400", plain(0400), ""},
        {"0700", plain(0700), ""},
        {"0620 (others may write, not read)", plain(0620), ""},
        {"0640", plain(0640), " is readable by group or others (mode 0640)"},
        {"0604", plain(0604), " is readable by group or others (mode 0604)"},
        {"0644", plain(0644), " is readable by group or others (mode 0644); the password in it must be yours alone: chmod 600"},
        // Opening a FIFO for reading waits for a writer: it must be refused at once.
        {"FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }, " is not a plain file"},
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }, " is not a plain file"},
        {"missing", [](const std::string&) {}, " cannot be read"},
        {"too large", [](const std::string& path) { std::ofstream(path) << std::string(70000, '#'); ::chmod(path.c_str(), 0600); },
         " is too large"},
        {"another user's",
         [&](const std::string& path) {
             // The content and mode are good here, which leaves the owner as the only ground for
             // refusal.
             plain(0600)(path);
             // As root the file is given away; as anyone else a root-owned file serves.
             if (::geteuid() == 0) {
                 EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0);
             } else {
                 std::filesystem::remove(path);
                 // The link is followed, so the owner of its target decides. Where that target is
                 // readable by others, as it usually is, the owner has to be reported ahead of the
                 // mode.
                 std::filesystem::create_symlink("/etc/hostname", path);
             }
         },
         " belongs to another user"},
        {"no hosts line",
         [&](const std::string& path) {
             // This file passes the checks on owner, kind and mode and fails only on its text, so
             // the message has the path first and the parser's complaint after it.
             std::ofstream(path) << "username = alice\npassword = " << kPassword << "\n";
             ::chmod(path.c_str(), 0600);
         },
         " is not usable: has no hosts line"},
    };
    for (const auto& c : cases) {
        const std::string path = (folder.path() / "credentials").string();
        c.make(path);
        const std::string message = refusal([&] { platform::readCredentialsFile(path); });
        if (*c.says == '\0') {
            EXPECT_EQ(message, "") << c.name;
            // refusal() drops the login it caused to be read, so the file is read a second time
            // for its content.
            EXPECT_EQ(loginText(platform::readCredentialsFile(path)), std::string("alice|") + kPassword + "||VAULT");
        } else {
            EXPECT_NE(message.find("the credentials file " + path + c.says), std::string::npos)
                << c.name << ": " << message;
        }
        EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
        // The next case needs the name free, as mkfifo and create_symlink fail on an existing one.
        // This removes the "folder" case too, does nothing for "missing", and takes a link without
        // its target.
        std::filesystem::remove_all(path);
    }
}

namespace {

// A keyring over a table of hosts and their logins, as the desktop's would answer.
class TableKeyring final : public platform::Keyring {
public:
    // The host is noted before the lookup, so misses are recorded as well. Names are compared
    // exactly, case included, and an unknown host gives null.
    std::shared_ptr<const SmbLogin> find(std::string_view host) override {
        asked.emplace_back(host);
        const auto found = kept.find(std::string(host));
        return found == kept.end() ? nullptr : found->second;
    }
    bool remember(std::string_view host, const SmbLogin& login) override {
        // Keeps a copy of the login, so the caller's may go away; a second login for the same host
        // replaces the first.
        kept[std::string(host)] = std::make_shared<const SmbLogin>(login);
        return true;
    }
    std::map<std::string, std::shared_ptr<const SmbLogin>> kept;
    // Hosts in the order they were asked about, repeats included.
    std::vector<std::string> asked;
};

} // namespace

TEST(UserLogin, AHostGetsTheFileInItsScopeElseItsKeyringEntryElseTheTicketElseAnonymous) {
    auto file = std::make_shared<SmbLogin>(SmbLogin::Kind::Password, "alice", "pw", "LAB");
    // The scope ignores case and takes '?' as one character, so "pc2" falls under "PC?".
    file->hosts = {"VAULT", "PC?"};
    const std::shared_ptr<const SmbLogin> scoped = file;
    const std::optional<std::string> ticket = "alice@LAB.TEST";
    TableKeyring keyring;
    keyring.remember("WINPC", SmbLogin(SmbLogin::Kind::Password, "bob", "kept", "WINPC"));
    // VAULT is in both the file's scope and the keyring, under different users, so the user in the
    // result shows which of the two won.
    keyring.remember("VAULT", SmbLogin(SmbLogin::Kind::Password, "carol", "kept", "OFFICE"));
    // A keyring without entries must lead on to the ticket, just as having no keyring does.
    TableKeyring empty;
    const struct {
        std::optional<std::string> principal;
        std::shared_ptr<const SmbLogin> file;
        TableKeyring* keyring;
        const char* host;
        SmbLogin::Kind kind;
        const char* user;
    } cases[] = {
        {std::nullopt, scoped, nullptr, "VAULT", SmbLogin::Kind::Password, "alice"},
        {std::nullopt, scoped, nullptr, "pc2", SmbLogin::Kind::Password, "alice"},
        {std::nullopt, scoped, nullptr, "ROGUE", SmbLogin::Kind::Anonymous, ""},
        {std::nullopt, scoped, nullptr, "", SmbLogin::Kind::Anonymous, ""},
        {std::nullopt, nullptr, nullptr, "VAULT", SmbLogin::Kind::Anonymous, ""},
        // The file is the user's word for its hosts; the ticket serves the rest, and a
        // host out of the file's scope never sees the file's password.
        {ticket, scoped, nullptr, "VAULT", SmbLogin::Kind::Password, "alice"},
        {ticket, scoped, nullptr, "ROGUE", SmbLogin::Kind::Kerberos, "alice@LAB.TEST"},
        {ticket, nullptr, nullptr, "ROGUE", SmbLogin::Kind::Kerberos, "alice@LAB.TEST"},
        // A keyring entry serves its own host, after the file and before the ticket.
        {std::nullopt, scoped, &keyring, "WINPC", SmbLogin::Kind::Password, "bob"},
        {ticket, nullptr, &keyring, "WINPC", SmbLogin::Kind::Password, "bob"},
        {ticket, scoped, &keyring, "VAULT", SmbLogin::Kind::Password, "alice"},
        {std::nullopt, scoped, &keyring, "ROGUE", SmbLogin::Kind::Anonymous, ""},
        {ticket, scoped, &keyring, "ROGUE", SmbLogin::Kind::Kerberos, "alice@LAB.TEST"},
        {ticket, nullptr, &empty, "WINPC", SmbLogin::Kind::Kerberos, "alice@LAB.TEST"},
    };
    // The cases run in table order and share one keyring, so its list grows across them: WINPC
    // twice, nothing for VAULT, then ROGUE twice.
    for (const auto& c : cases) {
        // The result is used without a null check: with no file, keyring or ticket to serve the
        // host, chooseLogin still gives an anonymous login.
        const std::shared_ptr<const SmbLogin> login = platform::chooseLogin(c.principal, c.file, c.keyring, c.host);
        EXPECT_EQ(login->kind, c.kind) << c.host;
        EXPECT_EQ(login->user, c.user) << c.host;
        if (c.kind != SmbLogin::Kind::Password) {
            EXPECT_EQ(login->password, "") << c.host;
        }
    }
    // The keyring is not asked about a host the file covers, nor about a nameless one.
    EXPECT_EQ(keyring.asked, (std::vector<std::string>{"WINPC", "WINPC", "ROGUE", "ROGUE"}));
}

// With no path given, an unset and an empty variable both mean that there is no file, which gives
// null and is no error.
TEST(UserLogin, TheCommandLinesFileComesBeforeTheVariables) {
    const TempFolder folder;
    const std::string mine = writeFile(folder, "mine", "username = mine\nhosts = *\n", 0600);
    const std::string variables = writeFile(folder, "variables", "username = variables\nhosts = *\n", 0600);
    // Mode 0644 makes this file one that is refused.
    const std::string open = writeFile(folder, "open", "username = open\nhosts = *\n", 0644);
    ::unsetenv("VARNOLET_AUTH_FILE");
    EXPECT_EQ(platform::credentialsFileLogin(std::nullopt), nullptr);
    ::setenv("VARNOLET_AUTH_FILE", "", 1);
    EXPECT_EQ(platform::credentialsFileLogin(std::nullopt), nullptr);
    ::setenv("VARNOLET_AUTH_FILE", variables.c_str(), 1);
    EXPECT_EQ(platform::credentialsFileLogin(std::nullopt)->user, "variables");
    // The variable still names the other file here, so the path passed in has to win.
    EXPECT_EQ(platform::credentialsFileLogin(mine)->user, "mine");
    ::setenv("VARNOLET_AUTH_FILE", open.c_str(), 1);
    // A file that is named but refused must throw. Null would look like no file at all, and the
    // user would go on without the login they asked for.
    EXPECT_THROW(platform::credentialsFileLogin(std::nullopt), SetupRefused);
    ::unsetenv("VARNOLET_AUTH_FILE");
}
