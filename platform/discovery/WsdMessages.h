#pragma once
// The WS-Discovery and WS-Transfer messages of a search for computers: the Probe for
// devices, the Resolve of an endpoint, the metadata Get, and the reading of their
// answers. Pure functions over texts and parsed trees; the sending lives in the
// adapters.
#include "platform/discovery/DiscoveredHost.h"
#include "platform/discovery/XmlTree.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr Ipv4Address WSD_MULTICAST_GROUP{239, 255, 255, 250};
inline constexpr std::uint16_t WSD_PORT = 3702;

// A Probe for exactly `wsdp:Device`: responders answer nothing else.
std::string wsdProbe(std::string_view messageId);
// A Resolve of the endpoint `endpoint` (such as urn:uuid:...).
std::string wsdResolve(std::string_view messageId, std::string_view endpoint);
// The body of the metadata Get sent to the endpoint's transport address.
std::string wsdGetMetadata(std::string_view messageId, std::string_view endpoint);

enum class WsdAction { ProbeMatches, ResolveMatches, GetResponse, Other };

struct WsdMatch {
    std::string endpoint;             // wsa:EndpointReference/wsa:Address
    std::vector<std::string> xaddrs;  // transport addresses; often none in a ProbeMatch
};

struct WsdMessage {
    WsdAction action = WsdAction::Other;
    std::string messageId;
    std::string relatesTo;
    std::vector<WsdMatch> matches; // ProbeMatches and ResolveMatches only
};

// Most matches read from one message; a responder speaks for itself, rarely more.
inline constexpr std::size_t WSD_MAX_MATCHES = 16;
// Longest endpoint address, message id or XAddrs text accepted.
inline constexpr std::size_t WSD_MAX_TEXT = 512;

// Reads a SOAP envelope. Nothing when it is no SOAP 1.2 envelope with a MessageID, or
// when a text breaks its limit; matches without an endpoint address are left out.
std::optional<WsdMessage> readWsdMessage(const XmlElement& envelope);

// The computer of a metadata answer: pub:Computer, `NAME/Workgroup:WG` or
// `NAME/Domain:D`, found anywhere in the body. Nothing when it is missing or not of
// that form, or a part is empty, too long or holds a control character or separator.
struct WsdComputer {
    std::string name;
    HostGroupKind groupKind = HostGroupKind::Workgroup;
    std::string group;
    bool operator==(const WsdComputer&) const = default;
};
std::optional<WsdComputer> parseWsdComputer(std::string_view text);
std::optional<WsdComputer> readWsdComputer(const XmlElement& envelope);

// `text` with the five XML special characters escaped.
std::string xmlEscape(std::string_view text);

} // namespace platform
