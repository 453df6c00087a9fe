/*
 * Reads the tab-separated host table named by VARNOLET_FIXTURE_HOSTS into the list the discovery
 * tests expect. Each line gives name, address, group and daemons, in that order; empty lines and
 * lines starting with # are skipped. An unreadable file or a bad address records a test failure
 * but does not stop the reading.
 */
#include "tests/discovery/FixtureHosts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <fstream>
#include <sstream>

std::vector<FixtureHost> fixtureHosts() {
    std::ifstream in(VARNOLET_FIXTURE_HOSTS);
    EXPECT_TRUE(in) << "cannot read " << VARNOLET_FIXTURE_HOSTS;
    std::vector<FixtureHost> hosts;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, address, group, by;
        std::getline(fields, name, '\t');
        std::getline(fields, address, '\t');
        std::getline(fields, group, '\t');
        std::getline(fields, by, '\t');
        FixtureHost host;
        host.host.name = name;
        in_addr parsed{};
        EXPECT_EQ(::inet_pton(AF_INET, address.c_str(), &parsed), 1) << line;
        std::memcpy(host.host.address.data(), &parsed, 4);
        // "DOMAIN:LAB" becomes kind Domain with group "LAB"; a plain "LAB" keeps the default kind,
        // and "-" leaves the group unset as well.
        if (group.rfind("DOMAIN:", 0) == 0) {
            host.host.groupKind = platform::HostGroupKind::Domain;
            host.host.group = group.substr(7);
        } else if (group != "-") {
            host.host.group = group;
        }
        host.wsdd = by.find("wsdd") != std::string::npos;
        host.avahi = by.find("avahi") != std::string::npos;
        hosts.push_back(host);
    }
    return hosts;
}
