// The scroll view shared by the parameter list and the drawing view: scroll
// ranges from a total size, contexts that follow the scroll position, and a
// route that asks the attached context handler before the view.

#include "framework/ui/scroll_view.h"
#include "platform/recording_dc.h"

#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

class Handler : public YAContextMenuHandler {
public:
    bool OnCommand(qw::CommandId id) override { return id == 500 && ++ran > 0; }
    bool HasCommand(qw::CommandId id) const override { return id == 500; }
    int ran = 0;
};

class View : public YAScrollView {
public:
    bool OnCommand(qw::CommandId id) override { return (id == 500 || id == 501) && ++ran > 0; }
    bool HasCommand(qw::CommandId id) const override { return id == 500 || id == 501; }
    int ran = 0;
};

TEST(ScrollView, RangesFollowTheTotalSizeAndContextsTheScrollPosition) {
    View view;
    view.resize(300, 200);
    view.show();
    view.SetScrollSizes({1000, 800});
    QSize client = view.viewport()->size();
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 1000 - client.width());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 800 - client.height());
    EXPECT_EQ(view.verticalScrollBar()->singleStep(), 8); // a tenth of a tenth of 800
    view.ScrollToPosition({120, 40});
    EXPECT_EQ(view.GetScrollPosition(), (qw::Point{120, 40}));

    qw::RecordingContext dc;
    view.OnPrepareDC(dc, false);
    EXPECT_EQ(dc.GetViewportOrg(), (qw::Point{-120, -40}));
    view.OnPrepareDC(dc, true);
    EXPECT_EQ(dc.GetViewportOrg(), (qw::Point{0, 0}));

    // A page smaller than the client area does not scroll.
    view.SetScrollSizes({100, 100});
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
}

TEST(ScrollView, CommandsReachTheAttachedHandlerFirst) {
    View view;
    EXPECT_EQ(view.GetContextHandler(), nullptr);
    {
        Handler handler;
        view.AttachContextHandler(&handler);
        EXPECT_EQ(view.GetContextHandler(), view.HandlerTarget());
        EXPECT_TRUE(view.Route().Execute(500));
        EXPECT_EQ(handler.ran, 1);
        EXPECT_EQ(view.ran, 0);
        EXPECT_TRUE(view.Route().Execute(501));
        EXPECT_EQ(view.ran, 1);
    }
    // The handler went: frames see no context handler any more.
    EXPECT_EQ(view.GetContextHandler(), nullptr);
    EXPECT_TRUE(view.Route().Execute(500));
    EXPECT_EQ(view.ran, 2);
}

} // namespace
