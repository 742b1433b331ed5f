/*
 * Draws and drives the strip of slanted tabs under the workbook view, and switches the single page
 * that view shows. ScrollTab keeps its tabs in the list reached from head through next and divides
 * its width into four zones: arrows, tabs, splitter and a shared scroll bar. On a selection it
 * calls CYAWorkbookView::ShowTabView, which hides the old page, lends the new one the strip's
 * scroll bar and raises it. CYAWorkbookView makes pages for worksheets and rich-text documents and
 * deletes them when their tab goes. Posted messages run as commands or go to the workbook.
 */
#include "framework/ui/workbook_view.h"

#include "framework/command_ids.h"
#include "framework/rich_edit_doc.h"
#include "framework/ui/rich_edit_view.h"
#include "framework/ui/sheet_view.h"
#include "platform/ui/command_ui.h"
#include "platform/ui/frame_window.h"
#include "platform/ui_services.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <exception>

// ---------------------------------------------------------------------------
// ScrollTab

ScrollTab::ScrollTab(CYAWorkbookView* owner, QWidget* parent) : QWidget(parent), owner(owner) {
    setObjectName("qw_tab_strip");
    setMouseTracking(true);
    normalFont = QApplication::font();
    boldFont = normalFont;
    boldFont.setBold(true);
    leftArrow = new QToolButton(this);
    leftArrow->setArrowType(Qt::LeftArrow);
    leftArrow->setAutoRaise(true);
    leftArrow->setObjectName("qw_tabs_left");
    rightArrow = new QToolButton(this);
    rightArrow->setArrowType(Qt::RightArrow);
    rightArrow->setAutoRaise(true);
    rightArrow->setObjectName("qw_tabs_right");
    connect(leftArrow, &QToolButton::clicked, this, &ScrollTab::ScrollTabsLeft);
    connect(rightArrow, &QToolButton::clicked, this, &ScrollTab::ScrollTabsRight);
    pageScroller = new QScrollBar(Qt::Horizontal, this);
    pageScroller->setObjectName("qw_page_scroller");
    // A placeholder range until a page lends its own bar's state through LendScrollBar.
    pageScroller->setRange(0, 99);
    UpdateArrows();
}

int ScrollTab::ArrowWidth() const {
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

// forced 0 is the resize path: an unchanged size returns at once, otherwise split is scaled to the
// new width. forced 1 recomputes every zone at the current split, as after a drag, a rename or a
// removal.
void ScrollTab::Layout(int width, int height, int forced) {
    if (!forced) {
        if (width == width_ && height == height_) return;
        // The splitter keeps its share of the width, rounded up in single precision.
        split = width_ > 0
                    ? static_cast<int>(std::ceil(static_cast<float>(split) * static_cast<float>(width) /
                                                 static_cast<float>(width_)))
                    : 0;
    }
    // Example: split 700 with width_ 1000 resized to 1001 gives ceil(700.7) = 701; on the first
    // layout width_ is 0, so split becomes 0 and is set by the next step.
    width_ = width;
    height_ = height;
    if (split == 0) split = width * 7 / 10;
    splitWidth = std::max(4, style()->pixelMetric(QStyle::PM_SplitterWidth));
    const int arrow = ArrowWidth();
    // The arrow zone is five thirds of a scroll-bar thickness, e.g. 17 gives 28. The tab area runs
    // from its right edge to split, the splitter takes splitWidth (at least 4) and the shared
    // scroll bar takes the rest.
    arrowRect = {0, 0, 5 * arrow / 3, height};
    tabArea = {arrowRect.right, 0, split, height};
    splitterRect = {split, 0, split + splitWidth, height};
    scrollRect = {split + splitWidth, 0, width, height};
    // A splitter drag stops two arrow widths before the right edge.
    dragLimit = width - 2 * arrow;
    ArrangeTabs();
    PlaceChildren();
}

void ScrollTab::PlaceChildren() {
    // The left button gets the floor of half the arrow zone and the right the remainder, e.g. 29
    // gives 14 and 15.
    int half = arrowRect.Width() / 2;
    leftArrow->setGeometry(arrowRect.left, 0, half, height_);
    rightArrow->setGeometry(arrowRect.left + half, 0, arrowRect.Width() - half, height_);
    // Clamped so setGeometry never gets a negative width.
    pageScroller->setGeometry(scrollRect.left, 0, std::max(0, scrollRect.Width()), height_);
}

// Gives each visible tab from firstShown on a rectangle as wide as its name plus one average
// character, with slant pixels between neighbours. Tabs scrolled off the front keep their old rect
// but are skipped by TabAt and paintEvent.
void ScrollTab::ArrangeTabs() {
    QFontMetrics fm(normalFont);
    int x = tabArea.left + slant;
    int seen = 0;
    ViewTab* found = nullptr;
    for (ViewTab* t = head; t; t = t->next) {
        if (!t->visible) {
            t->selected = 0;
            continue;
        }
        if (seen++ >= firstShown) {
            int w = fm.horizontalAdvance(QString::fromStdString(t->name)) + fm.averageCharWidth();
            t->rect = {x, tabArea.top, x + w, tabArea.bottom};
            x += w + slant;
        }
        // Keeps at most one selected tab, the first in list order, and makes it current; hidden
        // tabs were cleared above, and with none selected current becomes null.
        if (t->selected) {
            if (!found) {
                found = t;
            } else {
                t->selected = 0;
            }
        }
    }
    current = found;
    // Set when the last placed tab ends past the tab area; it enables the left arrow.
    overflow = tabArea.right < x ? 1 : 0;
    UpdateArrows();
}

// Left hides one more tab at the front and is enabled only while the tabs overflow; right is
// enabled whenever a tab is hidden at the front.
void ScrollTab::UpdateArrows() {
    if (overflow) {
        leftArrow->setEnabled(true);
        rightArrow->setEnabled(firstShown > 0);
    } else if (firstShown <= 0) {
        leftArrow->setEnabled(false);
        rightArrow->setEnabled(false);
    } else {
        leftArrow->setEnabled(false);
        rightArrow->setEnabled(true);
    }
}

// Counts the visible tabs so that firstShown never exceeds their number.
void ScrollTab::ScrollTabsLeft() {
    int visibleTabs = 0;
    for (ViewTab* t = head; t; t = t->next) visibleTabs += t->visible ? 1 : 0;
    if (firstShown < visibleTabs) {
        ++firstShown;
        ArrangeTabs();
        update();
    }
}

void ScrollTab::ScrollTabsRight() {
    if (firstShown > 0) {
        --firstShown;
        ArrangeTabs();
        update();
    }
}

// The skip count matches ArrangeTabs, so only tabs placed in the last arrangement can be hit.
ViewTab* ScrollTab::TabAt(int x, int y) const {
    int seen = 0;
    for (ViewTab* t = head; t; t = t->next) {
        if (!t->visible) continue;
        if (seen++ < firstShown) continue;
        if (t->rect.Contains(x, y)) return t;
    }
    return nullptr;
}

// Keeps the last match, so with one view in two tabs the later tab wins; a null view matches
// nothing.
ViewTab* ScrollTab::TabOfView(const QWidget* view) const {
    ViewTab* last = nullptr;
    for (ViewTab* t = head; t; t = t->next)
        if (view && t->view == view) last = t;
    return last;
}

// The outgoing tab's bar state and name are saved before the owner switches pages. ShowTabView
// then copies the new page's own bar, and a saved state overrides that unless its minimum and
// maximum are both zero, as for a tab never left.
int ScrollTab::SelectTab(ViewTab* tab, int initialUpdate) {
    if (!tab || !tab->visible) return 0;
    tab->selected = 1;
    if (current && current != tab) {
        current->selected = 0;
        current->scrollInfo = {pageScroller->minimum(), pageScroller->maximum(), pageScroller->pageStep(),
                               pageScroller->value()};
        previousName = current->name;
    }
    current = tab;
    owner->ShowTabView(tab->view, initialUpdate);
    const ScrollInfo& saved = tab->scrollInfo;
    if (saved.minimum != 0 || saved.maximum != 0) {
        pageScroller->setRange(saved.minimum, saved.maximum);
        pageScroller->setPageStep(saved.page);
        pageScroller->setValue(saved.position);
    }
    pageView = tab->view;
    update();
    return 1;
}

int ScrollTab::SelectTabByName(const std::string& name) {
    if (current && current->visible && current->name == name) return 1;
    for (ViewTab* t = head; t; t = t->next)
        if (t->visible && t->name == name) return SelectTab(t, 0);
    return 0;
}

std::string ScrollTab::GetCurrentTabName() const {
    return current ? current->name : std::string();
}

// current is cleared before the re-layout so that ArrangeTabs and SelectTab never touch the
// deleted tab. The page widget itself is not deleted here.
int ScrollTab::RemoveTabForView(QWidget* view) {
    ViewTab* tab = TabOfView(view);
    if (!tab) return 0;
    bool wasCurrent = tab == current;
    Remove(tab);
    if (wasCurrent) current = nullptr;
    if (pageView == view) pageView = nullptr;
    delete tab;
    Layout(width_, height_, 1);
    // The replacement is the first visible tab in list order, selected without an initial update.
    if (wasCurrent) {
        for (ViewTab* t = head; t; t = t->next) {
            if (t->visible) {
                SelectTab(t, 0);
                break;
            }
        }
    }
    update();
    return 1;
}

// Example: tabs A, B, C with names {B} and show 1 leave only B visible and select it; with show 0,
// A and C stay visible and A is selected.
void ScrollTab::ShowTabs(const std::vector<std::string>& names, int show) {
    for (ViewTab* t = head; t; t = t->next) {
        bool named = std::find(names.begin(), names.end(), t->name) != names.end();
        t->visible = (show ? named : !named) ? 1 : 0;
        if (!t->visible) t->selected = 0;
    }
    std::string target;
    // With show 1 the target is the first given name; if no tab has it, SelectTabByName finds none
    // and current stays as ArrangeTabs left it.
    if (show && !names.empty()) {
        target = names.front();
    } else {
        for (ViewTab* t = head; t; t = t->next) {
            if (t->visible) {
                target = t->name;
                break;
            }
        }
    }
    // The first pass drops hidden tabs from current before the selection; the second makes current
    // the newly selected tab.
    ArrangeTabs();
    bool anyVisible = false;
    for (ViewTab* t = head; t; t = t->next) anyVisible |= t->visible != 0;
    if (anyVisible) SelectTabByName(target);
    ArrangeTabs();
    update();
}

void ScrollTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout(width(), height(), 0);
}

void ScrollTab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    // The splitter is a raised panel one pixel short of the strip's height.
    qDrawShadePanel(&p, QRect(splitterRect.left, 0, splitWidth, height_ - 1), pal, false, 1,
                    &pal.brush(QPalette::Button));

    p.save();
    // Clipped to the tab area, so tabs past split are cut off instead of covering the splitter and
    // scroll bar.
    p.setClipRect(QRect(tabArea.left, tabArea.top, tabArea.Width(), tabArea.bottom - tabArea.top));
    p.fillRect(QRect(tabArea.left, 0, tabArea.Width(), height_), pal.color(QPalette::Button));
    p.setPen(Qt::black);
    p.drawLine(tabArea.left, 0, tabArea.right - 1, 0);
    p.setBackgroundMode(Qt::TransparentMode);
    const int h = height_;
    // x always equals r.left - slant, so each tab is a trapezoid whose top edge reaches slant
    // pixels beyond its bottom edge on both sides.
    int x = tabArea.left;
    int seen = 0;
    bool afterCurrent = false;
    for (ViewTab* t = head; t; t = t->next) {
        if (!t->visible || seen++ < firstShown) continue;
        const TabRect& r = t->rect;
        QRect textRect(r.left, 0, r.Width(), h);
        QString text = QString::fromStdString(t->name);
        if (t == current) {
            // The current tab is filled and fully outlined so that it covers its neighbours'
            // slants, and its name is bold.
            QPolygon shape(
                {QPoint(x, 0), QPoint(r.left, h - 1), QPoint(r.right, h - 1), QPoint(r.right + slant, 0)});
            p.setBrush(pal.color(QPalette::Base));
            p.setPen(Qt::black);
            p.drawPolygon(shape);
            p.setFont(boldFont);
            p.setPen(pal.color(QPalette::Text));
            p.drawText(textRect, Qt::AlignCenter, text);
            afterCurrent = true;
        } else {
            p.setFont(normalFont);
            p.setPen(pal.color(QPalette::ButtonText));
            p.drawText(textRect, Qt::AlignCenter, text);
            p.setPen(Qt::black);
            p.drawLine(r.left, h - 1, r.right, h - 1);
            // Behind the current tab only the lower half of the left edge shows.
            if (afterCurrent) {
                p.drawLine(x + slant / 2, h / 2, r.left, h - 1);
            } else {
                p.drawLine(x, 0, r.left, h - 1);
            }
            p.drawLine(r.right, h - 1, r.right + slant, 0);
            // Only the tab directly after the current one gets the shortened left edge.
            afterCurrent = false;
        }
        x += slant + r.Width();
    }
    p.restore();
}

// Moves split by the distance since the last drag position, e.g. dragX 300 and x 310 move it 10
// right; forced 1 skips the scaling by width.
void ScrollTab::MoveSplit(int x) {
    split += x - dragX;
    dragX = x;
    Layout(width_, height_, 1);
    update();
}

void ScrollTab::mousePressEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    const int y = event->position().toPoint().y();
    // A left press on the splitter starts a drag and never selects a tab.
    if (event->button() == Qt::LeftButton && splitterRect.Contains(x, y)) {
        dragging = 1;
        dragX = x;
        return;
    }
    if (dragging || !tabArea.Contains(x, y)) return;
    ViewTab* tab = TabAt(x, y);
    if (event->button() == Qt::LeftButton) {
        if (tab && tab != current) SelectTab(tab, 0);
    } else if (event->button() == Qt::RightButton && tab) {
        if (tab != current) SelectTab(tab, 0);
        owner->ShowTabMenu(event->globalPosition().toPoint());
    }
}

void ScrollTab::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    const int y = event->position().toPoint().y();
    if (dragging) {
        // Moves outside the tab area's left edge and dragLimit are ignored; the release clamps
        // instead.
        if (x > tabArea.left && x < dragLimit) MoveSplit(x);
        return;
    }
    if (!noSizeCursor && splitterRect.Contains(x, y)) {
        setCursor(Qt::SizeHorCursor);
    } else {
        unsetCursor();
    }
}

void ScrollTab::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging) return;
    // Example: with tabArea.left 28 and dragLimit 966, a release at 1000 becomes 966; the max
    // keeps the clamp's bounds ordered when dragLimit is smaller.
    int x =
        std::clamp(event->position().toPoint().x(), tabArea.left + 1, std::max(tabArea.left + 1, dragLimit));
    MoveSplit(x);
    dragging = 0;
}

// ---------------------------------------------------------------------------
// CYAWorkbookView

CYAWorkbookView::CYAWorkbookView(CYAWorkbookDoc* document, QWidget* parent)
    : QWidget(parent), port_([this](const qw::PostedMessage& m) { OnPostedMessage(m); }) {
    setObjectName("qw_workbook_view");
    SetDocument(document);
    tabStrip = new ScrollTab(this, this);
    tabStrip->show();
}

// The document's link is cleared only while it still points at this view.
CYAWorkbookView::~CYAWorkbookView() {
    TakeBackScrollBar();
    if (CYAWorkbookDoc* doc = GetWorkbook(); doc && doc->workbookView == this)
        doc->RegisterWorkbookView(nullptr);
}

void CYAWorkbookView::OnInitialUpdate() {
    CYAWorkbookDoc* doc = GetWorkbook();
    if (!doc) return;
    // Registered first, so the rebuild below can reach this view through the link to add tabs.
    doc->RegisterWorkbookView(this);
    // The set-up makes the tabs of the pages it adds; without it, the pages
    // that exist already get their tabs here. Doing both would show every
    // page twice.
    if (doc->IsSetUpReady()) {
        doc->RebuildAfterLoad();
    } else {
        doc->RebuildTabViews();
    }
}

// Each page gets a unique object name from the counter and the current page size before its tab is
// added. The tab is selected with an initial update, so the newest page is the one shown.
qw::View* CYAWorkbookView::AddPage(const std::string& name, QWidget* view, bool atEnd) {
    ++viewCounter;
    view->setObjectName(QString("qw_page_%1").arg(viewCounter));
    // pageHeight is negative when the view is shorter than the tab strip.
    view->setGeometry(0, 0, pageWidth, std::max(pageHeight, 0));
    view->show();
    auto* tab = new ViewTab;
    tab->name = name;
    tab->view = view;
    if (atEnd) {
        tabStrip->Append(tab);
    } else {
        tabStrip->Prepend(tab);
    }
    tabStrip->ArrangeTabs();
    tabStrip->SelectTab(tab, 1);
    return dynamic_cast<qw::View*>(view);
}

// A factory result that is not a qw::View is deleted and the sheet gets no tab; otherwise the
// sheet records its view and the page goes at the end.
qw::View* CYAWorkbookView::AddSheetTab(const std::string& name, YAWorkbookSheet* sheet) {
    QAbstractScrollArea* view = CreateSheetView(sheet, this);
    if (!view || !dynamic_cast<qw::View*>(view)) {
        delete view;
        return nullptr;
    }
    sheet->view = dynamic_cast<qw::View*>(view);
    return AddPage(name, view, true);
}

// The page's links go to this view's message port, and so to OnPostedMessage.
qw::View* CYAWorkbookView::AddRichEditTabView(const std::string& name, YARichEditDoc* page, bool atEnd) {
    auto* view = new YARichEditView(page, this);
    view->SetLinkTarget(&port_);
    return AddPage(name, view, atEnd);
}

// Only a view with a tab here is removed. A page on show has its bar connections dropped first,
// and the widget is deleted only after the strip has dropped its tab and selected another.
int CYAWorkbookView::RemoveTabForView(qw::View* view) {
    auto* widget = dynamic_cast<QWidget*>(view);
    if (!widget || !tabStrip->TabOfView(widget)) return 0;
    if (shownView == widget) {
        TakeBackScrollBar();
        shownView = nullptr;
    }
    int removed = tabStrip->RemoveTabForView(widget);
    // The page view belonged to its tab.
    if (shownView == widget) shownView = nullptr;
    delete widget;
    return removed;
}

bool CYAWorkbookView::PostToWindow(const qw::PostedMessage& message) {
    return port_.PostMessage(message);
}

void CYAWorkbookView::ShowViewWindow(bool show) {
    // Hidden while the set-up builds the pages, so that nothing paints half-built.
    setUpdatesEnabled(show);
}

// Hides the page's own horizontal bar and mirrors it on the strip's: the strip follows the page's
// range and value, and moving the strip's bar moves the page. A widget that is not a scroll area
// leaves the strip's bar as it was.
void CYAWorkbookView::LendScrollBar(QWidget* view) {
    auto* area = qobject_cast<QAbstractScrollArea*>(view);
    if (!area) return;
    QScrollBar* own = area->horizontalScrollBar();
    QScrollBar* shared = tabStrip->pageScroller;
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    shared->setRange(own->minimum(), own->maximum());
    shared->setPageStep(own->pageStep());
    shared->setValue(own->value());
    lent_.push_back(connect(own, &QScrollBar::rangeChanged, shared, &QScrollBar::setRange));
    lent_.push_back(connect(own, &QScrollBar::valueChanged, shared, &QScrollBar::setValue));
    // The two value links feed each other, but a QScrollBar emits valueChanged only when its value
    // actually changes, so the echo stops.
    lent_.push_back(connect(shared, &QScrollBar::valueChanged, own, &QScrollBar::setValue));
}

// Only the signal links go; the page's own bar stays switched off.
void CYAWorkbookView::TakeBackScrollBar() {
    for (const auto& c : lent_) disconnect(c);
    lent_.clear();
}

void CYAWorkbookView::ShowTabView(QWidget* view, int initialUpdate) {
    qw::FrameWindow* frame = qw::FrameWindow::Of(this);
    // The frame's active view is this view, which hands on to the page it
    // shows (ViewToActivate): a page that goes is never left active.
    if (view && view == shownView) {
        if (frame) frame->SetActiveView(this);
        return;
    }
    if (shownView) {
        shownView->hide();
        TakeBackScrollBar();
    }
    // Cleared before the null check, so a null view leaves no page shown.
    shownView = nullptr;
    if (!view) return;
    LendScrollBar(view);
    // The page fills the area above the strip and stays hidden while that area has no height; the
    // initial update runs before the page is recorded as shown.
    view->setGeometry(0, 0, pageWidth, std::max(pageHeight, 0));
    view->raise();
    if (initialUpdate) {
        if (auto* v = dynamic_cast<qw::View*>(view)) v->OnInitialUpdate();
    }
    shownView = view;
    view->setVisible(pageHeight > 0);
    if (frame) frame->SetActiveView(this);
}

qw::View* CYAWorkbookView::ViewToActivate() {
    auto* page = dynamic_cast<qw::View*>(shownView);
    return page ? page : this;
}

// The strip is one scroll-bar thickness high along the bottom, with half of that as the slant (17
// gives 8). A page whose area has zero or negative height is hidden and shrunk to zero.
void CYAWorkbookView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int hs = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    tabStrip->slant = hs / 2;
    tabStrip->setGeometry(0, height() - hs, width(), hs);
    pageWidth = width();
    pageHeight = height() - hs;
    if (shownView) {
        if (pageHeight > 0) {
            shownView->setGeometry(0, 0, pageWidth, pageHeight);
            shownView->show();
        } else {
            shownView->hide();
            shownView->resize(0, 0);
        }
    }
}

void CYAWorkbookView::OnPostedMessage(const qw::PostedMessage& m) {
    // Nothing the program throws may end it: what escapes a handler is shown.
    try {
        // wParam carries a command id, run along a route of this view and its document; any other
        // message goes to the document, if it is a workbook.
        if (m.message == qw::WM_COMMAND_POST) {
            qw::CommandRoute{this, GetDocument()}.Execute(static_cast<qw::CommandId>(m.wParam));
        } else if (CYAWorkbookDoc* doc = GetWorkbook()) {
            doc->HandleViewMessage(m);
        }
    } catch (const std::exception& e) {
        qw::MessageBox(e.what(), qw::MsgButtons::Ok, qw::MsgIcon::Error);
    }
}

qw::MenuItemDef CYAWorkbookView::TabMenu() {
    return qw::MenuItemDef::Popup("Tab", {qw::MenuItemDef::Item("&Insert", cmd::kTabInsert),
                                          qw::MenuItemDef::Item("&Delete", cmd::kTabDelete),
                                          qw::MenuItemDef::Item("&Rename", cmd::kTabRename),
                                          qw::MenuItemDef::Item("&Copy", cmd::kTabCopy)});
}

// The menu's commands route only to this view, so Rename reaches OnCommand.
void CYAWorkbookView::ShowTabMenu(const QPoint& globalPos) {
    qw::TrackPopupMenu(
        TabMenu(), globalPos, [this] { return qw::CommandRoute{this}; }, this);
}

bool CYAWorkbookView::OnCommand(qw::CommandId id) {
    if (id != cmd::kTabRename) return false;
    OnRenameTab();
    return true;
}

// All four tab-menu commands are claimed; OnUpdateCommand shows Insert, Delete and Copy disabled,
// and only Rename runs.
bool CYAWorkbookView::HasCommand(qw::CommandId id) const {
    return id == cmd::kTabInsert || id == cmd::kTabDelete || id == cmd::kTabRename || id == cmd::kTabCopy;
}

bool CYAWorkbookView::OnUpdateCommand(qw::CmdUI& ui) {
    if (ui.id == cmd::kTabInsert || ui.id == cmd::kTabDelete || ui.id == cmd::kTabCopy) {
        ui.Enable(false);
        return true;
    }
    if (ui.id == cmd::kTabRename) {
        ui.Enable(tabStrip->current != nullptr);
        return true;
    }
    return false;
}

// Nothing changes on Cancel or when no tab is current.
void CYAWorkbookView::OnRenameTab() {
    if (!tabStrip->current) return;
    DlgEdTabName dialog(this);
    dialog.name = tabStrip->current->name;
    if (dialog.exec() == QDialog::Accepted) RenameCurrentTab(dialog.name);
}

// The page's document title follows the tab name when the page is a view with a document; the
// forced layout measures the tabs again for the new name.
void CYAWorkbookView::RenameCurrentTab(const std::string& name) {
    ViewTab* tab = tabStrip->current;
    if (!tab) return;
    tab->name = name;
    if (auto* v = dynamic_cast<qw::View*>(tab->view); v && v->GetDocument()) v->GetDocument()->SetTitle(name);
    tabStrip->Layout(tabStrip->width_, tabStrip->height_, 1);
    tabStrip->update();
}

// ---------------------------------------------------------------------------
// DlgEdTabName

DlgEdTabName::DlgEdTabName(QWidget* parent) : QDialog(parent) {
    setObjectName("qw_tab_name_dialog");
    setWindowTitle("Edit Worksheet Name");
    edit = new QLineEdit(this);
    edit->setObjectName("qw_tab_name_edit");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgEdTabName::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgEdTabName::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit);
    layout->addWidget(buttons);
}

// caption and name are read at each exec, so callers set them beforehand; selecting the whole text
// lets typing replace it.
int DlgEdTabName::exec() {
    if (!caption.empty()) setWindowTitle(QString::fromStdString(caption));
    edit->setText(QString::fromStdString(name));
    edit->selectAll();
    edit->setFocus();
    return QDialog::exec();
}

// name is written back only on OK; on Cancel it keeps the value set before exec.
void DlgEdTabName::accept() {
    name = edit->text().toStdString();
    QDialog::accept();
}
