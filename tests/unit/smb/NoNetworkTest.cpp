// The SMB services where there is no network: a namespace of the test's own that has
// nothing but loopback, so no query leaves the machine.
#include "platform/posix/smb/SmbServices.h"

#include "tests/unit/posix/OwnNetwork.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string code(std::uint32_t result) { return std::to_string(result); }

// Each step adds its result to one line of text, so the single comparison at the end shows how far
// the services got. The root must still open with nothing but loopback; only what lies below it
// fails.
TEST(NoNetwork, TheProviderHasNoWorkgroupsAndNoHostIsFound) {
    const OwnNetworkRun run = runInOwnNetwork({}, [] {
        platform::PlatformServices services;
        platform::addSmbServices(services);
        std::unique_ptr<platform::ResourceEnumeration> enumeration;
        std::string seen = "root " + code(services.network->openEnum(2, 0, 2, nullptr, enumeration));

        std::vector<unsigned char> block(1920);
        std::uint32_t count = 1;
        std::uint32_t size = 1888;
        // If no record comes back, the provider part is missing from the text and the final
        // comparison fails.
        if (enumeration && enumeration->enumResource(count, block.data(), size) == platform::NO_ERROR && count == 1) {
            platform::NetResource provider;
            // Copies the record's pointers, not the text they lead to, so block has to stay
            // untouched while provider is in use.
            std::memcpy(&provider, block.data(), sizeof provider);
            std::unique_ptr<platform::ResourceEnumeration> workgroups;
            seen += ", provider " + code(services.network->openEnum(2, 0, 2, &provider, workgroups));
        }
        platform::NetResource host;
        // A record with nothing but a remote name is enough to ask for a host's shares.
        host.lpRemoteName = R"(\\198.18.0.11)";
        std::unique_ptr<platform::ResourceEnumeration> shares;
        seen += ", host " + code(services.network->openEnum(2, 0, 3, &host, shares));

        seen += ", PC1 resolves to " + std::to_string(services.hosts->lookup("PC1").size()) + " addresses";
        platform::FindData first;
        seen += services.files->findFirst(R"(\\PC1\DOCS\*.*)", first) ? ", a listing" : ", no listing";
        return seen;
    });
    if (!run.ran) GTEST_SKIP() << "no namespace of our own: " << run.text;
    EXPECT_EQ(run.text, "root 0, provider 1222, host 53, PC1 resolves to 0 addresses, no listing");
}

} // namespace
