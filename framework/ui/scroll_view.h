#pragma once
// The scrolling view that the parameter list and the drawing view share: a
// scroll area whose range is a total size in device pixels, a preparation of
// drawing contexts that follows the scroll position, and context menus whose
// commands reach the attached context handler before the view, then the view
// and its document.

#include "framework/context_menu.h"
#include "platform/document.h"
#include "platform/gdi.h"

#include <QAbstractScrollArea>

class YAScrollView : public QAbstractScrollArea, public qw::View, public YAContextMenuSite {
    Q_OBJECT
public:
    explicit YAScrollView(QWidget* parent = nullptr);
    ~YAScrollView() override;

    // The scrolled extent in device pixels, with the steps of a page and of a
    // line (zero: a tenth of the total, and a tenth of the page).
    void SetScrollSizes(qw::Size total, qw::Size page = {}, qw::Size line = {});
    qw::Size GetTotalSize() const { return total_; }
    // The device pixel of the extent shown at the client area's upper left.
    qw::Point GetScrollPosition() const;
    void ScrollToPosition(qw::Point p);
    qw::Size GetClientSize() const;

    // The base preparation of a context: the viewport origin follows the
    // scroll position (not when printing).
    virtual void OnPrepareDC(qw::DeviceContext& dc, bool printing);

    // The view's command route: the attached handler, the view, its document.
    qw::CommandRoute Route();
    void TrackPopupMenu(const std::vector<qw::MenuItemDef>& items, int x, int y) override;

protected:
    void ContextHandlerChanged() override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // After the scroll position changed; repaints by default.
    virtual void OnScrolled();

private:
    void UpdateBars();

    qw::Size total_{};
    qw::Size page_{};
    qw::Size line_{};
};
