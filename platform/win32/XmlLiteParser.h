#pragma once
// XML through the system's own XmlLite reader, loaded when first needed (mingw-w64
// has its header but no import library): namespace-aware, DTD processing prohibited,
// so no document type, no entity of the document's own and nothing external.
#include "platform/discovery/XmlTree.h"

namespace platform::win32 {

class XmlLiteParser final : public XmlParser {
public:
    std::optional<XmlElement> parse(std::string_view document, const XmlLimits& limits) override;
};

} // namespace platform::win32
