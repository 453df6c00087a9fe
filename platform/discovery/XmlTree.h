#pragma once
// A parsed XML document as a small tree of elements, each named by its namespace and
// local name. The platform's XML reader feeds XmlTreeBuilder, which holds every limit,
// so the SOAP code above it sees the same tree on every platform.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct XmlElement {
    std::string ns;   // namespace URI; empty when the element has none
    std::string name; // local name
    std::string text; // the element's own character data, its children's left out
    std::vector<XmlElement> children;

    // The first child with that namespace and local name.
    const XmlElement* child(std::string_view childNs, std::string_view childName) const;
    // The first element of that namespace and name at any depth below this one,
    // in document order.
    const XmlElement* descendant(std::string_view wantedNs, std::string_view wantedName) const;
};

// Everything the discovery messages need stays far below these.
struct XmlLimits {
    std::size_t maxBytes = std::size_t{64} * 1024;
    std::size_t maxElements = 1024;
    std::size_t maxDepth = 24;
    std::size_t maxText = 4096; // per element
};

// Builds the tree from a reader's events. Each call returns false once the document
// breaks a limit or is out of order; the reader then stops.
class XmlTreeBuilder {
public:
    explicit XmlTreeBuilder(const XmlLimits& limits) : limits_(limits) {}
    bool start(std::string_view ns, std::string_view name);
    bool text(std::string_view text);
    bool end();
    // The root once every element is closed; nothing for an empty or unfinished tree.
    std::optional<XmlElement> finish();

private:
    XmlLimits limits_;
    std::vector<XmlElement> open_;
    std::optional<XmlElement> root_;
    std::size_t elements_ = 0;
};

// The platform's XML reader: namespace-aware, entity expansion, external entities and
// document type declarations off.
class XmlParser {
public:
    virtual ~XmlParser() = default;
    // Nothing for a document that is not well formed, declares a document type, refers
    // to an entity other than the five predefined ones, or breaks a limit.
    virtual std::optional<XmlElement> parse(std::string_view document, const XmlLimits& limits) = 0;
};

} // namespace platform
