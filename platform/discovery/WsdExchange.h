#pragma once
// One search for computers over WS-Discovery, without the sockets: the Probe, a
// Resolve for each endpoint that answered without a transport address, a metadata
// Get for each endpoint with one, and the computers their answers name. Repeated
// datagrams are dropped by MessageID, answers are taken only when they relate to a
// request of this search.
#include "platform/discovery/DiscoveredHost.h"
#include "platform/discovery/HttpMessage.h"
#include "platform/discovery/Ipv4Subnet.h"
#include "platform/discovery/XmlTree.h"

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A metadata Get to make over TCP.
struct WsdFetch {
    std::string endpoint;
    std::string messageId;
    HttpTarget target;
    std::string request; // the whole HTTP request
};

// Largest datagram read; SOAP over UDP keeps to one datagram.
inline constexpr std::size_t WSD_MAX_DATAGRAM = std::size_t{32} * 1024;
// Most endpoints followed in one search.
inline constexpr std::size_t WSD_MAX_ENDPOINTS = 64;

class WsdExchange {
public:
    // `makeId` gives a fresh message id (urn:uuid:...) on each call; `subnets` are the
    // client's own, where the hosts whose metadata it fetches live.
    WsdExchange(XmlParser& xml, std::function<std::string()> makeId, std::vector<Ipv4Subnet> subnets);

    // The Probe to send to the multicast group, once per interface.
    const std::string& probe() const { return probe_; }

    struct Reaction {
        std::vector<std::string> multicast; // Resolves to send to the group
        std::vector<WsdFetch> fetches;
    };
    // A datagram that came from `from`. A transport address is followed only where
    // wsdGetAllowed lets a Get go (WsdGetTarget.h).
    Reaction received(std::string_view datagram, const Ipv4Address& from);

    // The body of the answer to `fetch`; a fetch that failed is simply never passed.
    void fetched(const WsdFetch& fetch, std::string_view body);

    // Whether a Resolve it asked for has had no usable answer yet.
    bool resolving() const { return !resolving_.empty(); }

    // The computers found so far, each name (ignoring case) once, in order of answer.
    const std::vector<DiscoveredHost>& hosts() const { return hosts_; }

private:
    std::vector<WsdFetch> follow(const std::vector<std::string>& xaddrs, const std::string& endpoint,
                                 const Ipv4Address& from);

    XmlParser& xml_;
    std::function<std::string()> makeId_;
    std::vector<Ipv4Subnet> subnets_;
    std::string probeId_;
    std::string probe_;
    std::set<std::string> seen_;                     // message ids already read
    std::set<std::string> endpoints_;                // endpoints already followed
    std::map<std::string, std::string> resolving_;   // Resolve's message id -> endpoint
    std::vector<DiscoveredHost> hosts_;
};

} // namespace platform
