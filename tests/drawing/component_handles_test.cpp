// A schematic component selected in the drawing view: its symbol and labels
// become handles, and dragging one moves what it stands for without a jump.

#include "drawing/cpt_graphics.h"
#include "drawing/schematic_component.h"
#include "drawing/view_test_support.h"
#include "drawing_test_support.h"

#include <gtest/gtest.h>

namespace {

using qw::Point;
using viewtest::ViewFixture;

struct ComponentInView : ::testing::Test {
    ComponentInView() {
        auto owned = std::make_unique<SchematicComponent>(1); // a resistor symbol
        owned->designator.SetText("R1");
        owned->value.SetText("10k");
        owned->Offset({500, -500}); // the origin on the snap grid
        cpt = f.Add(std::move(owned));
        cpt->RecalcBounds();
    }
    std::vector<SelectHandle*> Handles() const {
        std::vector<SelectHandle*> v;
        for (SelectHandle* h = f.view.selection.handles.head; h; h = h->next) v.push_back(h);
        return v;
    }
    static Point Centre(const qw::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    drawtest::FontManagerScope fonts;
    ViewFixture f;
    SchematicComponent* cpt = nullptr;
};

TEST_F(ComponentInView, SelectingMakesTheHandlesItOffers) {
    ASSERT_NE(cpt->symbol, nullptr);
    f.Click(Centre(cpt->symbol->GetRect()));
    ASSERT_EQ(f.Selected(), (std::vector<DrawObject*>{cpt}));
    std::vector<SelectHandle*> handles = Handles();
    ASSERT_EQ(handles.size(), 3u);
    for (size_t i = 0; i < handles.size(); ++i) {
        EXPECT_EQ(handles[i]->handleType, cpt->HandleTypes()[i]);
        EXPECT_EQ(handles[i]->flags, HandleFlag::WholeObject | HandleFlag::Vertical | HandleFlag::Horizontal);
    }
    EXPECT_EQ(handles[0]->grabOffset, cpt->SymbolGrabOffset());
    // A label's handle is grabbed at its anchor.
    Point anchor{handles[1]->point.x + handles[1]->grabOffset.cx,
                 handles[1]->point.y + handles[1]->grabOffset.cy};
    EXPECT_EQ(anchor, cpt->designator.position);
}

TEST_F(ComponentInView, DraggingTheSymbolMovesItAndItsLabelsByTheDrag) {
    Point origin = cpt->symbol->origin;
    Point designator = cpt->designator.position;
    Point grab = Centre(cpt->symbol->GetRect());
    f.Click(grab);
    // 50 right and 25 down: whole grid steps, so snapping keeps the offset.
    f.Drag(grab, {grab.x + 50, grab.y - 25});
    f.view.OnKillFocus(); // ends the selection, committing the moved copy
    EXPECT_EQ(cpt->symbol->origin, (Point{origin.x + 50, origin.y - 25}));
    EXPECT_EQ(cpt->designator.position, (Point{designator.x + 50, designator.y - 25}));
}

// Without handles the outline still serves as drag feedback (a component in
// a multiple selection, or one that cannot be selected).
TEST_F(ComponentInView, AComponentThatCannotBeSelectedMakesNoHandlesButShowsItsOutline) {
    SelectionManager selection;
    selection.Attach(&f.view);
    cpt->selectable = 0;
    EXPECT_EQ(cpt->CreateHandles(&selection, false), 1);
    EXPECT_EQ(selection.handles.head, nullptr);
    cpt->selectable = 1;
    EXPECT_EQ(cpt->CreateHandles(nullptr, false), 1);
}

} // namespace
