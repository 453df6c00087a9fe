/*
 * Builds the expected discovery results from the hosts table's rows, one entry per announced host
 * in table order.
 */
#include "tests/lab/discovery/AnnouncedHosts.h"

#include "tests/lab/LabHosts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>

std::vector<AnnouncedHost> announcedHosts() {
    std::vector<AnnouncedHost> out;
    for (const lab::Host& h : lab::hosts(VARNOLET_LAB_DIR)) {
        // Commas at both ends let a search match whole traits only: "avahi,wsdd" becomes
        // ",avahi,wsdd,", so the last one is found too.
        const std::string traits = "," + h.traits + ",";
        AnnouncedHost host;
        host.wsdd = traits.find(",wsdd,") != std::string::npos;
        host.avahi = traits.find(",avahi,") != std::string::npos;
        if (!host.wsdd && !host.avahi) continue;
        host.netbios = h.role == "master" || h.role == "member" || h.role == "login";
        host.host.name = h.name;
        in_addr parsed{};
        EXPECT_EQ(::inet_pton(AF_INET, h.address.c_str(), &parsed), 1) << h.name << ": " << h.address;
        // inet_pton writes network byte order, so the first octet lands at index 0.
        std::memcpy(host.host.address.data(), &parsed, 4);
        host.host.group = h.workgroup;
        if (traits.find(",domain,") != std::string::npos) host.host.groupKind = platform::HostGroupKind::Domain;
        out.push_back(host);
    }
    return out;
}
