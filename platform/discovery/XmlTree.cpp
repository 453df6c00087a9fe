/*
 * Searches the element tree and builds it from a reader's events. Open elements lie on a stack,
 * and end() moves the innermost one into its parent, or into the root when none is left open.
 * finish() comes last, as it moves the root out.
 */
#include "platform/discovery/XmlTree.h"

#include <utility>

namespace platform {

const XmlElement* XmlElement::child(std::string_view childNs, std::string_view childName) const {
    for (const XmlElement& c : children)
        if (c.ns == childNs && c.name == childName) return &c;
    return nullptr;
}

const XmlElement* XmlElement::descendant(std::string_view wantedNs, std::string_view wantedName) const {
    for (const XmlElement& c : children) {
        if (c.ns == wantedNs && c.name == wantedName) return &c;
        if (const XmlElement* below = c.descendant(wantedNs, wantedName)) return below;
    }
    return nullptr;
}

bool XmlTreeBuilder::start(std::string_view ns, std::string_view name) {
    // A set root means the document has already ended, so a second top-level element is refused.
    // With maxDepth 24, the 25th nested element fails.
    if (root_ || open_.size() >= limits_.maxDepth || ++elements_ > limits_.maxElements) return false;
    XmlElement element;
    element.ns = ns;
    element.name = name;
    open_.push_back(std::move(element));
    return true;
}

bool XmlTreeBuilder::text(std::string_view text) {
    if (open_.empty()) return false;
    std::string& own = open_.back().text;
    // The stored text never exceeds maxText, so this subtraction cannot wrap, whereas a sum of
    // both sizes could.
    if (text.size() > limits_.maxText - own.size()) return false;
    own += text;
    return true;
}

bool XmlTreeBuilder::end() {
    if (open_.empty()) return false;
    XmlElement done = std::move(open_.back());
    open_.pop_back();
    if (open_.empty())
        root_ = std::move(done);
    else
        open_.back().children.push_back(std::move(done));
    return true;
}

std::optional<XmlElement> XmlTreeBuilder::finish() {
    if (!open_.empty()) return std::nullopt;
    return std::move(root_);
}

} // namespace platform
