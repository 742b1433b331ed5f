/*
 * A QAbstractScrollArea whose scroll bars are driven by logical sizes. SetScrollSizes stores
 * total, page and line sizes, and UpdateBars turns them into ranges and steps, again on every
 * resize. Drawing reads the position back from the bars, with OnPrepareDC shifting the origin, and
 * every scroll repaints the viewport through OnScrolled.
 */
#include "framework/ui/scroll_view.h"

#include "platform/ui/command_ui.h"

#include <QPoint>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

YAScrollView::YAScrollView(QWidget* parent) : QAbstractScrollArea(parent) {}

YAScrollView::~YAScrollView() {
    // The route must not keep the handler target of a site that goes.
    SetContextHandler(nullptr);
}

void YAScrollView::SetScrollSizes(qw::Size total, qw::Size page, qw::Size line) {
    total_ = {std::max(0, total.cx), std::max(0, total.cy)};
    // Missing page or line sizes default to a tenth: a total of 2000 by 1000 gives pages of 200 by
    // 100 and lines of 20 by 10.
    page_ = page.cx > 0 && page.cy > 0 ? page : qw::Size{total_.cx / 10, total_.cy / 10};
    line_ = line.cx > 0 && line.cy > 0 ? line : qw::Size{page_.cx / 10, page_.cy / 10};
    UpdateBars();
}

qw::Point YAScrollView::GetScrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void YAScrollView::ScrollToPosition(qw::Point p) {
    horizontalScrollBar()->setValue(p.x);
    verticalScrollBar()->setValue(p.y);
}

qw::Size YAScrollView::GetClientSize() const {
    return {viewport()->width(), viewport()->height()};
}

void YAScrollView::OnPrepareDC(qw::DeviceContext& dc, bool printing) {
    qw::Point scroll = printing ? qw::Point{} : GetScrollPosition();
    // Printing ignores the scroll position, so the output starts at the document's origin.
    dc.SetViewportOrg({-scroll.x, -scroll.y});
}

qw::CommandRoute YAScrollView::Route() {
    return qw::CommandRoute{HandlerTarget(), this, GetDocument()};
}

void YAScrollView::TrackPopupMenu(const std::vector<qw::MenuItemDef>& items, int x, int y) {
    // The route is built by the lambda, so it reflects the handler target at the time a command is
    // chosen.
    qw::TrackPopupMenu(
        qw::MenuItemDef::Popup("", items), QPoint(x, y), [this] { return Route(); }, this);
}

void YAScrollView::ContextHandlerChanged() {
    // Frames route a command to the view's context handler first.
    SetContextHandler(contextHandler ? HandlerTarget() : nullptr);
}

void YAScrollView::UpdateBars() {
    QSize area = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // The range covers only what does not fit: 2000 wide in a 500-pixel viewport scrolls from 0 to
    // 1500, and content narrower than the viewport gives 0.
    h->setRange(0, std::max(0, total_.cx - area.width()));
    h->setPageStep(std::max(1, std::min(page_.cx, area.width())));
    h->setSingleStep(std::max(1, line_.cx));
    v->setRange(0, std::max(0, total_.cy - area.height()));
    v->setPageStep(std::max(1, std::min(page_.cy, area.height())));
    v->setSingleStep(std::max(1, line_.cy));
}

void YAScrollView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateBars();
}

void YAScrollView::scrollContentsBy(int, int) {
    // The deltas are ignored, because OnScrolled repaints the whole viewport at the new position.
    OnScrolled();
}

void YAScrollView::OnScrolled() {
    viewport()->update();
}
