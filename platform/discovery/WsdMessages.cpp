/*
 * Writes the SOAP requests of a search as strings and reads the answers from parsed trees. The
 * three request builders share envelope(), which declares the prefixes their bodies use. On the
 * way back readWsdMessage() takes the header and the matches, and readWsdComputer() takes the
 * computer's name and group from a metadata answer. Elements are found by namespace URI, so an
 * answer may use other prefixes than the requests do.
 */
#include "platform/discovery/WsdMessages.h"

#include <algorithm>

namespace platform {
namespace {

// These URIs are compared byte for byte with the namespaces and actions of the answers, as well as
// written into the requests.
constexpr std::string_view kSoap = "http://www.w3.org/2003/05/soap-envelope";
constexpr std::string_view kAddressing = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
constexpr std::string_view kDiscovery = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
constexpr std::string_view kDevices = "http://schemas.xmlsoap.org/ws/2006/02/devprof";
constexpr std::string_view kPub = "http://schemas.microsoft.com/windows/pub/2005/07";
constexpr std::string_view kDiscoveryTo = "urn:schemas-xmlsoap-org:ws:2005:04:discovery";
constexpr std::string_view kAnonymous = "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous";
constexpr std::string_view kProbeAction = "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe";
constexpr std::string_view kResolveAction = "http://schemas.xmlsoap.org/ws/2005/04/discovery/Resolve";
constexpr std::string_view kGetAction = "http://schemas.xmlsoap.org/ws/2004/09/transfer/Get";
constexpr std::string_view kProbeMatchesAction = "http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches";
constexpr std::string_view kResolveMatchesAction = "http://schemas.xmlsoap.org/ws/2005/04/discovery/ResolveMatches";
constexpr std::string_view kGetResponseAction = "http://schemas.xmlsoap.org/ws/2004/09/transfer/GetResponse";
// NetBIOS names have 15 bytes, DNS labels 63: a computer or group name longer than
// this is nobody's.
constexpr std::size_t kMaxNamePart = 63;

// `to` and `messageId` are escaped here, but `action` and `body` go in as they are: a caller must
// escape whatever it puts into `body`. The body may use only the prefixes soap, wsa, wsd and wsdp,
// since no others are declared.
std::string envelope(std::string_view to, std::string_view action, std::string_view messageId, bool replyTo,
                     std::string_view body) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                      "<soap:Envelope xmlns:soap=\"";
    out += kSoap;
    out += "\" xmlns:wsa=\"";
    out += kAddressing;
    out += "\" xmlns:wsd=\"";
    out += kDiscovery;
    out += "\" xmlns:wsdp=\"";
    out += kDevices;
    out += "\"><soap:Header><wsa:To>";
    out += xmlEscape(to);
    out += "</wsa:To><wsa:Action>";
    out += action;
    out += "</wsa:Action><wsa:MessageID>";
    out += xmlEscape(messageId);
    out += "</wsa:MessageID>";
    if (replyTo) {
        out += "<wsa:ReplyTo><wsa:Address>";
        out += kAnonymous;
        out += "</wsa:Address></wsa:ReplyTo>";
    }
    out += "</soap:Header><soap:Body>";
    out += body;
    out += "</soap:Body></soap:Envelope>";
    return out;
}

// The result is a view into `text` and lives no longer than the characters behind it.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The trimmed text of the element, if it is there and within the limit.
std::optional<std::string> textOf(const XmlElement* element) {
    // Null is accepted so that the result of child() can be passed in unchecked.
    if (!element) return std::nullopt;
    const std::string_view text = trimmed(element->text);
    // The length counts after trimming and in bytes: 512 pass, 513 do not. Text of blanks alone
    // counts as missing.
    if (text.empty() || text.size() > WSD_MAX_TEXT) return std::nullopt;
    return std::string(text);
}

// Splits at runs of blanks. From " a  b " the first trim leaves "a  b"; "a" is taken, the rest "
// b" is trimmed to "b", and that last word ends the loop.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view rest = trimmed(text); !rest.empty(); rest = trimmed(rest)) {
        const std::size_t end = rest.find_first_of(" \t\r\n");
        out.emplace_back(rest.substr(0, end));
        // The last word has no blank after it; remove_prefix with npos would run past the end of
        // the view.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end);
    }
    return out;
}

std::optional<WsdMatch> readMatch(const XmlElement& match) {
    const XmlElement* reference = match.child(kAddressing, "EndpointReference");
    const std::optional<std::string> endpoint = textOf(reference ? reference->child(kAddressing, "Address") : nullptr);
    if (!endpoint) return std::nullopt;
    WsdMatch out;
    out.endpoint = *endpoint;
    // An XAddrs text over the limit leaves the list empty but keeps the match, so its endpoint can
    // still be asked for with a Resolve.
    if (const XmlElement* xaddrs = match.child(kDiscovery, "XAddrs"); xaddrs && xaddrs->text.size() <= WSD_MAX_TEXT)
        out.xaddrs = words(xaddrs->text);
    return out;
}

// Other actions, such as the Probes of other clients, become Other, for which no matches are read.
WsdAction actionOf(std::string_view action) {
    if (action == kProbeMatchesAction) return WsdAction::ProbeMatches;
    if (action == kResolveMatchesAction) return WsdAction::ResolveMatches;
    if (action == kGetResponseAction) return WsdAction::GetResponse;
    return WsdAction::Other;
}

bool validNamePart(std::string_view part) {
    if (part.empty() || part.size() > kMaxNamePart) return false;
    return std::none_of(part.begin(), part.end(), [](char c) {
        // Where char is signed, a UTF-8 byte from 0x80 up is negative and would pass for a control
        // character without this cast.
        const auto byte = static_cast<unsigned char>(c);
        // A separator inside a part is refused, so the group of "PC/Workgroup:A/B" fails here,
        // although the text was split at its first slash.
        return byte < 0x20 || byte == 0x7F || c == '\\' || c == '/';
    });
}

} // namespace

std::string xmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the & of an entity just written is not escaped again: "a&b"
    // becomes "a&amp;b". UTF-8 bytes from 0x80 up pass through unchanged.
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string wsdProbe(std::string_view messageId) {
    // wsdp:Device is element text, yet its prefix is resolved through the declaration in
    // envelope(), so the two must change together.
    return envelope(kDiscoveryTo, kProbeAction, messageId, false,
                    "<wsd:Probe><wsd:Types>wsdp:Device</wsd:Types></wsd:Probe>");
}

std::string wsdResolve(std::string_view messageId, std::string_view endpoint) {
    // Escaped here because envelope() inserts the body unchanged.
    const std::string body = "<wsd:Resolve><wsa:EndpointReference><wsa:Address>" + xmlEscape(endpoint) +
                             "</wsa:Address></wsa:EndpointReference></wsd:Resolve>";
    return envelope(kDiscoveryTo, kResolveAction, messageId, false, body);
}

std::string wsdGetMetadata(std::string_view messageId, std::string_view endpoint) {
    // The message is addressed to the endpoint itself, not to the discovery URN. The Get has an
    // empty body, and it is the one request that carries a ReplyTo.
    return envelope(endpoint, kGetAction, messageId, true, "");
}

std::optional<WsdMessage> readWsdMessage(const XmlElement& root) {
    if (root.ns != kSoap || root.name != "Envelope") return std::nullopt;
    const XmlElement* header = root.child(kSoap, "Header");
    const XmlElement* body = root.child(kSoap, "Body");
    if (!header || !body) return std::nullopt;
    const std::optional<std::string> messageId = textOf(header->child(kAddressing, "MessageID"));
    // Only a missing or overlong MessageID rejects the envelope. Without a usable Action the
    // message stays Other, and without a usable RelatesTo that field stays empty.
    if (!messageId) return std::nullopt;
    WsdMessage message;
    message.messageId = *messageId;
    if (const std::optional<std::string> action = textOf(header->child(kAddressing, "Action")))
        message.action = actionOf(*action);
    if (const std::optional<std::string> relatesTo = textOf(header->child(kAddressing, "RelatesTo")))
        message.relatesTo = *relatesTo;

    const auto collect = [&](std::string_view list, std::string_view item) {
        const XmlElement* matches = body->child(kDiscovery, list);
        if (!matches) return;
        for (const XmlElement& match : matches->children) {
            // The limit counts the matches kept, not the children looked at: one without an
            // endpoint address uses up no place.
            if (message.matches.size() >= WSD_MAX_MATCHES) break;
            if (match.ns != kDiscovery || match.name != item) continue;
            if (std::optional<WsdMatch> read = readMatch(match)) message.matches.push_back(std::move(*read));
        }
    };
    if (message.action == WsdAction::ProbeMatches) collect("ProbeMatches", "ProbeMatch");
    if (message.action == WsdAction::ResolveMatches) collect("ResolveMatches", "ResolveMatch");
    return message;
}

// For "PC1/Workgroup:HOME" the slash is at 3, the name is "PC1", and skipping the 10 characters of
// "Workgroup:" leaves the group "HOME". The keywords are matched with their case, and any other
// word after the slash gives nothing.
std::optional<WsdComputer> parseWsdComputer(std::string_view text) {
    text = trimmed(text);
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(0, slash);
    const std::string_view rest = text.substr(slash + 1);
    WsdComputer computer;
    std::string_view group;
    if (rest.starts_with("Workgroup:")) {
        computer.groupKind = HostGroupKind::Workgroup;
        group = rest.substr(10);
    } else if (rest.starts_with("Domain:")) {
        computer.groupKind = HostGroupKind::Domain;
        // 7 is the length of "Domain:"; it must follow the prefix tested above.
        group = rest.substr(7);
    } else {
        return std::nullopt;
    }
    // Only the outer blanks were trimmed; blanks next to the slash or the colon stay part of the
    // name or group.
    if (!validNamePart(name) || !validNamePart(group)) return std::nullopt;
    computer.name = name;
    computer.group = group;
    return computer;
}

// Checks the envelope itself, since it reads the tree independently of readWsdMessage(); the
// action and RelatesTo are the caller's to check.
std::optional<WsdComputer> readWsdComputer(const XmlElement& root) {
    if (root.ns != kSoap || root.name != "Envelope") return std::nullopt;
    const XmlElement* body = root.child(kSoap, "Body");
    const XmlElement* computer = body ? body->descendant(kPub, "Computer") : nullptr;
    if (!computer) return std::nullopt;
    return parseWsdComputer(computer->text);
}

} // namespace platform
