#pragma once
// XML through libxml2's streaming reader: namespace-aware, no network, no entity
// substitution, no DTD loading; a document that declares a document type or refers
// to an entity of its own is refused outright.
#include "platform/discovery/XmlTree.h"

namespace platform {

class LibxmlParser final : public XmlParser {
public:
    std::optional<XmlElement> parse(std::string_view document, const XmlLimits& limits) override;
};

} // namespace platform
