/*
 * Turns an XML document held in memory into an XmlElement tree by pulling nodes one at a time from
 * a libxml2 reader and passing starts, ends and text to an XmlTreeBuilder. The builder is given
 * the limits and can refuse a step. One refusal or parse error discards the whole document, so the
 * caller gets a finished tree or nullopt.
 */
#include "platform/posix/discovery/LibxmlParser.h"

#include <libxml/xmlreader.h>

#include <memory>

namespace platform {
namespace {

struct FreeReader {
    void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};

// Parse errors are answers from someone else's machine: they are not printed.
void quiet(void*, xmlErrorPtr) {}

// libxml2 returns null for a missing namespace or value, which becomes an empty view here. The
// bytes belong to the reader, so a view must not outlive it.
std::string_view text(const xmlChar* value) {
    return value ? std::string_view(reinterpret_cast<const char*>(value)) : std::string_view();
}

} // namespace

std::optional<XmlElement> LibxmlParser::parse(std::string_view document, const XmlLimits& limits) {
    if (document.empty() || document.size() > limits.maxBytes) return std::nullopt;
    const std::unique_ptr<xmlTextReader, FreeReader> reader(
        xmlReaderForMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
    if (!reader) return std::nullopt;
    xmlTextReaderSetStructuredErrorHandler(reader.get(), quiet, nullptr);

    XmlTreeBuilder builder(limits);
    int step = 0;
    while ((step = xmlTextReaderRead(reader.get())) == 1) {
        bool fine = true;
        switch (xmlTextReaderNodeType(reader.get())) {
        case XML_READER_TYPE_ELEMENT:
            // libxml2 only warns about a prefix bound to no namespace, and keeps it in
            // the local name; it is an error.
            if (text(xmlTextReaderConstLocalName(reader.get())).find(':') != std::string_view::npos)
                return std::nullopt;
            fine = builder.start(text(xmlTextReaderConstNamespaceUri(reader.get())),
                                 text(xmlTextReaderConstLocalName(reader.get())));
            // A self-closed element gets no end node from the reader, so it is ended here;
            // otherwise its next sibling would be nested inside it.
            if (fine && xmlTextReaderIsEmptyElement(reader.get())) fine = builder.end();
            break;
        case XML_READER_TYPE_END_ELEMENT: fine = builder.end(); break;
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            fine = builder.text(text(xmlTextReaderConstValue(reader.get())));
            break;
        case XML_READER_TYPE_DOCUMENT_TYPE:
        case XML_READER_TYPE_ENTITY_REFERENCE:
        case XML_READER_TYPE_ENTITY:
            fine = false;
            break;
        default: break;
        }
        if (!fine) return std::nullopt;
    }
    // The reader returns 1 per node, 0 at the regular end and -1 on an error, so a document cut
    // off in the middle is refused and not finished as a partial tree.
    if (step != 0) return std::nullopt;
    return builder.finish();
}

} // namespace platform
