#pragma once
// The network neighbourhood over libsmbclient: the root holds the SMB provider, the
// provider its workgroups, each workgroup its servers, each server its shares.
// Browse lists are read over SMB1 (servers serve them over nothing else), shares over
// the best protocol the server offers. Every scope is taken as the global network.
#include "platform/NetworkEnumeration.h"
#include "platform/posix/smb/SmbSession.h"

#include <memory>

namespace platform {

class SmbNetworkEnumeration final : public NetworkEnumeration {
public:
    explicit SmbNetworkEnumeration(std::shared_ptr<SmbSession> session);

    std::uint32_t openEnum(std::uint32_t scope, std::uint32_t type, std::uint32_t usage, const NetResource* container,
                           std::unique_ptr<ResourceEnumeration>& enumeration) override;

private:
    std::shared_ptr<SmbSession> session_;
};

} // namespace platform
