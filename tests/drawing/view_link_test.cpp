// The drawing view as the objects of its worksheet reach it: the worksheet
// link that plot frames use (their handles and their context menu's commands)
// and the services that schematics ask through a bare view pointer.

#include "drawing/plot_document.h"
#include "drawing/plot_fixture.h"
#include "drawing/plot_frames.h"
#include "drawing/view_services.h"
#include "drawing/view_test_support.h"
#include "framework/workbook_doc.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using qw::Point;
using viewtest::ViewFixture;

// A worksheet of a workbook whose set-up is done, in a view, with one plot
// frame on it.
struct PlotInView : ::testing::Test {
    PlotInView() {
        doc.setUpDue = 0;
        f.sheet.workbook = &doc;
        options.worksheet = &f.sheet;
        auto owned = std::make_unique<PlotDocContext>(options, "", "Loop gain", 0);
        owned->SetRect({100, -100, 600, -500});
        frame = f.Add(std::move(owned));
    }
    std::vector<int> HandleTypes() const {
        std::vector<int> types;
        for (SelectHandle* h = f.view.selection.handles.head; h; h = h->next) types.push_back(h->handleType);
        return types;
    }
    bool HasMarkerHandle() const {
        for (int t : HandleTypes())
            if (t == PlotDocContext::kMarkerHandle) return true;
        return false;
    }

    CYAWorkbookDoc doc;
    ViewFixture f;
    YADrawOptions options;
    PlotDocContext* frame = nullptr;
};

TEST_F(PlotInView, TheViewIsTheWorksheetsLinkWhileItShowsIt) {
    EXPECT_EQ(f.sheet.viewLink, static_cast<WorksheetViewLink*>(&f.view));
    // Plot frames measure through the link: a context mapped as the view maps.
    std::unique_ptr<qw::DeviceContext> dc = f.view.CreatePreparedContext();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->LPtoDP(Point{254, -254}), (Point{254, 254})); // 254 px per inch, y down
    {
        CYADoc other;
        viewtest::FakeHost host;
        auto view = std::make_unique<CYAView>(host, &other);
        view->OnCreate();
        view->OnInitialUpdate();
        EXPECT_EQ(other.viewLink, static_cast<WorksheetViewLink*>(view.get()));
        view.reset();
        EXPECT_EQ(other.viewLink, nullptr); // a view that goes leaves no link
        EXPECT_EQ(other.view, nullptr);
    }
}

TEST_F(PlotInView, TheMarkerHandleFollowsTheMarkerAndThePlotsMenuCommandsReachThePlot) {
    f.Click({300, -300});
    ASSERT_EQ(f.Selected(), (std::vector<DrawObject*>{frame}));
    EXPECT_FALSE(HasMarkerHandle());
    // The selected frame's handler sees the view's commands first.
    DrawSelectContext* entry = f.view.selection.entries.head;
    ASSERT_NE(entry->contextHandler, nullptr);
    EXPECT_EQ(f.host.contextHandler, entry->contextHandler.get());
    EXPECT_TRUE(f.host.HandlerTarget()->HasCommand(PlotDocument::kCmdMarkerEnable));

    // "Enable" from the plot's own menu: the command runs in the handler that
    // the new selection replaces, and the frame comes back with the marker's
    // handle.
    f.host.choose = PlotDocument::kCmdMarkerEnable;
    f.view.OnRButtonDown(ViewFixture::Dev({300, -300}));
    ASSERT_FALSE(f.host.menus.empty());
    EXPECT_EQ(f.host.menus.back().size(), PlotDocument::ContextMenu().size());
    EXPECT_EQ(frame->plot->markerEnabled, 1);
    EXPECT_EQ(f.view.state, CYAView::Selected);
    ASSERT_EQ(f.Selected(), (std::vector<DrawObject*>{frame}));
    EXPECT_TRUE(HasMarkerHandle());
    ASSERT_NE(f.view.selection.entries.head->contextHandler, nullptr);
    EXPECT_EQ(f.host.contextHandler, f.view.selection.entries.head->contextHandler.get());

    f.host.choose = PlotDocument::kCmdMarkerDisable;
    f.view.OnRButtonDown(ViewFixture::Dev({300, -300}));
    EXPECT_EQ(frame->plot->markerEnabled, 0);
    EXPECT_FALSE(HasMarkerHandle());

    // Ending the selection drops the handler: the view's commands are its own.
    f.view.OnChar(ViewKey::kEscape);
    EXPECT_EQ(f.host.contextHandler, nullptr);
    EXPECT_FALSE(f.host.HandlerTarget()->HasCommand(PlotDocument::kCmdMarkerEnable));
}

TEST_F(PlotInView, SelectingAnObjectThatIsNotOnTheWorksheetSelectsNothing) {
    f.Click({300, -300});
    PlotDocContext stranger(options, "", "Other", 0);
    f.view.SelectAnew(&stranger);
    EXPECT_EQ(f.view.state, CYAView::Idle);
    EXPECT_TRUE(f.Selected().empty());
    EXPECT_EQ(frame->state, 0); // committed and painted again
}

// The marker's handle in the view's selection goes where the marker goes: to a
// typed position ("Position"), and across the plot when the scales change
// ("Axes", "Last"), without selecting the plot again.
TEST_F(PlotInView, TheMarkerHandleMovesWithAMarkerMovedByACommand) {
    plottest::FakeDialogs dialogs;
    plottest::DialogsScope scope(&dialogs);
    PlotDocument& plot = *frame->plot;
    plot.xAxis.SetLinearScale(10, 0.0, 10.0, false, 0);
    f.Click({300, -300});
    f.host.choose = PlotDocument::kCmdMarkerEnable;
    f.view.OnRButtonDown(ViewFixture::Dev({300, -300}));
    ASSERT_EQ(plot.markerEnabled, 1);

    auto handlePoint = [&]() -> std::optional<Point> {
        for (SelectHandle* h = f.view.selection.handles.head; h; h = h->next)
            if (h->handleType == PlotDocContext::kMarkerHandle) return h->point;
        return std::nullopt;
    };
    auto expectHandleAt = [&](double x, const char* after) {
        SCOPED_TRACE(after);
        EXPECT_DOUBLE_EQ(plot.marker.position, x);
        const std::optional<Point> at = handlePoint();
        ASSERT_TRUE(at.has_value());
        EXPECT_EQ(at->x, plot.xAxis.ValueToPixel(x));
        EXPECT_EQ(at->y, plot.yAxis.pixelStart);
        EXPECT_EQ(f.view.state, CYAView::Selected);
    };
    expectHandleAt(5.0, "enable"); // the middle of 0 .. 10

    dialogs.typed = 8.0;
    f.host.choose = PlotDocument::kCmdMarkerPosition;
    f.view.OnRButtonDown(ViewFixture::Dev({300, -300}));
    expectHandleAt(8.0, "position");

    // X 0 .. 20: the marker stays at 8, which now lies left of where it was.
    dialogs.edit = [](AxisSettings& x, AxisSettings&) { x.stopOrSpan = 20.0; };
    const std::int32_t before = handlePoint()->x;
    f.host.choose = PlotDocument::kCmdAxes;
    f.view.OnRButtonDown(ViewFixture::Dev({300, -300}));
    ASSERT_EQ(plot.xAxis.stop, 20.0);
    expectHandleAt(8.0, "axes");
    EXPECT_LT(handlePoint()->x, before);

    f.host.choose = PlotDocument::kCmdScaleLast;
    f.view.OnRButtonDown(ViewFixture::Dev({300, -300}));
    ASSERT_EQ(plot.xAxis.stop, 10.0);
    expectHandleAt(8.0, "last");
    EXPECT_EQ(handlePoint()->x, before);
}

TEST(ViewServicesOfTheView, RequestsByViewPointerReachTheView) {
    ViewFixture f;
    ASSERT_NE(ViewServices::Instance(), nullptr);
    f.host.invalidated.clear();
    ViewRequest::Invalidate(&f.view, {0, 0, 254, -254});
    ASSERT_EQ(f.host.invalidated.size(), 1u);
    // One inch at 254 pixels per inch, widened by a pixel for the pen.
    EXPECT_GE(f.host.invalidated[0].right - f.host.invalidated[0].left, 254);
    ViewRequest::InvalidateAll(&f.view);
    EXPECT_EQ(f.host.invalidated.back(), (qw::Rect{})); // the whole client area
    EXPECT_NE(ViewRequest::MeasuringContext(&f.view), nullptr);

    ViewRequest::PopupMenu(&f.view, {40, 50}, 155);
    ASSERT_EQ(f.host.menus.size(), 1u);
    EXPECT_EQ(f.host.menus[0].size(), 1u);
    EXPECT_EQ(f.host.menus[0][0].id, ViewCmd::kCopy);
    EXPECT_EQ(f.host.menuAt, (Point{40, 50}));
    ViewRequest::PopupMenu(&f.view, {40, 50}, 999); // not a menu of the worksheet
    EXPECT_EQ(f.host.menus.size(), 1u);
}

} // namespace
