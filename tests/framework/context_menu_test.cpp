// Context-menu handlers and the views they attach to: either side forgets
// the other, the view routes commands to its handler first, and a handler
// given up while its own command runs goes only when the command returns.

#include "framework/context_menu.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class Site : public YAContextMenuSite {
public:
    void TrackPopupMenu(const std::vector<qw::MenuItemDef>& items, int x, int y) override {
        shown = items;
        at = {x, y};
    }
    void ContextHandlerChanged() override { ++changes; }

    std::vector<qw::MenuItemDef> shown;
    std::pair<int, int> at{};
    int changes = 0;
};

class Handler : public YAContextMenuHandler {
public:
    explicit Handler(bool* gone = nullptr) : gone_(gone) {}
    ~Handler() override {
        if (gone_) *gone_ = true;
    }
    bool BuildContextMenu(std::vector<qw::MenuItemDef>& items) override {
        items.push_back(qw::MenuItemDef::Item("What's this", 32902));
        return true;
    }
    bool OnCommand(qw::CommandId id) override {
        if (id != 32902) return false;
        if (during) during();
        return true;
    }
    bool HasCommand(qw::CommandId id) const override { return id == 32902; }

    std::function<void()> during;

private:
    bool* gone_;
};

TEST(ContextMenu, AttachingMovesAHandlerAndEitherSideForgetsTheOther) {
    Site a, b;
    Handler h1, h2;
    a.AttachContextHandler(&h1);
    EXPECT_EQ(a.contextHandler, &h1);
    EXPECT_EQ(h1.attachedView, &a);
    // A second handler replaces the first, which loses its view.
    a.AttachContextHandler(&h2);
    EXPECT_EQ(h1.attachedView, nullptr);
    EXPECT_EQ(h2.attachedView, &a);
    // The handler moves to another view; the first view forgets it.
    b.AttachContextHandler(&h2);
    EXPECT_EQ(a.contextHandler, nullptr);
    EXPECT_EQ(b.contextHandler, &h2);
    EXPECT_EQ(a.changes, 3);
    {
        Handler h3;
        a.AttachContextHandler(&h3);
    }
    EXPECT_EQ(a.contextHandler, nullptr); // the handler went first
    {
        Site c;
        c.AttachContextHandler(&h1);
    }
    EXPECT_EQ(h1.attachedView, nullptr); // the view went first
}

TEST(ContextMenu, ViewRoutesToTheHandlerAndShowsItsMenu) {
    Site site;
    Handler h;
    qw::CommandTarget* target = site.HandlerTarget();
    EXPECT_FALSE(target->HasCommand(32902));
    EXPECT_FALSE(target->OnCommand(32902));
    site.AttachContextHandler(&h);
    EXPECT_TRUE(target->HasCommand(32902));
    EXPECT_TRUE(target->OnCommand(32902));
    EXPECT_FALSE(target->OnCommand(57634));
    h.ShowContextMenu(10, 20, &site);
    ASSERT_EQ(site.shown.size(), 1u);
    EXPECT_EQ(site.shown[0].text, "What's this");
    EXPECT_EQ(site.at, (std::pair<int, int>{10, 20}));
}

TEST(ContextMenu, DisposeWaitsForTheRunningCommand) {
    Site site;
    bool gone = false;
    auto* h = new Handler(&gone);
    site.AttachContextHandler(h);
    bool goneDuring = true;
    bool detachedDuring = false;
    h->during = [&] {
        YAContextMenuHandler::Dispose(h);
        YAContextMenuHandler::Dispose(h); // a second request changes nothing
        goneDuring = gone;
        detachedDuring = site.contextHandler == nullptr;
    };
    EXPECT_TRUE(site.HandlerTarget()->OnCommand(32902));
    EXPECT_FALSE(goneDuring);
    EXPECT_TRUE(detachedDuring);
    EXPECT_TRUE(gone);

    // Without a running command it goes at once.
    bool gone2 = false;
    auto* idle = new Handler(&gone2);
    site.AttachContextHandler(idle);
    YAContextMenuHandler::Dispose(idle);
    EXPECT_TRUE(gone2);
    EXPECT_EQ(site.contextHandler, nullptr);
    YAContextMenuHandler::Dispose(nullptr);
}

} // namespace
