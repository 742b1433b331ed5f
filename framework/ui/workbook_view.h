#pragma once
// The tabbed workbook view: one page at a time (a worksheet's view or a
// rich-text page) above a strip of slanted tabs in the manner of a spreadsheet,
// with two arrows that scroll the tabs, a draggable splitter and a horizontal
// scroll bar that the shown page uses as its own. The view also receives the
// workbook's application messages and offers the tab menu with Rename.

#include "framework/containers.h"
#include "framework/workbook_doc.h"
#include "platform/document.h"
#include "platform/ui/message_port.h"

#include <QDialog>
#include <QFont>
#include <QMetaObject>
#include <QWidget>

#include <string>
#include <vector>

class QLineEdit;
class QScrollBar;
class QToolButton;
class CYAWorkbookView;

// A rectangle with an exclusive right and bottom edge, as the strip's
// arithmetic uses them.
struct TabRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// A horizontal scroll bar's state, saved while another tab is shown.
struct ScrollInfo {
    int minimum = 0, maximum = 0, page = 0, position = 0;
};

class Tab {
public:
    virtual ~Tab() = default;
};

class ViewTab : public Tab {
public:
    TabRect rect;
    int selected = 0;
    int visible = 1;
    ViewTab* next = nullptr;
    QWidget* view = nullptr; // the page this tab shows (owned by the workbook view)
    ScrollInfo scrollInfo;
    std::string name;
};

class ScrollTab : public QWidget, public Slist<ViewTab> {
    Q_OBJECT
public:
    explicit ScrollTab(CYAWorkbookView* owner, QWidget* parent);

    // Shows the tab's page; 0 for a tab that is not visible.
    int SelectTab(ViewTab* tab, int initialUpdate);
    // 1 when the current tab has the name or the first visible tab with it was
    // selected; 0 when there is none.
    int SelectTabByName(const std::string& name);
    std::string GetCurrentTabName() const;
    std::string GetPreviousTabName() const { return previousName; }
    // Removes the (last) tab that shows the view; 0 when none does.
    int RemoveTabForView(QWidget* view);
    // show 1: exactly the named tabs are visible; show 0: all but the named.
    void ShowTabs(const std::vector<std::string>& names, int show);
    void Layout(int width, int height, int forced);
    void ArrangeTabs();
    // The tab arrows: left hides one more tab at the front, right brings one back.
    void ScrollTabsLeft();
    void ScrollTabsRight();
    void UpdateArrows();
    // The visible tab under a point of the tab area, or null.
    ViewTab* TabAt(int x, int y) const;
    ViewTab* TabOfView(const QWidget* view) const;
    int Slant() const { return slant; }

    QWidget* pageView = nullptr;
    CYAWorkbookView* owner;
    int dragLimit = 0;
    int dragX = 0;
    int dragging = 0;
    int split = 0;
    int splitWidth = 0;
    ViewTab* current = nullptr;
    int overflow = 0;
    int firstShown = 0;
    int slant = 0;
    int height_ = 0;
    int width_ = 0;
    TabRect arrowRect, tabArea, splitterRect, scrollRect;
    QToolButton* leftArrow;
    QToolButton* rightArrow;
    QScrollBar* pageScroller;
    QFont normalFont, boldFont;
    std::string previousName;
    int noSizeCursor = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void MoveSplit(int x);
    void PlaceChildren();
    int ArrowWidth() const;
};

class CYAWorkbookView : public QWidget, public qw::View, public YAWorkbookViewLink {
    Q_OBJECT
public:
    explicit CYAWorkbookView(CYAWorkbookDoc* document, QWidget* parent = nullptr);
    ~CYAWorkbookView() override;

    CYAWorkbookDoc* GetWorkbook() const { return dynamic_cast<CYAWorkbookDoc*>(GetDocument()); }

    qw::View* AddSheetTab(const std::string& name, YAWorkbookSheet* sheet) override;
    qw::View* AddRichEditTabView(const std::string& name, YARichEditDoc* page, bool atEnd) override;
    int RemoveTabForView(qw::View* view) override;
    bool PostToWindow(const qw::PostedMessage& message) override;
    void ShowViewWindow(bool show) override;

    void ShowTabView(QWidget* view, int initialUpdate);
    void OnInitialUpdate() override;
    // The page shown: File > Print and the other commands of a page go to
    // it whenever the tabs (or the frame) are activated.
    qw::View* ViewToActivate() override;

    // The tab menu and Rename.
    bool OnCommand(qw::CommandId id) override;
    bool HasCommand(qw::CommandId id) const override;
    bool OnUpdateCommand(qw::CmdUI& ui) override;
    static qw::MenuItemDef TabMenu();
    void ShowTabMenu(const QPoint& globalPos);
    void OnRenameTab();
    // Gives the current tab and its page a new name, as Rename does on OK.
    void RenameCurrentTab(const std::string& name);

    qw::MessageTarget* Port() { return &port_; }
    QObject* PortReceiver() const { return port_.Receiver(); }

    ScrollTab* tabStrip;
    QWidget* shownView = nullptr;
    int pageWidth = 0;
    int pageHeight = 0;
    int viewCounter = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnPostedMessage(const qw::PostedMessage& message);
    void LendScrollBar(QWidget* view);
    void TakeBackScrollBar();
    qw::View* AddPage(const std::string& name, QWidget* view, bool atEnd);

    qw::MessagePort port_;
    std::vector<QMetaObject::Connection> lent_;
};

// The dialog that edits a tab's name.
class DlgEdTabName : public QDialog {
    Q_OBJECT
public:
    explicit DlgEdTabName(QWidget* parent = nullptr);
    int exec() override;

    std::string name;
    std::string caption; // replaces the dialog's caption when not empty
    QLineEdit* edit;

protected:
    void accept() override;
};
