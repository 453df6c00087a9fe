// The login dialog's rules over a scan, with a scripted user, a keyring in memory and
// hosts that take one password each.
#include "platform/posix/credentials/AskedLogins.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

using platform::AskedLogins;
using platform::LoginAnswer;
using platform::LoginQuestion;
using platform::SmbLogin;
using Choice = LoginAnswer::Choice;

// A user who answers each dialog from a script; no script left: Skip.
class ScriptedUser final : public platform::LoginPrompt {
public:
    LoginAnswer ask(const LoginQuestion& question) override {
        // Recorded before the script is looked at, so a dialog the test did not expect still shows
        // in the count.
        asked.push_back(question);
        if (script.empty()) return {};
        LoginAnswer answer = script.front();
        script.pop_front();
        return answer;
    }
    std::deque<LoginAnswer> script;
    std::vector<LoginQuestion> asked;
};

// User and domain are fixed, so the password alone decides whether one of the Hosts takes the
// login.
LoginAnswer typed(const std::string& password, bool remember = false, bool everyHost = false) {
    LoginAnswer answer;
    answer.choice = Choice::LogIn;
    answer.login = SmbLogin(SmbLogin::Kind::Password, "alice", password, "OFFICE");
    answer.remember = remember;
    answer.everyHost = everyHost;
    return answer;
}

LoginAnswer chose(Choice choice) {
    LoginAnswer answer;
    answer.choice = choice;
    return answer;
}

// Stores under whatever string it is handed, which lets the tests see that logins are filed by
// host name and not by address. A second remember() for a host replaces the first.
class MemoryKeyring final : public platform::Keyring {
public:
    std::shared_ptr<const SmbLogin> find(std::string_view host) override {
        const auto found = kept.find(std::string(host));
        // Hands out a copy, so a login found earlier does not change when its entry is replaced.
        return found == kept.end() ? nullptr : std::make_shared<const SmbLogin>(found->second);
    }
    bool remember(std::string_view host, const SmbLogin& login) override {
        kept.insert_or_assign(std::string(host), login);
        return true;
    }
    std::map<std::string, SmbLogin> kept;
};

// Hosts by address, each taking alice with its own password; the passwords tried.
struct Hosts {
    // The returned function keeps a pointer to this object, which must outlive it. The try is
    // noted before the password is looked up, and at() throws for an address without one, so a try
    // on a host the test did not set up cannot pass unnoticed.
    AskedLogins::Try at(const std::string& address) {
        return [this, address](const std::shared_ptr<const SmbLogin>& login) {
            tried.push_back(address + " " + login->password);
            return passwords.at(address) == login->password ? AskedLogins::Attempt::Taken
                                                             : AskedLogins::Attempt::Refused;
        };
    }
    std::map<std::string, std::string> passwords{{"198.18.0.14", "vault"}, {"198.18.0.15", "keep"}};
    std::vector<std::string> tried;
};

// `asked` is built from the two members above it, so they must stay declared first. The tests keep
// their own hold on both to read afterwards what was asked and stored.
struct Fixture {
    std::shared_ptr<ScriptedUser> user = std::make_shared<ScriptedUser>();
    std::shared_ptr<MemoryKeyring> keyring = std::make_shared<MemoryKeyring>();
    AskedLogins asked{user, keyring};
    Hosts hosts;

    // Stands for a scan that was refused by a host and now wants a login: true when the host took
    // one. The question starts with no earlier refusal and with user and domain empty.
    bool refuse(const std::string& name, const std::string& address) {
        return asked.logIn({name, address, false, "", ""}, hosts.at(address));
    }
};

TEST(AskedLogins, ALoginTheHostTakesIsKeptForThatAddressAloneAndRememberedOnlyWhenAsked) {
    for (const bool remember : {false, true}) {
        Fixture f;
        f.user->script = {typed("vault", remember)};
        EXPECT_TRUE(f.refuse("VAULT", "198.18.0.14"));
        ASSERT_EQ(f.user->asked.size(), 1u);
        EXPECT_EQ(f.user->asked[0].host, "VAULT");
        EXPECT_EQ(f.user->asked[0].address, "198.18.0.14");
        EXPECT_FALSE(f.user->asked[0].refused);
        const std::shared_ptr<const SmbLogin> taken = f.asked.takenBy("198.18.0.14");
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->kind, SmbLogin::Kind::Password);
        EXPECT_EQ(taken->user, "alice");
        EXPECT_EQ(taken->domain, "OFFICE");
        // The login is filed under the address that took it, so another host gets nothing from it.
        EXPECT_FALSE(f.asked.takenBy("198.18.0.15"));
        // It outlives the scan: the next one visits the host with it.
        f.asked.newScan();
        // Compares the pointers: the same login object is still held, not an equal one made anew.
        EXPECT_EQ(f.asked.takenBy("198.18.0.14"), taken);
        if (remember) {
            ASSERT_EQ(f.keyring->kept.size(), 1u);
            EXPECT_EQ(f.keyring->kept.begin()->first, "VAULT");
            EXPECT_EQ(f.keyring->kept.begin()->second.password, "vault");
        } else {
            EXPECT_TRUE(f.keyring->kept.empty());
        }
    }
}

TEST(AskedLogins, AWrongPasswordAsksAgainThreeAsksAtMost) {
    Fixture f;
    // The fourth answer would be right. If the asking went on past three, the call would return
    // true and the list of tries would be longer.
    f.user->script = {typed("a", true), typed("b", true), typed("c", true), typed("vault", true)};
    EXPECT_FALSE(f.refuse("VAULT", "198.18.0.14"));
    EXPECT_EQ(f.hosts.tried, (std::vector<std::string>{"198.18.0.14 a", "198.18.0.14 b", "198.18.0.14 c"}));
    ASSERT_EQ(f.user->asked.size(), 3u);
    EXPECT_FALSE(f.user->asked[0].refused);
    EXPECT_TRUE(f.user->asked[0].user.empty());
    for (std::size_t i : {1u, 2u}) {
        EXPECT_TRUE(f.user->asked[i].refused);
        // The user name and domain come back for the next try; the password does not.
        EXPECT_EQ(f.user->asked[i].user, "alice");
        EXPECT_EQ(f.user->asked[i].domain, "OFFICE");
    }
    EXPECT_FALSE(f.asked.takenBy("198.18.0.14"));
    EXPECT_TRUE(f.keyring->kept.empty()) << "a refused password is not remembered";
    // Given up for this scan; the next scan asks again, and the second try may serve.
    EXPECT_FALSE(f.refuse("VAULT", "198.18.0.14"));
    // The right password is still waiting in the script, so another dialog would have let the
    // login through.
    EXPECT_EQ(f.user->asked.size(), 3u);
    f.asked.newScan();
    // Replaces the answer left over from the first scan; two more dialogs bring the count from 3
    // to 5.
    f.user->script = {typed("x"), typed("vault")};
    EXPECT_TRUE(f.refuse("VAULT", "198.18.0.14"));
    EXPECT_EQ(f.user->asked.size(), 5u);
}

TEST(AskedLogins, SkipLeavesOneHostOutSkipAllTheRestOfTheScan) {
    Fixture f;
    f.user->script = {chose(Choice::Skip), typed("keep")};
    EXPECT_FALSE(f.refuse("VAULT", "198.18.0.14"));
    // A second dialog here would also use up the answer meant for KEEP, and the next check would
    // fail.
    EXPECT_FALSE(f.refuse("VAULT", "198.18.0.14")) << "skipped for this scan: not asked twice";
    EXPECT_TRUE(f.refuse("KEEP", "198.18.0.15"));
    EXPECT_EQ(f.user->asked.size(), 2u);

    f.asked.newScan();
    f.user->script = {chose(Choice::SkipAll)};
    EXPECT_FALSE(f.refuse("VAULT", "198.18.0.14"));
    // This host has no password in the fixture, so a try would throw; after Skip all, neither the
    // user nor the host is bothered.
    EXPECT_FALSE(f.refuse("OTHER", "198.18.0.16"));
    EXPECT_EQ(f.user->asked.size(), 3u);
    // The one try is KEEP's in the first scan.
    EXPECT_EQ(f.hosts.tried.size(), 1u) << "nothing tried after Skip all";
    // A host whose login was taken and then refused (its password changed) is asked
    // about again in the next scan.
    f.asked.newScan();
    // KEEP took "keep" in the first scan. That earlier success must not stand in the way of a new
    // dialog.
    f.hosts.passwords["198.18.0.15"] = "changed";
    f.user->script = {typed("changed")};
    EXPECT_TRUE(f.refuse("KEEP", "198.18.0.15"));
    EXPECT_EQ(f.user->asked.size(), 4u);
}

TEST(AskedLogins, ALoginForEveryHostIsTriedOnTheOthersOfThisScanOnlyAndRememberedForItsOwnHost) {
    Fixture f;
    // Gives the second host the password of the first and the third a different one, so the shared
    // login succeeds once and is refused once.
    f.hosts.passwords["198.18.0.15"] = "vault";
    f.hosts.passwords["198.18.0.16"] = "other";
    f.user->script = {typed("vault", true, true), typed("other")};
    EXPECT_TRUE(f.refuse("VAULT", "198.18.0.14"));
    EXPECT_TRUE(f.refuse("KEEP", "198.18.0.15")) << "taken without asking";
    EXPECT_EQ(f.user->asked.size(), 1u);
    // A host that refuses it gets the dialog.
    EXPECT_TRUE(f.refuse("OTHER", "198.18.0.16"));
    EXPECT_EQ(f.user->asked.size(), 2u);
    EXPECT_FALSE(f.user->asked[1].refused) << "the first ask for this host";
    EXPECT_EQ(f.hosts.tried, (std::vector<std::string>{"198.18.0.14 vault", "198.18.0.15 vault",
                                                       "198.18.0.16 vault", "198.18.0.16 other"}));
    // KEEP took the same login, yet only the host it was typed for is stored; the login for OTHER
    // was typed without asking to remember it.
    ASSERT_EQ(f.keyring->kept.size(), 1u);
    EXPECT_EQ(f.keyring->kept.begin()->first, "VAULT");
    // The next scan: hosts that took it keep it; a new host refusing guests is asked.
    f.asked.newScan();
    // The new host would take "vault", so a shared login that outlived its scan would make the
    // next call return true. The script is empty by now, so the dialog ends in a skip.
    f.hosts.passwords["198.18.0.17"] = "vault";
    EXPECT_FALSE(f.refuse("NEW", "198.18.0.17"));
    EXPECT_EQ(f.user->asked.size(), 3u);
    EXPECT_EQ(f.hosts.tried.size(), 4u) << "the login for every host went with its scan";
}

TEST(AskedLogins, WithoutAPromptNobodyIsAskedAndAFailureOtherThanARefusalEndsTheAsking) {
    Hosts hosts;
    // Both the prompt and the keyring may be null. With nobody to ask there is no login to offer,
    // so the host is not tried.
    AskedLogins silent(nullptr, nullptr);
    EXPECT_FALSE(silent.logIn({"VAULT", "198.18.0.14", false, "", ""}, hosts.at("198.18.0.14")));
    EXPECT_TRUE(hosts.tried.empty());

    auto user = std::make_shared<ScriptedUser>();
    // The second answer is there to be left over: if a failure counted as a refusal, the user
    // would be asked again and both counts below would be higher.
    user->script = {typed("x"), typed("vault")};
    AskedLogins asked(user, nullptr);
    int tries = 0;
    EXPECT_FALSE(asked.logIn({"VAULT", "198.18.0.14", false, "", ""}, [&](const std::shared_ptr<const SmbLogin>&) {
        ++tries;
        return AskedLogins::Attempt::Failed;
    }));
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(user->asked.size(), 1u);
}

} // namespace
