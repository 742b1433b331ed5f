#pragma once
// A window for the drawing view without a toolkit: screen contexts record
// what is drawn on them, and the host remembers cursors, menus, clipboard
// copies and print requests. At 254 pixels per inch one device pixel is one
// logical unit, so device (x, y) is logical (x, -y) and tests can name
// points without rounding.

#include "drawing/view.h"
#include "drawing/worksheet.h"
#include "platform/recording_dc.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace viewtest {

class FakeHost;

// A screen context that hands what it recorded to its host when it goes.
class ScreenContext : public qw::RecordingContext {
public:
    ScreenContext(FakeHost& host, qw::Size size, int ppi);
    ~ScreenContext() override;

private:
    FakeHost& host_;
};

class FakeHost : public CYAViewHost, public YAContextMenuSite {
public:
    explicit FakeHost(int pixelsPerInch = 254) : ppi(pixelsPerInch) {}

    std::unique_ptr<qw::DeviceContext> CreateScreenContext() override {
        ++alive;
        ++made;
        maxAlive = std::max(maxAlive, alive);
        return std::make_unique<ScreenContext>(*this, client, ppi);
    }
    void ScreenChanged() override { ++screenChanges; }
    void Invalidate(const qw::Rect* r) override { invalidated.push_back(r ? *r : qw::Rect{}); }
    qw::Point GetScrollPosition() const override { return scroll; }
    void SetScrollSizes(qw::Size total) override { scrollSizes = total; }
    qw::Size GetClientSize() const override { return client; }
    void SetCapture(bool on) override { captured = on; }
    bool HasFocus() const override { return focus; }
    qw::Size GetDragSize() const override { return dragSize; }
    qw::Point ClientToScreen(qw::Point p) const override { return {p.x + 1000, p.y + 2000}; }
    void ShowCursor(CursorShape shape) override { cursors.push_back(shape); }
    YAContextMenuSite& ContextSite() override { return *this; }
    void PutOnClipboard(const CYAView& v, const ClipboardCopy& copy) override {
        clipboard = copy;
        qw::RecordingContext picture({copy.pictureUnits.cx, copy.pictureUnits.cy}, 254);
        v.DrawCopyPicture(picture, copy.pictureUnits, copy);
        pictureCalls = picture.Calls();
    }
    void Print(bool preview) override { (preview ? previews : prints) += 1; }

    // A menu is "shown": it is remembered, and `choose` (when set) is run
    // through the view's route, the attached handler first.
    void TrackPopupMenu(const std::vector<qw::MenuItemDef>& items, int x, int y) override {
        menus.push_back(items);
        menuAt = {x, y};
        if (choose && view) qw::CommandRoute{HandlerTarget(), view}.Execute(choose);
    }

    // Everything drawn on the screen so far, the live drag context included.
    std::vector<qw::RecordedCall> Drawn() const {
        std::vector<qw::RecordedCall> all = log;
        if (view && view->dragDC) {
            auto* live = dynamic_cast<qw::RecordingContext*>(view->dragDC.get());
            if (live) all.insert(all.end(), live->Calls().begin(), live->Calls().end());
        }
        return all;
    }

    int ppi;
    qw::Size client{1000, 800};
    qw::Point scroll{};
    qw::Size scrollSizes{};
    bool captured = false;
    bool focus = true;
    qw::Size dragSize{4, 4};
    std::vector<CursorShape> cursors;
    int screenChanges = 0;
    std::vector<qw::Rect> invalidated;
    std::vector<qw::RecordedCall> log;
    int alive = 0, maxAlive = 0, made = 0;
    std::vector<std::vector<qw::MenuItemDef>> menus;
    qw::Point menuAt{};
    qw::CommandId choose = 0;
    CYAView* view = nullptr;
    std::optional<ClipboardCopy> clipboard;
    std::vector<qw::RecordedCall> pictureCalls;
    int prints = 0, previews = 0;
};

inline ScreenContext::ScreenContext(FakeHost& host, qw::Size size, int ppi)
    : qw::RecordingContext(size, ppi), host_(host) {}

inline ScreenContext::~ScreenContext() {
    host_.log.insert(host_.log.end(), Calls().begin(), Calls().end());
    --host_.alive;
}

// A worksheet with a view over it, created and initially updated as its
// window does.
struct ViewFixture {
    explicit ViewFixture(int ppi = 254) : host(ppi), view(host, &sheet) {
        host.view = &view;
        view.OnCreate();
        view.OnInitialUpdate();
        sheet.SetModifiedFlag(false);
    }
    template <class T>
    T* Add(std::unique_ptr<T> object) {
        T* raw = object.get();
        sheet.Add(std::move(object));
        sheet.SetModifiedFlag(false);
        return raw;
    }
    // Device pixel of a logical point at 254 pixels per inch, unscrolled.
    static qw::Point Dev(qw::Point logical) { return {logical.x, -logical.y}; }
    void Click(qw::Point logical) {
        view.OnLButtonDown(Dev(logical));
        view.OnLButtonUp(Dev(logical));
    }
    void Drag(qw::Point fromLogical, qw::Point toLogical) {
        view.OnLButtonDown(Dev(fromLogical));
        view.OnMouseMove(Dev(toLogical));
        view.OnLButtonUp(Dev(toLogical));
    }
    std::vector<DrawObject*> Selected() const {
        std::vector<DrawObject*> v;
        for (DrawSelectContext* e = view.selection.entries.head; e; e = e->next) v.push_back(e->object);
        return v;
    }

    // Declared in this order: the view goes before its worksheet.
    CYADoc sheet;
    FakeHost host;
    CYAView view;
};

// Calls of one kind.
inline std::vector<qw::RecordedCall> OfKind(const std::vector<qw::RecordedCall>& calls,
                                            const std::string& op) {
    std::vector<qw::RecordedCall> v;
    for (const auto& c : calls)
        if (c.op == op) v.push_back(c);
    return v;
}

} // namespace viewtest
