/*
 * Converts design pixels to screen pixels and repositions anchored controls, handling the
 * horizontal and vertical axes separately with the same arithmetic.
 */
#include "ui/DesignGeometry.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

// One axis of anchoredRect: the start and extent of the control along it.
void anchorAxis(int& start, int& extent, bool nearAnchored, bool farAnchored, int designParent, int parent) {
    // With start 10, extent 80 and a designed parent of 100 the gap is 10. In a parent of 150,
    // anchoring both edges gives extent 130, the far edge alone start 60.
    const int farGap = designParent - (start + extent);
    if (!farAnchored) return;
    if (nearAnchored)
        extent = std::max(0, parent - start - farGap);
    else
        start = parent - farGap - extent;
}

} // namespace

int DesignScale::operator()(int designPixels) const {
    // Halves round away from zero: at 120 dpi, 10 becomes 12.5 and then 13.
    return static_cast<int>(std::lround(designPixels * factor_));
}

Rect DesignScale::operator()(Rect design) const {
    return {(*this)(design.left), (*this)(design.top), (*this)(design.width), (*this)(design.height)};
}

Size DesignScale::operator()(Size design) const { return {(*this)(design.width), (*this)(design.height)}; }

Rect anchoredRect(Rect design, unsigned anchors, Size designParent, Size parent) {
    Rect r = design;
    anchorAxis(r.left, r.width, anchors & AnchorLeft, anchors & AnchorRight, designParent.width, parent.width);
    anchorAxis(r.top, r.height, anchors & AnchorTop, anchors & AnchorBottom, designParent.height, parent.height);
    return r;
}

} // namespace ui
