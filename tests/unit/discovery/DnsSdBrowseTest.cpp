/*
 * Checks the step from DNS-SD records to servers. A browse is fed with add() in as many rounds as
 * needed: a PTR record names an instance, its SRV record the host and an A record the address.
 * After each round openQuestions() gives what is still missing, and hosts() only those servers
 * whose chain is complete.
 */
#include "platform/discovery/DnsSdBrowse.h"

#include "tests/unit/discovery/Recorded.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The fields are name, type, target, port and address; a PTR record carries the service type as
// its name and the instance as its target.
DnsRecord ptr(const DnsName& instance) { return {smbServiceType(), DNS_TYPE_PTR, instance, 0, {}}; }
DnsRecord srv(const DnsName& instance, const DnsName& host) { return {instance, DNS_TYPE_SRV, host, 445, {}}; }
DnsRecord a(const DnsName& host, Ipv4Address address) { return {host, DNS_TYPE_A, {}, 0, address}; }

DnsName myNas() { return {"My NAS", "_smb", "_tcp", "local"}; }
DnsName nasHost() { return {"nas", "local"}; }

TEST(DnsSdBrowse, RecordedAnswersGiveTheirServers) {
    DnsSdBrowse browse;
    for (const char* name : {"nas2-mdns-ptr.bin", "both3-mdns-ptr.bin"})
        browse.add(readDnsAnswer(recordedBytes(name), 0x1234).value_or(std::vector<DnsRecord>{}));
    EXPECT_TRUE(browse.openQuestions().empty());
    EXPECT_EQ(browse.hosts(), (std::vector<DiscoveredHost>{{"nas2", HostGroupKind::Workgroup, "", {198, 19, 7, 22}},
                                                           {"both3", HostGroupKind::Workgroup, "", {198, 19, 7, 23}}}));
}

TEST(DnsSdBrowse, AsksForWhatIsMissingOnce) {
    DnsSdBrowse browse;
    browse.add({ptr(myNas()), ptr(myNas())});
    EXPECT_EQ(browse.openQuestions(), (std::vector<DnsQuestion>{{myNas(), DNS_TYPE_SRV}}));
    EXPECT_TRUE(browse.hosts().empty());
    // Two instances on one host: one question for its address.
    const DnsName second{"Other", "_smb", "_tcp", "local"};
    // The second SRV record spells the host "NAS", which must count as the same host as "nas".
    browse.add({ptr(second), srv(myNas(), nasHost()), srv(second, {"NAS", "local"})});
    EXPECT_EQ(browse.openQuestions(), (std::vector<DnsQuestion>{{nasHost(), DNS_TYPE_A}}));
    browse.add({a(nasHost(), {10, 0, 0, 5})});
    EXPECT_TRUE(browse.openQuestions().empty());
    EXPECT_EQ(browse.hosts(), (std::vector<DiscoveredHost>{{"nas", HostGroupKind::Workgroup, "", {10, 0, 0, 5}}}));
}

TEST(DnsSdBrowse, KeepsToSmbAndToSafeNames) {
    DnsSdBrowse browse;
    const DnsName printer{"Printer", "_ipp", "_tcp", "local"};
    // PTR, SRV and A are all there, so only the service type can keep this host out.
    browse.add({{{"_ipp", "_tcp", "local"}, DNS_TYPE_PTR, printer, 0, {}}, srv(printer, nasHost()), a(nasHost(), {10, 0, 0, 5})});
    EXPECT_TRUE(browse.hosts().empty());
    const DnsName slashed{"x", "_smb", "_tcp", "local"};
    // Again a complete chain, this time of the right service, so it is the backslash in the host
    // name that rules it out.
    browse.add({ptr(slashed), srv(slashed, {"a\\b", "local"}), a({"a\\b", "local"}, {10, 0, 0, 6})});
    EXPECT_TRUE(browse.hosts().empty());
    // A flood of instances stops at the limit.
    DnsSdBrowse flooded;
    // The instances have different names and no SRV record, so each one that is kept leaves one
    // open question, and the number of questions tells how many were kept.
    for (std::size_t i = 0; i < DNSSD_MAX_INSTANCES + 10; ++i)
        flooded.add({ptr({std::to_string(i), "_smb", "_tcp", "local"})});
    EXPECT_EQ(flooded.openQuestions().size(), DNSSD_MAX_INSTANCES);
}

} // namespace
