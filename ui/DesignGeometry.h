#pragma once
// The window's design is in pixels at 96 dpi. These turn it into the logical pixels
// of the screen the window is on, and keep anchored controls at their designed
// distances from the edges of a parent that has been resized.
#include "ui/Control.h"

namespace ui {

struct Size {
    int width = 0;
    int height = 0;
};

// Scales design pixels in proportion to the screen's logical dpi.
class DesignScale {
public:
    explicit DesignScale(double logicalDpi) : factor_(logicalDpi / 96.0) {}
    int operator()(int designPixels) const;
    Rect operator()(Rect design) const;
    Size operator()(Size design) const;

private:
    double factor_;
};

// Where a control goes when its parent, laid out at `designParent`, now has the size
// `parent`. An edge anchored on both sides stretches; anchored only on the far side
// (right or bottom) it moves with that edge; otherwise it keeps its place. All sizes
// are in the same pixels; a stretched size never goes below zero.
Rect anchoredRect(Rect design, unsigned anchors, Size designParent, Size parent);

} // namespace ui
