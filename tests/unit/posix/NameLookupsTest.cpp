// The walk's name lookups with a system resolver that is quick for some names, slow for
// one and silent for another: no name waits on another's resolver. Run in a network
// namespace of its own, where the local-network queries that follow a resolver's failure
// reach no one.
#include "platform/posix/lookup/NameLookups.h"
#include "tests/unit/posix/OwnNetwork.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

using platform::DiscoveryClock;
using platform::Ipv4Address;
using namespace std::chrono_literals;

// A resolver's answer for a name: in `after` from the question, or never (nullopt).
struct Scripted {
    std::optional<DiscoveryClock::duration> after;
    std::vector<Ipv4Address> addresses;
};

class ScriptedQuery final : public platform::ResolverQuery {
public:
    ScriptedQuery(const Scripted& script, std::string& dropped, std::string name)
        : script_(script), asked_(DiscoveryClock::now()), dropped_(dropped), name_(std::move(name)) {}
    ~ScriptedQuery() override {
        if (!answered_) dropped_ += name_ + " ";
    }
    std::optional<std::vector<Ipv4Address>> answer() override {
        if (!script_.after || DiscoveryClock::now() < asked_ + *script_.after) return std::nullopt;
        answered_ = true;
        return script_.addresses;
    }

private:
    Scripted script_;
    DiscoveryClock::time_point asked_;
    std::string& dropped_;
    std::string name_;
    bool answered_ = false;
};

std::string text(const std::vector<Ipv4Address>& addresses) {
    if (addresses.empty()) return "-";
    std::string out;
    for (const std::uint8_t byte : addresses.front()) out += (out.empty() ? "" : ".") + std::to_string(byte);
    return out;
}

TEST(NameLookups, ANameTheResolverIsSlowOrSilentOnHoldsUpNoOther) {
    const OwnNetworkRun run = runInOwnNetwork({}, [] {
        const std::map<std::string, Scripted> scripts = {
            {"QUICK", {0ms, {{198, 18, 0, 1}}}},
            {"SLOW", {300ms, {{198, 18, 0, 2}}}},
            {"SILENT", {std::nullopt, {}}},
            {"UNKNOWN", {0ms, {}}},
            {"LATER", {100ms, {{198, 18, 0, 3}}}},
            {"PENDING", {std::nullopt, {}}},
        };
        std::string dropped;
        const auto loop = std::make_shared<platform::PollLoop>();
        platform::NameLookups names(loop, nullptr, {}, nullptr,
                                    [&](const std::string& name) {
                                        return std::make_unique<ScriptedQuery>(scripts.at(name), dropped, name);
                                    });
        for (const char* name : {"QUICK", "SLOW", "SILENT", "UNKNOWN"}) names.start(name);
        std::string out;
        const auto pending = [&](const char* name) { return names.found(name) ? "" : std::string(name) + " pending, "; };
        // The quick name is in at once, its lookup waits for no other.
        out += "QUICK " + text(names.lookup("QUICK")) + ", " + pending("SLOW") + pending("SILENT");
        out += "SLOW " + text(names.lookup("SLOW")) + ", " + pending("SILENT");
        // Asked later than SILENT, its own wait would end later too.
        names.start("PENDING");
        // A resolver that knows no such name hands over to the local networks at once, one
        // that stays silent only at its bound; neither then finds anyone here.
        out += "UNKNOWN " + text(names.lookup("UNKNOWN")) + ", ";
        const auto start = DiscoveryClock::now();
        out += "SILENT " + text(names.lookup("SILENT"));
        const auto waited = DiscoveryClock::now() - start;
        out += waited < 10s ? ", bounded" : ", unbounded";
        // Once SILENT has shown the DNS server silent, a name still waiting for it gives
        // up at the loop's next turns, not at its own time.
        const auto turns = DiscoveryClock::now() + 200ms;
        loop->run({}, turns, turns, [&] { return names.found("PENDING").has_value(); });
        out += names.found("PENDING") ? ", PENDING " + text(*names.found("PENDING")) + " with it" : ", PENDING waits on";
        // The DNS server has shown itself silent: a later name gets no more than what the
        // resolver knows at once. A dotted address is its own answer.
        const auto later = DiscoveryClock::now();
        out += ", LATER " + text(names.lookup("LATER"));
        out += DiscoveryClock::now() - later < 1500ms ? " at once" : " after the resolver's wait";
        out += ", 198.18.0.9 " + text(names.lookup("198.18.0.9"));
        out += ", dropped: " + dropped;
        return out;
    });
    if (!run.ran) GTEST_SKIP() << "no namespace of our own: " << run.text;
    EXPECT_EQ(run.text, "QUICK 198.18.0.1, SLOW pending, SILENT pending, SLOW 198.18.0.2, SILENT pending, UNKNOWN -, "
                        "SILENT -, bounded, PENDING - with it, LATER - at once, 198.18.0.9 198.18.0.9, "
                        "dropped: SILENT PENDING LATER ");
}

// A host with credentials whose DNS answer is slow, and a device announcing its name:
// the resolver's answer is waited for past the usual bound and wins; a name without
// credentials takes the announcement at once.
TEST(NameLookups, ForAHostWithCredentialsASlowResolverStillWinsOverAnAnnouncement) {
    const OwnNetworkRun run = runInOwnNetwork({}, [] {
        const std::map<std::string, Scripted> scripts = {{"FILER", {2500ms, {{198, 18, 0, 5}}}}};
        auto learned = std::make_shared<platform::LearnedAddresses>();
        learned->learn("FILER", {198, 18, 0, 66});
        learned->learn("PRINTER", {198, 18, 0, 77});
        std::string dropped;
        platform::NameLookups names(
            std::make_shared<platform::PollLoop>(), learned, [](std::string_view name) { return name == "FILER"; },
            nullptr, [&](const std::string& name) {
                return std::make_unique<ScriptedQuery>(scripts.at(name), dropped, name);
            });
        return "FILER " + text(names.lookup("FILER")) + ", PRINTER " + text(names.lookup("PRINTER"));
    });
    if (!run.ran) GTEST_SKIP() << "no namespace of our own: " << run.text;
    EXPECT_EQ(run.text, "FILER 198.18.0.5, PRINTER 198.18.0.77");
}

// glibc's resolver on the hosts file (no packet leaves the machine for "localhost"), with
// queries dropped before their answer is read beside it (the sanitizer build runs it too).
TEST(NameLookups, TheSystemResolverAnswersFromTheHostsFileAndLetsQueriesGo) {
    for (int i = 0; i < 20; ++i) platform::askSystemResolver("localhost");
    const std::unique_ptr<platform::ResolverQuery> query = platform::askSystemResolver("localhost");
    const auto end = DiscoveryClock::now() + 5s;
    std::optional<std::vector<Ipv4Address>> answer;
    while (!(answer = query->answer()) && DiscoveryClock::now() < end) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(answer);
    EXPECT_EQ(text(*answer), "127.0.0.1");
    EXPECT_EQ(query->answer(), answer) << "asked again, the same answer";
}

} // namespace
