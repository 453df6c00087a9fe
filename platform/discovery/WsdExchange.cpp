/*
 * Turns the datagrams of a search into the next requests to send, and the metadata answers into a
 * list of computers. The caller sends probe(), passes each datagram to received(), performs the
 * Resolves and Gets that come back, and hands each Get's answer body to fetched(). The message ids
 * made for the Probe, the Resolves and the Gets tie an answer to its request, so they are kept
 * until that answer is read.
 */
#include "platform/discovery/WsdExchange.h"

#include "platform/discovery/HostNames.h"
#include "platform/discovery/WsdGetTarget.h"
#include "platform/discovery/WsdMessages.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace platform {
namespace {

// Message ids remembered; a flood beyond this is not read at all.
constexpr std::size_t kMaxSeen = 4096;

} // namespace

// The members are initialised in the order of their declaration: makeId_ must stand before
// probeId_, which calls it, and probeId_ before probe_, which is built from it.
WsdExchange::WsdExchange(XmlParser& xml, std::function<std::string()> makeId, std::vector<Ipv4Subnet> subnets)
    : xml_(xml), makeId_(std::move(makeId)), subnets_(std::move(subnets)), probeId_(makeId_()),
      probe_(wsdProbe(probeId_)) {}

// Gives at most one fetch, for the first URL that parses and that wsdGetAllowed accepts. An empty
// result makes received() ask for a Resolve, or leave the open Resolve waiting.
std::vector<WsdFetch> WsdExchange::follow(const std::vector<std::string>& xaddrs, const std::string& endpoint,
                                          const Ipv4Address& from) {
    for (const std::string& url : xaddrs) {
        const std::optional<HttpTarget> target = parseHttpUrl(url);
        if (!target || !wsdGetAllowed(*target, from, subnets_)) continue;
        WsdFetch fetch;
        fetch.endpoint = endpoint;
        fetch.messageId = makeId_();
        fetch.target = *target;
        fetch.request = httpSoapPost(*target, wsdGetMetadata(fetch.messageId, endpoint));
        return {std::move(fetch)};
    }
    return {};
}

WsdExchange::Reaction WsdExchange::received(std::string_view datagram, const Ipv4Address& from) {
    Reaction reaction;
    if (datagram.size() > WSD_MAX_DATAGRAM || seen_.size() >= kMaxSeen) return reaction;
    const std::optional<XmlElement> tree = xml_.parse(datagram, XmlLimits{});
    if (!tree) return reaction;
    const std::optional<WsdMessage> message = readWsdMessage(*tree);
    // The id is noted before the action is looked at, so a second copy of a datagram yields an
    // empty reaction.
    if (!message || !seen_.insert(message->messageId).second) return reaction;

    if (message->action == WsdAction::ProbeMatches && message->relatesTo == probeId_) {
        for (const WsdMatch& match : message->matches) {
            if (endpoints_.size() >= WSD_MAX_ENDPOINTS) break;
            // Noted before it is followed: a later match for the same endpoint causes neither a
            // second Get nor a second Resolve.
            if (!endpoints_.insert(match.endpoint).second) continue;
            std::vector<WsdFetch> fetches = follow(match.xaddrs, match.endpoint, from);
            if (!fetches.empty()) {
                std::move(fetches.begin(), fetches.end(), std::back_inserter(reaction.fetches));
                continue;
            }
            std::string id = makeId_();
            reaction.multicast.push_back(wsdResolve(id, match.endpoint));
            // The id is moved only here, after wsdResolve has read it.
            resolving_.emplace(std::move(id), match.endpoint);
        }
    } else if (message->action == WsdAction::ResolveMatches) {
        const auto request = resolving_.find(message->relatesTo);
        if (request == resolving_.end()) return reaction;
        for (const WsdMatch& match : message->matches) {
            if (match.endpoint != request->second) continue;
            reaction.fetches = follow(match.xaddrs, match.endpoint, from);
            if (!reaction.fetches.empty()) {
                // Erasing invalidates `request`, which the loop reads for the next match, so the
                // break must follow. When no address was usable the entry stays, and a later
                // answer can still settle it.
                resolving_.erase(request);
                break;
            }
        }
    }
    return reaction;
}

void WsdExchange::fetched(const WsdFetch& fetch, std::string_view body) {
    const std::optional<XmlElement> tree = xml_.parse(body, XmlLimits{});
    if (!tree) return;
    const std::optional<WsdMessage> message = readWsdMessage(*tree);
    if (!message || message->action != WsdAction::GetResponse || message->relatesTo != fetch.messageId) return;
    const std::optional<WsdComputer> computer = readWsdComputer(*tree);
    if (!computer) return;
    const bool known = std::any_of(hosts_.begin(), hosts_.end(),
                                   [&](const DiscoveredHost& h) { return sameHostName(h.name, computer->name); });
    if (known) return;
    hosts_.push_back({computer->name, computer->groupKind, computer->group, fetch.target.address});
}

} // namespace platform
