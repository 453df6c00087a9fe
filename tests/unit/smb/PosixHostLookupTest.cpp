// The order of the host lookup: what discovery learned in the walk comes before every
// name service. Asked for names that the hosts file answers, so nothing leaves the
// machine.
#include "platform/posix/lookup/PosixHostLookup.h"

#include <gtest/gtest.h>

using platform::Ipv4Address;

namespace {

TEST(PosixHostLookup, LearnedAddressesComeFirstThenTheNameServices) {
    auto learned = std::make_shared<platform::LearnedAddresses>();
    platform::PosixHostLookup hosts(learned);
    const struct {
        const char* name;
        std::vector<Ipv4Address> expected;
    } before[] = {
        {"localhost", {{127, 0, 0, 1}}},
        {"LOCALHOST", {{127, 0, 0, 1}}},
    };
    for (const auto& c : before) EXPECT_EQ(hosts.lookup(c.name), c.expected) << c.name;

    learned->learn("LocalHost", {198, 19, 7, 9});
    for (const char* name : {"localhost", "LOCALHOST"})
        EXPECT_EQ(hosts.lookup(name), (std::vector<Ipv4Address>{{198, 19, 7, 9}})) << name;

    // A new walk forgets what the last one learned.
    learned->clear();
    EXPECT_EQ(hosts.lookup("localhost"), (std::vector<Ipv4Address>{{127, 0, 0, 1}}));
    EXPECT_TRUE(platform::PosixHostLookup().lookup(nullptr).empty());
}

TEST(PosixHostLookup, AnAnnouncementNeverReplacesTheResolversAnswerForAHostWithCredentials) {
    auto learned = std::make_shared<platform::LearnedAddresses>();
    platform::PosixHostLookup hosts(learned, [](std::string_view name) { return name == "localhost"; });
    learned->learn("localhost", {198, 19, 7, 9});
    const struct {
        const char* name;
        std::vector<Ipv4Address> expected;
    } cases[] = {
        // In scope: the hosts file's answer stands.
        {"localhost", {{127, 0, 0, 1}}},
        // Out of scope (the predicate takes the lower-case name only): what discovery
        // learned comes first, as before.
        {"LOCALHOST", {{198, 19, 7, 9}}},
    };
    for (const auto& c : cases) EXPECT_EQ(hosts.lookup(c.name), c.expected) << c.name;
}

TEST(PosixHostLookup, EachNameFoundIsNotedWithTheAddressItLedTo) {
    auto resolved = std::make_shared<platform::ResolvedNames>();
    auto learned = std::make_shared<platform::LearnedAddresses>();
    learned->learn("VAULT", {198, 19, 7, 14});
    platform::PosixHostLookup hosts(learned, {}, resolved);
    for (const char* name : {"localhost", "LOCALHOST", "vault", "VAULT"}) hosts.lookup(name);
    EXPECT_EQ(resolved->namesOf({127, 0, 0, 1}), (std::vector<std::string>{"localhost"}));
    EXPECT_EQ(resolved->namesOf({198, 19, 7, 14}), (std::vector<std::string>{"vault"}));
    EXPECT_TRUE(resolved->namesOf({198, 19, 7, 15}).empty());
}

} // namespace
