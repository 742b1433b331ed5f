#pragma once
// Frames: a main window that knows its active view, builds its menus and
// accelerators from command descriptions, routes commands through the active
// view's context handler, the view, its document and itself, shows the active
// document's title in its caption and asks documents to save before closing.
// A view becomes the active view when the user clicks into it or the program
// makes it so; the keyboard focus alone, which the toolkit also moves by
// itself (into the first pane of a new window, on from a pane that hides),
// changes nothing.
// PaneSplitter gives splitter panes an ideal size and a minimum.

#include "platform/document.h"
#include "platform/ui/command_ui.h"

#include <QMainWindow>
#include <QSplitter>

#include <memory>
#include <vector>

namespace qw {

class FrameWindow : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit FrameWindow(QWidget* parent = nullptr);
    ~FrameWindow() override;

    // The view activated last, or what it shows now (View::ViewToActivate).
    View* GetActiveView() const { return activeView_ ? activeView_->ViewToActivate() : nullptr; }
    void SetActiveView(View* view);
    Document* GetActiveDocument() const {
        View* view = GetActiveView();
        return view ? view->GetDocument() : nullptr;
    }

    // The route of a command: context handler, view, document, frame.
    CommandRoute RouteFor(View* view);
    CommandRoute CurrentRoute() { return RouteFor(GetActiveView()); }

    void SetMenus(const std::vector<MenuItemDef>& popups);
    void SetAccelerators(const std::vector<AcceleratorDef>& keys);

    // The caption: the active document's title, then the application's name.
    virtual void UpdateCaption();

    // The frame that holds a widget, or null.
    static FrameWindow* Of(QWidget* widget);
    // The outermost view that holds the widget (a page's tabbed view rather
    // than the page), or null.
    static View* OuterViewOf(QWidget* widget);

signals:
    // SetActiveView was called (the commands' state may have changed).
    void activeViewChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class ClickWatch;
    void OnClick(QWidget* widget);
    View* activeView_ = nullptr;
    std::unique_ptr<ClickWatch> clickWatch_;
};

class PaneSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit PaneSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The size a pane should get at the next layout and the smallest size it may
    // have (pixels); a pane with minimum 0 may be collapsed to nothing.
    void SetPaneInfo(int index, int ideal, int minimum);
    void GetPaneInfo(int index, int& current, int& minimum) const;
    int PaneSize(int index) const;
    // Sets several pane sizes at once (pixels) without a full re-layout.
    void SetPaneSizes(const QList<int>& sizes);
    // Gives every pane but the last its ideal size and the last what remains.
    void RecalcLayout();
    // The room the panes share along the splitter's direction (pixels).
    int ClientExtent() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PaneInfo {
        int ideal = 0;
        int minimum = 0;
    };
    std::vector<PaneInfo> info_;
    bool laidOut_ = false;
};

} // namespace qw
