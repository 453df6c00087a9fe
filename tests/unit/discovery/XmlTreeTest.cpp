/*
 * Checks the XML reader behind testXmlParser(): first the tree it builds from a document with
 * namespaces, then the documents for which it must return no tree. Limits are passed with each
 * parse, so small ones can be tried both at the edge and past it. Cases that depend on strict
 * refusal are skipped where the reader is Wine's.
 */
#include "tests/unit/discovery/Recorded.h"

#include <gtest/gtest.h>

#include <string>

using platform::XmlElement;
using platform::XmlLimits;

namespace {

std::optional<XmlElement> parse(const std::string& document, const XmlLimits& limits = {}) {
    return testXmlParser().parse(document, limits);
}

// The depth counts the root: nested(4) just fits the limit of 4 used below, and nested(5) is one
// too deep.
std::string nested(int depth) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += "<e>";
    for (int i = 0; i < depth; ++i) out += "</e>";
    return out;
}

TEST(XmlTree, NamesElementsByNamespaceNotPrefix) {
    const std::optional<XmlElement> root = parse(
        "<?xml version=\"1.0\"?><a:Root xmlns:a=\"urn:one\" xmlns:b=\"urn:two\">"
        "<b:Item>first &amp; <![CDATA[<raw>]]></b:Item><c:Item xmlns:c=\"urn:two\">second</c:Item>"
        "<Plain/> tail</a:Root>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->ns, "urn:one");
    EXPECT_EQ(root->name, "Root");
    // An element's text holds its own characters, not those of its children, and leading space is
    // kept.
    EXPECT_EQ(root->text, " tail");
    ASSERT_EQ(root->children.size(), 3u);
    // The decoded entity and the CDATA section are joined into one text. Of the two Items in
    // urn:two, child() returns the first; the second, with another prefix for the same namespace,
    // is reached by index.
    EXPECT_EQ(root->child("urn:two", "Item")->text, "first & <raw>");
    EXPECT_EQ(root->children[1].text, "second");
    EXPECT_EQ(root->children[2].ns, "");
    EXPECT_EQ(root->child("urn:one", "Item"), nullptr);
    // The comparison is of addresses: descendant() points into the tree, so its result lasts no
    // longer than `root`.
    EXPECT_EQ(root->descendant("urn:two", "Item"), &root->children[0]);
}

TEST(XmlTree, RefusesWhatCouldExpandReachOutOrNeverEnd) {
    // The cases go just past these limits: 9 elements with the root against 8, depth 5 against 4,
    // 17 characters against 16. In the split text both pieces of 10 fit alone, but their sum of 20
    // does not.
    const XmlLimits small{256, 8, 4, 16};
    const struct {
        const char* what;
        std::string document;
        XmlLimits limits;
        bool wineLetsItPass = false; // Windows' own XmlLite refuses it
    } cases[] = {
        {"empty", "", {}},
        {"not closed", "<a><b></b>", {}, true},
        {"two roots", "<a/><b/>", {}},
        {"text only", "just text", {}},
        {"internal entities (billion laughs)",
         "<!DOCTYPE a [<!ENTITY x \"xxxxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;\">]><a>&y;</a>", {}},
        {"external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", {}},
        {"external document type", "<!DOCTYPE a SYSTEM \"http://198.18.0.1/a.dtd\"><a/>", {}},
        {"undeclared entity", "<a>&nothing;</a>", {}, true},
        {"unbound prefix", "<x:a/>", {}, true},
        {"too many bytes", "<a>" + std::string(300, 'x') + "</a>", small},
        {"too deep", nested(5), small},
        {"too many elements", "<a><b/><b/><b/><b/><b/><b/><b/><b/></a>", small},
        {"too much text", "<a>" + std::string(17, 'x') + "</a>", small},
        {"text split over pieces past the limit", "<a>0123456789<![CDATA[0123456789]]></a>", small},
    };
    for (const auto& c : cases) {
        if (c.wineLetsItPass && xmlReaderIsWines()) continue;
        EXPECT_FALSE(parse(c.document, c.limits)) << c.what;
    }
    // The limits themselves are reachable.
    EXPECT_TRUE(parse(nested(4), small));
    EXPECT_TRUE(parse("<a>" + std::string(16, 'x') + "</a>", small));
}

TEST(XmlTree, ReadsEveryRecordedMessageAndNoTruncationOfIt) {
    if (xmlReaderIsWines()) GTEST_SKIP() << "Wine's xmllite aborts on some truncated documents";
    for (const std::string name : {"wsd1-probe-match.xml", "both3-resolve-match.xml"}) {
        const std::string document = recorded(name);
        EXPECT_TRUE(parse(document)) << name;
        // This needs recorded files that end with the root's closing tag. With a line break after
        // it, the cut just before that break would still be a complete document and parse.
        for (std::size_t size = 0; size < document.size(); ++size)
            EXPECT_FALSE(parse(document.substr(0, size))) << name << " cut to " << size;
    }
}

} // namespace
