/*
 * Checks the two calculations that place controls: scaling a designed rectangle to the screen's
 * DPI, and moving or stretching it when its parent changes size. Both are pure functions of their
 * arguments, tested with tables of whole rectangles.
 */
#include "ui/DesignGeometry.h"

#include <gtest/gtest.h>

namespace {

bool same(const ui::Rect& a, const ui::Rect& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// The factor is the DPI divided by 96, and each of the four numbers is rounded by itself. At 144
// DPI a left of 373 becomes 559.5 and so 560.
TEST(DesignScale, ScalesInProportionToTheLogicalDpi) {
    struct Case {
        double dpi;
        ui::Rect design;
        ui::Rect expected;
    };
    const Case cases[] = {
        {96, {20, 96, 481, 265}, {20, 96, 481, 265}},
        {120, {20, 96, 481, 265}, {25, 120, 601, 331}},  // 601.25 and 331.25 round down
        {144, {373, 416, 129, 24}, {560, 624, 194, 36}}, // 193.5 rounds up
        {72, {8, 25, 81, 17}, {6, 19, 61, 13}},          // 18.75, 60.75 and 12.75 round up
    };
    for (const Case& c : cases) {
        const ui::DesignScale scale(c.dpi);
        EXPECT_TRUE(same(scale(c.design), c.expected)) << c.dpi << " dpi";
    }
}

// Anchoring both opposite edges stretches, anchoring only the far one moves. With a parent 200
// wider, the list grows from 481 to 681. In a parent 30 wide, 30 - 20 - 24 is -14, so the width
// stops at 0.
TEST(AnchoredRect, KeepsDesignedDistancesToAnchoredEdges) {
    using namespace ui;
    const Size designParent{525, 448};
    const Rect list{20, 96, 481, 265}; // 24 from the right, 87 from the bottom
    const unsigned all = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom;
    struct Case {
        const char* name;
        Rect design;
        unsigned anchors;
        Size parent;
        Rect expected;
    };
    const Case cases[] = {
        {"all edges, as designed", list, all, {525, 448}, list},
        {"all edges, larger", list, all, {725, 548}, {20, 96, 681, 365}},
        {"all edges, smaller", list, all, {425, 400}, {20, 96, 381, 217}},
        {"all edges, too small for it", list, all, {30, 100}, {20, 96, 0, 0}},
        {"top left stays", {372, 376, 129, 25}, AnchorLeft | AnchorTop, {725, 548}, {372, 376, 129, 25}},
        {"right only moves", {372, 376, 129, 25}, AnchorRight | AnchorTop, {725, 548}, {572, 376, 129, 25}},
        {"bottom only moves", {372, 376, 129, 25}, AnchorLeft | AnchorBottom, {725, 548}, {372, 476, 129, 25}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same(anchoredRect(c.design, c.anchors, designParent, c.parent), c.expected)) << c.name;
}

} // namespace
