/*
 * Checks the WSD messages in both directions: the Probe, Resolve and Get texts that are built, and
 * the WsdMessage and WsdComputer values read from answers. Built texts are parsed back and looked
 * at as trees, so the checks rest on namespaces and content rather than on layout. Recorded
 * answers cover the ordinary shapes; envelope() and probeMatch() put together the ones that are
 * too long, too many or incomplete.
 */
#include "platform/discovery/WsdMessages.h"

#include "tests/unit/discovery/Recorded.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Namespaces are compared as plain strings, so a single differing character in one of these makes
// child() and descendant() find nothing.
constexpr const char* kSoap = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kAddressing = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
constexpr const char* kDiscovery = "http://schemas.xmlsoap.org/ws/2005/04/discovery";

// Uses EXPECT because GoogleTest's fatal ASSERT macros work only in functions returning void.
// After a failed parse the caller goes on with an empty element, and the failure shows the
// document.
XmlElement tree(const std::string& document) {
    std::optional<XmlElement> root = testXmlParser().parse(document, XmlLimits{});
    EXPECT_TRUE(root) << document;
    return root ? std::move(*root) : XmlElement{};
}

std::string header(const XmlElement& envelope, const char* name) {
    const XmlElement* element = envelope.child(kSoap, "Header")->child(kAddressing, name);
    return element ? element->text : "<none>";
}

// A SOAP envelope with the given header texts and body.
std::string envelope(const std::string& action, const std::string& messageId, const std::string& body) {
    // The arguments go in unescaped, so they must already be valid XML content; `body` relies on
    // this to bring its own elements. RelatesTo is fixed, as no test built on this looks at it.
    return std::string("<s:Envelope xmlns:s=\"") + kSoap + "\" xmlns:a=\"" + kAddressing + "\" xmlns:d=\"" +
           kDiscovery + "\"><s:Header><a:Action>" + action + "</a:Action><a:MessageID>" + messageId +
           "</a:MessageID><a:RelatesTo>urn:uuid:r</a:RelatesTo></s:Header><s:Body>" + body + "</s:Body></s:Envelope>";
}

std::string probeMatch(const std::string& address, const std::string& xaddrs = "") {
    // Without `xaddrs` the element is left out altogether instead of being written empty.
    return "<d:ProbeMatch><a:EndpointReference><a:Address>" + address + "</a:Address></a:EndpointReference>" +
           (xaddrs.empty() ? "" : "<d:XAddrs>" + xaddrs + "</d:XAddrs>") + "</d:ProbeMatch>";
}

constexpr const char* kProbeMatches = "http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches";

TEST(WsdMessages, ProbeAsksForDevicesOnlyWithTheDevicesPrefixBound) {
    const std::string probe = wsdProbe("urn:uuid:1");
    // The value of Types is a qualified name held in text, and an XML reader does not resolve
    // prefixes in text. The tree below would look the same without this binding, so it is looked
    // for in the raw message.
    EXPECT_NE(probe.find("xmlns:wsdp=\"http://schemas.xmlsoap.org/ws/2006/02/devprof\""), std::string::npos);
    const XmlElement root = tree(probe);
    EXPECT_EQ(header(root, "To"), "urn:schemas-xmlsoap-org:ws:2005:04:discovery");
    EXPECT_EQ(header(root, "Action"), "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe");
    EXPECT_EQ(header(root, "MessageID"), "urn:uuid:1");
    const XmlElement* types = root.child(kSoap, "Body")->descendant(kDiscovery, "Types");
    ASSERT_TRUE(types);
    EXPECT_EQ(types->text, "wsdp:Device");
}

TEST(WsdMessages, EndpointsFromTheNetworkAreEscapedIntoRequests) {
    // Unescaped, this would close the Address element, open a second one and refer to an entity
    // nobody declared. Getting the identical text back from one element shows that all of it was
    // carried as data.
    const std::string hostile = "urn:x</wsa:Address><wsa:Address>&other;\"'";
    const XmlElement resolve = tree(wsdResolve("urn:uuid:2", hostile));
    const XmlElement* address = resolve.child(kSoap, "Body")->descendant(kAddressing, "Address");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->text, hostile);
    const XmlElement get = tree(wsdGetMetadata("urn:uuid:3", hostile));
    // A Get names its device in the To header, so the endpoint needs the same escaping there; the
    // body stays empty.
    EXPECT_EQ(header(get, "To"), hostile);
    EXPECT_EQ(header(get, "Action"), "http://schemas.xmlsoap.org/ws/2004/09/transfer/Get");
    EXPECT_TRUE(get.child(kSoap, "Header")->child(kAddressing, "ReplyTo"));
    EXPECT_TRUE(get.child(kSoap, "Body")->children.empty());
}

TEST(WsdMessages, ReadsRecordedAnswers) {
    const std::optional<WsdMessage> match = readWsdMessage(tree(recorded("wsd1-probe-match.xml")));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->action, WsdAction::ProbeMatches);
    // This id ties the answer to its request: the exchange compares it with the ids it has handed
    // out.
    EXPECT_EQ(match->relatesTo, recordedId("probe"));
    EXPECT_FALSE(match->messageId.empty());
    ASSERT_EQ(match->matches.size(), 1u);
    EXPECT_EQ(match->matches[0].endpoint, "urn:uuid:6f1a2b3c-0001-4000-8000-00000000a001");
    EXPECT_TRUE(match->matches[0].xaddrs.empty());

    const std::optional<WsdMessage> resolved = readWsdMessage(tree(recorded("both3-resolve-match.xml")));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->action, WsdAction::ResolveMatches);
    EXPECT_EQ(resolved->relatesTo, recordedId("both3-resolve"));
    ASSERT_EQ(resolved->matches.size(), 1u);
    EXPECT_EQ(resolved->matches[0].xaddrs,
              std::vector<std::string>{"http://198.19.7.23:5357/6f1a2b3c-0003-4000-8000-00000000a003"});

    // Names come back in the case the host sent, "WSD1" here and "both3" below, with no folding.
    EXPECT_EQ(readWsdComputer(tree(recordedBody("wsd1-get-response.http"))),
              (WsdComputer{"WSD1", HostGroupKind::Workgroup, "MODERN"}));
    EXPECT_EQ(readWsdComputer(tree(recordedBody("both3-get-response.http"))),
              (WsdComputer{"both3", HostGroupKind::Domain, "CORP"}));
}

TEST(WsdMessages, RefusesOrTrimsWhatIsOutOfShape) {
    // The 40 endpoints all differ, so it is the limit that brings the count down and not the
    // merging of duplicates.
    const std::string manyMatches = [] {
        std::string body = "<d:ProbeMatches>";
        for (int i = 0; i < 40; ++i) body += probeMatch(std::string("urn:uuid:").append(std::to_string(i)));
        return body + "</d:ProbeMatches>";
    }();
    std::optional<WsdMessage> read = readWsdMessage(tree(envelope(kProbeMatches, "urn:uuid:m", manyMatches)));
    ASSERT_TRUE(read);
    // Surplus matches are cut off, while the message itself is still accepted.
    EXPECT_EQ(read->matches.size(), WSD_MAX_MATCHES);

    // Three of the four children must go: the empty endpoint, the one of 600 characters and the
    // foreign element. The last one stays, and its XAddrs text is split at the space into two
    // addresses.
    const std::string mixed = "<d:ProbeMatches>" + probeMatch("") + probeMatch(std::string(600, 'e')) +
                              "<d:Other/>" + probeMatch("urn:uuid:ok", "http://1.2.3.4/ http://5.6.7.8/") +
                              "</d:ProbeMatches>";
    read = readWsdMessage(tree(envelope(kProbeMatches, "urn:uuid:m", mixed)));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->matches.size(), 1u);
    EXPECT_EQ(read->matches[0].endpoint, "urn:uuid:ok");
    EXPECT_EQ(read->matches[0].xaddrs, (std::vector<std::string>{"http://1.2.3.4/", "http://5.6.7.8/"}));

    // A bad match is dropped on its own, but these faults refuse the whole message. The third
    // document has the right element names without the SOAP namespace, the fourth has an envelope
    // in the namespace of another SOAP version.
    const struct {
        const char* what;
        std::string document;
    } refused[] = {
        {"no message id", envelope(kProbeMatches, "", "")},
        {"a message id past the limit", envelope(kProbeMatches, std::string(600, 'i'), "")},
        {"no envelope", "<Envelope><Header/><Body/></Envelope>"},
        {"SOAP 1.1", "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header/><s:Body/></s:Envelope>"},
    };
    for (const auto& c : refused) EXPECT_FALSE(readWsdMessage(tree(c.document))) << c.what;
}

TEST(WsdMessages, ParsesTheComputerText) {
    // The text is a name, then "/Workgroup:" or "/Domain:" in exactly this case, then the group.
    // White space around the whole is trimmed, as " nas/Domain:corp.example \n" shows. An empty
    // part, a second slash, a backslash or a control character refuses the text, and a name may
    // have 63 characters but not 64.
    const struct {
        std::string text;
        std::optional<WsdComputer> computer;
    } cases[] = {
        {"PC1/Workgroup:LAB", WsdComputer{"PC1", HostGroupKind::Workgroup, "LAB"}},
        {" nas/Domain:corp.example \n", WsdComputer{"nas", HostGroupKind::Domain, "corp.example"}},
        {"PC1", std::nullopt},
        {"PC1/LAB", std::nullopt},
        {"/Workgroup:LAB", std::nullopt},
        {"PC1/Workgroup:", std::nullopt},
        {"PC1/workgroup:LAB", std::nullopt},
        {"PC1/Workgroup:LAB/X", std::nullopt},
        {"P\\C/Workgroup:LAB", std::nullopt},
        {"PC\x01/Workgroup:LAB", std::nullopt},
        {std::string(64, 'N') + "/Workgroup:LAB", std::nullopt},
        {std::string(63, 'N') + "/Workgroup:LAB", WsdComputer{std::string(63, 'N'), HostGroupKind::Workgroup, "LAB"}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseWsdComputer(c.text), c.computer) << c.text;
}

} // namespace
