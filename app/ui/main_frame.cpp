/*
 * Builds the main window's toolbar, menus, accelerators and status bar, and holds each design's
 * child frame in an MDI area. Toolbar, menu and accelerator commands go through Route: the active
 * child frame first, then this frame, then the application. The constructor makes only the MDI
 * area, and Create must follow it to add the toolbar, menus, stored placement and splash. Button
 * states come from the route's Query, either at once after a toolbar command or deferred through
 * ScheduleToolbarUpdate when focus, activation or window lifetimes change. Create reads the
 * placement, and SavePlacement writes it back on an accepted close that followed a show.
 */
#include "app/ui/main_frame.h"

#include "app/command_line.h"
#include "app/ui/app_commands.h"
#include "app/ui/child_frame.h"
#include "app/ui/nusk_app.h"
#include "app/ui/splash_window.h"
#include "platform/ui/command_ui.h"
#include "platform/ui_services.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QWhatsThis>

namespace {

using qw::MenuItemDef;

// Value names in the profile's settings section: the maximised flag and the saved geometry bytes,
// read in Create and written in SavePlacement.
constexpr std::string_view kPlacementMaximised = "WPM";
constexpr std::string_view kPlacement = "WP";

// One toolbar entry. An id of 0 marks a separator. The theme icon is tried first, and `standard`
// is the style icon used in its place, with SP_CustomBase meaning there is no such icon.
struct ToolButtonDef {
    qw::CommandId id;
    const char* text;
    const char* tip;
    const char* theme;
    QStyle::StandardPixmap standard;
};

// The toolbar's buttons in order; 0 is a separator.
const ToolButtonDef kToolButtons[] = {
    {appcmd::kFileNew, "New", "Create a new design", "document-new", QStyle::SP_FileIcon},
    {appcmd::kFileOpen, "Open", "Open an existing design", "document-open", QStyle::SP_DialogOpenButton},
    {appcmd::kFileSave, "Save", "Save the active design", "document-save", QStyle::SP_DialogSaveButton},
    {0, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {appcmd::kEditCut, "Cut", "Cut the selection to the clipboard", "edit-cut", QStyle::SP_CustomBase},
    {appcmd::kEditCopy, "Copy", "Copy the selection to the clipboard", "edit-copy", QStyle::SP_CustomBase},
    {appcmd::kEditPaste, "Paste", "Insert the clipboard's contents", "edit-paste", QStyle::SP_CustomBase},
    {0, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {appcmd::kFilePrint, "Print", "Print the active page", "document-print", QStyle::SP_CustomBase},
    {appcmd::kAppAbout, "About", "Show the program's version", "help-about",
     QStyle::SP_MessageBoxInformation},
    {0, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {appcmd::kContextHelp, "Help", "Help on a part of the window: click it next", "help-contextual",
     QStyle::SP_TitleBarContextHelpButton},
    {0, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {appcmd::kDesignWizard, "Wizard", "Run the design wizard on the active design", "tools-wizard",
     QStyle::SP_CustomBase},
    {0, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {appcmd::kTaskMode, "Tasks", "Show the design's tasks", "view-list-details", QStyle::SP_CustomBase},
};

} // namespace

// Until Create runs, toolBar stays null, so UpdateToolbar returns early.
CMainFrame::CMainFrame(CNuskApp& app, QWidget* parent) : qw::FrameWindow(parent), app_(app) {
    setObjectName("qw_main_frame");
    // The caption is the program's title alone; each design shows its own
    // title in its child frame.
    setWindowTitle(QString::fromUtf8(kAppTitle.data(), kAppTitle.size()));
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName("qw_mdi_area");
    setCentralWidget(mdiArea);
    setAcceptDrops(true);
}

CMainFrame::~CMainFrame() {
    // This connection is to qApp, which outlives the frame, and it is cut first so that focus
    // changes caused by deleting the sub-windows below cannot reach ScheduleToolbarUpdate
    // mid-teardown.
    disconnect(focusWatch_);
    // The child frames and their documents go while the application's shared
    // objects still exist.
    // Closed frames waiting for their deletion go as well.
    for (QMdiSubWindow* sub : findChildren<QMdiSubWindow*>()) {
        // Otherwise each sub-window's destroyed signal would run the hook from AddChildFrame,
        // scheduling an update and repainting the viewport while the frame is being destroyed.
        disconnect(sub, nullptr, this, nullptr);
        delete sub;
    }
}

bool CMainFrame::Create() {
    toolBar = addToolBar("Standard");
    toolBar->setObjectName("qw_toolbar");
    toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    toolBar->setMovable(true);
    for (const ToolButtonDef& b : kToolButtons) {
        if (b.id == 0) {
            toolBar->addSeparator();
            continue;
        }
        QIcon icon = QIcon::fromTheme(b.theme);
        // When the theme lacks the icon, the style's icon is used; entries with SP_CustomBase keep
        // the null icon.
        if (icon.isNull() && b.standard != QStyle::SP_CustomBase) icon = style()->standardIcon(b.standard);
        QAction* action = toolBar->addAction(icon, b.text);
        action->setToolTip(b.tip);
        action->setStatusTip(b.tip);
        // The command id rides in the action's data for UpdateToolbar; separator actions carry no
        // data, so they read back as 0.
        action->setData(QVariant::fromValue<uint>(b.id));
        const qw::CommandId id = b.id;
        // The route is built at click time, so the active design gets the command first; the
        // refresh follows because the command may change what is enabled.
        connect(action, &QAction::triggered, this, [this, id] {
            Route().Execute(id);
            UpdateToolbar();
        });
    }
    statusBar()->setObjectName("qw_status_bar");
    statusBar()->showMessage("Ready");
    RebuildMenus();
    // A routing function is passed instead of a route, so each key press finds the design that is
    // active when it is pressed.
    qw::InstallAccelerators(this,
                            {{"Ctrl+N", appcmd::kFileNew},
                             {"Ctrl+O", appcmd::kFileOpen},
                             {"Ctrl+S", appcmd::kFileSave},
                             {"Ctrl+P", appcmd::kFilePrint},
                             {"Ctrl+F6", appcmd::kWindowNext},
                             {"Ctrl+Shift+F6", appcmd::kWindowPrevious},
                             {"F1", appcmd::kHelpFinder},
                             {"Shift+F1", appcmd::kContextHelp}},
                            [this] { return Route(); });
    // Activation only schedules the refresh, so a burst of signals leads to a single
    // UpdateToolbar.
    connect(mdiArea, &QMdiArea::subWindowActivated, this, [this] { ScheduleToolbarUpdate(); });
    // The connection is kept so that the destructor can cut it before the child windows go.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this] { ScheduleToolbarUpdate(); });

    // A window that was maximised when it was closed (and the window of a
    // first run) opens maximised; any other opens where it was.
    qw::SettingsFile& store = *app_.userSettings;
    const std::string& section = app_.profile->settings->settingsSection;
    restored_ = false;
    // With no stored value, the default of 1 counts as maximised. A first run therefore skips the
    // geometry, restored_ stays false, and InitInstance maximises the window.
    if (store.GetInt(section, kPlacementMaximised, 1) == 0) {
        if (auto bytes = store.GetBytes(section, kPlacement)) {
            QByteArray geometry(reinterpret_cast<const char*>(bytes->data()),
                                static_cast<qsizetype>(bytes->size()));
            // restored_ is true only when stored bytes exist and restoreGeometry accepts them;
            // unusable bytes leave it false, as on a first run.
            restored_ = restoreGeometry(geometry);
        }
    }

    // The callback captures the application rather than this, and reaches the frame through
    // app->mainFrame, which it checks for null before use.
    CNuskApp* app = &app_;
    CSplashWnd::ShowSplashScreen(this, QString::fromStdString(app_.GetFolder(3) + "splash.svg"),
                                 app_.environment.splashMilliseconds, [app] {
                                     if (app->mainFrame) app->mainFrame->update();
                                     if (app->startupFlag) app->OnCommand(appcmd::kStartupCommand);
                                 });
    UpdateToolbar();
    return true;
}

void CMainFrame::SavePlacement() {
    // The flag is stored apart from the geometry because Create restores the geometry only when
    // the flag reads 0.
    if (!shown_) return;
    qw::SettingsFile& store = *app_.userSettings;
    const std::string& section = app_.profile->settings->settingsSection;
    store.SetInt(section, kPlacementMaximised, isMaximized() ? 1 : 0);
    QByteArray geometry = saveGeometry();
    store.SetBytes(section, kPlacement, std::vector<std::uint8_t>(geometry.begin(), geometry.end()));
}

// The whole bar is rebuilt from definitions each time, so the recent files and the Design menu
// follow the application's current lists.
void CMainFrame::RebuildMenus() {
    std::vector<MenuItemDef> file = {MenuItemDef::Item("&New\tCtrl+N", appcmd::kFileNew),
                                     MenuItemDef::Item("&Open...\tCtrl+O", appcmd::kFileOpen),
                                     MenuItemDef::Item("&Close", appcmd::kFileClose),
                                     MenuItemDef::Separator(),
                                     MenuItemDef::Item("&Save\tCtrl+S", appcmd::kFileSave),
                                     MenuItemDef::Item("Save &As...", appcmd::kFileSaveAs),
                                     MenuItemDef::Separator(),
                                     MenuItemDef::Item("&Print...\tCtrl+P", appcmd::kFilePrint),
                                     MenuItemDef::Item("Print Pre&view", appcmd::kFilePrintPreview),
                                     MenuItemDef::Item("P&rint Setup...", appcmd::kFilePrintSetup),
                                     MenuItemDef::Separator()};
    const auto& recent = app_.RecentFiles();
    for (std::size_t i = 0; i < recent.size(); ++i) {
        // Entry i gets the mnemonic i + 1 and the id kFileMru1 + i. For example, the third file
        // shows as "&3 " plus its short path with id kFileMru1 + 2, which CNuskApp::OnCommand maps
        // back to recentFiles_[2].
        std::string text = "&" + std::to_string(i + 1) + " " + ShortenPathForDisplay(recent[i]);
        file.push_back(MenuItemDef::Item(text, appcmd::kFileMru1 + static_cast<qw::CommandId>(i)));
    }
    // The closing separator is added only for a non-empty list; an empty list leaves the one
    // separator already before Exit.
    if (!recent.empty()) file.push_back(MenuItemDef::Separator());
    file.push_back(MenuItemDef::Item("E&xit", appcmd::kAppExit));

    std::vector<MenuItemDef> popups = {
        MenuItemDef::Popup("&File", file),
        MenuItemDef::Popup("&Edit", {MenuItemDef::Item("Cu&t\tCtrl+X", appcmd::kEditCut),
                                     MenuItemDef::Item("&Copy\tCtrl+C", appcmd::kEditCopy),
                                     MenuItemDef::Item("&Paste\tCtrl+V", appcmd::kEditPaste)}),
        MenuItemDef::Popup("&View", {MenuItemDef::Item("&Toolbar", appcmd::kViewToolbar),
                                     MenuItemDef::Item("&Status Bar", appcmd::kViewStatusBar),
                                     MenuItemDef::Separator(),
                                     MenuItemDef::Item("&Welcome Pages", appcmd::kViewWelcomePages)}),
        MenuItemDef::Popup("&Design", app_.designMenu),
        MenuItemDef::Popup("&Tools",
                           {MenuItemDef::Item("&Explore Libraries Directory", appcmd::kExploreLibraries)}),
        MenuItemDef::Popup("&Window",
                           {MenuItemDef::Item("&Cascade", appcmd::kWindowCascade),
                            MenuItemDef::Item("&Tile", appcmd::kWindowTile),
                            MenuItemDef::Item("Ne&xt Window\tCtrl+F6", appcmd::kWindowNext),
                            MenuItemDef::Item("Pre&vious Window\tCtrl+Shift+F6", appcmd::kWindowPrevious),
                            MenuItemDef::Separator()}),
        MenuItemDef::Popup("&Help", {MenuItemDef::Item("&Help Topics\tF1", appcmd::kHelpFinder),
                                     MenuItemDef::Separator(),
                                     MenuItemDef::Item("&About Quenwick...", appcmd::kAppAbout)}),
    };
    // No Design menu while the program makes no designs.
    if (app_.designMenu.empty())
        std::erase_if(popups, [](const MenuItemDef& m) { return m.text == "&Design"; });
    // Once rebuilt, the Window menu is looked up again by its title, since the new bar holds a new
    // menu.
    menuBar()->clear();
    qw::BuildMenuBar(menuBar(), popups, [this] { return Route(); });
    windowMenu = nullptr;
    for (QAction* a : menuBar()->actions())
        if (a->menu() && a->text() == "&Window") windowMenu = a->menu();
    // The design list is refreshed each time the menu opens, so it needs no upkeep when windows
    // open or close.
    if (windowMenu) connect(windowMenu, &QMenu::aboutToShow, this, [this] { RefreshWindowList(); });
}

void CMainFrame::RefreshWindowList() {
    if (!windowMenu) return;
    // The list follows the last separator of the menu.
    const QList<QAction*> actions = windowMenu->actions();
    // Scans back to just after the last separator. With Cascade, Tile, Next, Previous, separator,
    // "&1 A", "&2 B", first stops at 5 and the two old entries are removed.
    qsizetype first = actions.size();
    while (first > 0 && !actions[first - 1]->isSeparator()) --first;
    for (qsizetype i = first; i < actions.size(); ++i) {
        windowMenu->removeAction(actions[i]);
        // The actions are deleted later, not at once, so they outlive the aboutToShow handling
        // that is running now.
        actions[i]->deleteLater();
    }
    const std::vector<CChildFrame*> frames = ChildFrames();
    const CChildFrame* active = ActiveChildFrame();
    // At most kWindowListedDesigns entries are listed, the same id range that HasCommand and
    // OnCommand accept.
    for (std::size_t i = 0; i < frames.size() && i < std::size_t{appcmd::kWindowListedDesigns}; ++i) {
        const QMdiSubWindow* sub = frames[i]->SubWindow();
        const QString title = sub ? sub->windowTitle() : frames[i]->windowTitle();
        QAction* a = windowMenu->addAction(QString("&%1 %2").arg(i + 1).arg(title));
        const qw::CommandId id = appcmd::kWindowFirstDesign + static_cast<qw::CommandId>(i);
        // Ids follow ChildFrames order, the same order that OnCommand indexes to activate the
        // chosen design.
        a->setData(QVariant::fromValue<uint>(id));
        a->setCheckable(true);
        a->setChecked(frames[i] == active);
        // The menu bar runs the command of the chosen item.
    }
}

void CMainFrame::CascadeDesigns() {
    QList<QMdiSubWindow*> subs;
    // Hidden and minimised designs stay where they are; StackingOrder lists the backmost window
    // first.
    for (QMdiSubWindow* sub : mdiArea->subWindowList(QMdiArea::StackingOrder))
        if (!sub->isHidden() && !sub->isMinimized()) subs.push_back(sub);
    if (subs.isEmpty()) return;
    QMdiSubWindow* active = mdiArea->activeSubWindow();
    // Moving the active window to the end places and raises it last, so it ends on top.
    if (active && subs.removeOne(active)) subs.push_back(active);
    const QRect area = mdiArea->viewport()->rect();
    // Each window steps down and right by its title bar, so every title
    // stays visible, and keeps at least two thirds of the area.
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, subs.front()) + 6;
    const auto n = static_cast<int>(subs.size());
    // For a 1000x700 area, a step of 30 and n = 5: width = max(880, 666) = 880, height = max(580,
    // 466) = 580, room = 120/30 + 1 = 5, giving offsets 0, 30, …, 120.
    const int width = std::max(area.width() - (n - 1) * step, area.width() * 2 / 3);
    const int height = std::max(area.height() - (n - 1) * step, area.height() * 2 / 3);
    // With n = 20, width and height fall to the two-thirds floor (666x466), and room = min(334,
    // 234)/30 + 1 = 8. Offsets therefore wrap every 8 windows, and window 8 starts again at the
    // corner.
    const int room = std::max(1, std::min(area.width() - width, area.height() - height) / step + 1);
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = subs[i];
        // A maximised sub-window ignores setGeometry until it is shown normal again.
        if (sub->isMaximized()) sub->showNormal();
        const int k = i % room;
        sub->setGeometry(area.left() + k * step, area.top() + k * step, width, height);
        sub->raise();
    }
    // The design that was active before the cascade keeps the focus.
    if (active) mdiArea->setActiveSubWindow(active);
}

void CMainFrame::UpdateToolbar() {
    if (!toolBar) return;
    qw::CommandRoute route = Route();
    for (QAction* a : toolBar->actions()) {
        qw::CommandId id = a->data().toUInt();
        // Separators (id 0) are skipped; every other button takes the enabled state that the route
        // reports for its id.
        if (id != 0) a->setEnabled(route.Query(id).enabled);
    }
}

void CMainFrame::ScheduleToolbarUpdate() {
    // Calls made before the queued call runs fold into one update.
    if (toolbarUpdateDue_) return;
    toolbarUpdateDue_ = true;
    // The queued call runs after the current event returns. By then a closing sub-window has left
    // the MDI area, so the route is built from the windows that remain.
    QMetaObject::invokeMethod(
        this,
        [this] {
            toolbarUpdateDue_ = false;
            UpdateToolbar();
        },
        Qt::QueuedConnection);
}

CChildFrame* CMainFrame::AddChildFrame(std::unique_ptr<CYAWorkbookDoc> document) {
    auto* frame = new CChildFrame(std::move(document));
    QMdiSubWindow* sub = mdiArea->addSubWindow(frame);
    // Closing the sub-window deletes it and the frame in it; the destroyed hook below is how this
    // frame learns of that.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    frame->UpdateCaption();
    sub->setWindowTitle(frame->DesignTitle());
    // The toolbar follows the view the user clicks into.
    connect(frame, &qw::FrameWindow::activeViewChanged, this, &CMainFrame::ScheduleToolbarUpdate);
    connect(sub, &QObject::destroyed, this, [this] {
        ScheduleToolbarUpdate();
        // What the window covered is painted again at once.
        mdiArea->viewport()->update();
    });
    // Every design opens maximised in the main window.
    sub->showMaximized();
    // These steps run after maximising, so they see the window's final size.
    frame->RecalcLayout();
    frame->InitialUpdateFrame();
    frame->FitListPane();
    mdiArea->setActiveSubWindow(sub);
    UpdateToolbar();
    return frame;
}

CChildFrame* CMainFrame::ActiveChildFrame() const {
    // currentSubWindow keeps reporting the last active design even while focus is outside the MDI
    // area, for example in the toolbar.
    QMdiSubWindow* sub = mdiArea->currentSubWindow();
    return sub ? qobject_cast<CChildFrame*>(sub->widget()) : nullptr;
}

std::vector<CChildFrame*> CMainFrame::ChildFrames() const {
    std::vector<CChildFrame*> frames;
    // Creation order; sub-windows whose widget is not a CChildFrame are left out.
    for (QMdiSubWindow* sub : mdiArea->subWindowList())
        if (auto* f = qobject_cast<CChildFrame*>(sub->widget())) frames.push_back(f);
    return frames;
}

CChildFrame* CMainFrame::FindFrameOfFile(const std::string& path) const {
    // The error code absorbs failures, so a missing or uncomparable file counts as no match.
    // Documents without a path, such as new ones, are skipped.
    std::error_code ec;
    for (CChildFrame* f : ChildFrames()) {
        CYAWorkbookDoc* d = f->GetActiveDocument();
        if (d && !d->GetPathName().empty() && std::filesystem::equivalent(d->GetPathName(), path, ec))
            return f;
    }
    return nullptr;
}

// Built afresh on every call, so it follows whichever design is active now.
qw::CommandRoute CMainFrame::Route() {
    qw::CommandRoute route;
    if (CChildFrame* child = ActiveChildFrame()) route = child->Route();
    route.Add(this);
    route.Add(&app_);
    return route;
}

bool CMainFrame::HasCommand(qw::CommandId id) const {
    // A listed-window id is claimed only while that many designs are open. With two designs,
    // kWindowFirstDesign + 1 is handled and kWindowFirstDesign + 2 is not.
    if (id >= appcmd::kWindowFirstDesign && id < appcmd::kWindowFirstDesign + appcmd::kWindowListedDesigns)
        return id - appcmd::kWindowFirstDesign < ChildFrames().size();
    switch (id) {
    case appcmd::kFileClose:
    case appcmd::kFileSave:
    case appcmd::kFileSaveAs:
    case appcmd::kWindowCascade:
    case appcmd::kWindowTile:
    case appcmd::kWindowNext:
    case appcmd::kWindowPrevious:
        // Commands that act on a design are claimed only while one is active.
        return ActiveChildFrame() != nullptr;
    case appcmd::kAppExit:
    case appcmd::kViewToolbar:
    case appcmd::kViewStatusBar:
    case appcmd::kHelpFinder:
    case appcmd::kContextHelp:
        return true;
    default:
        return false;
    }
}

bool CMainFrame::OnUpdateCommand(qw::CmdUI& ui) {
    if (ui.id >= appcmd::kWindowFirstDesign && HasCommand(ui.id)) {
        ui.SetCheck(ChildFrames()[ui.id - appcmd::kWindowFirstDesign] == ActiveChildFrame());
        return true;
    }
    if (ui.id == appcmd::kViewToolbar) {
        // isVisibleTo(this) reads the bar's own shown state, whether or not the whole window is on
        // screen.
        ui.SetCheck(toolBar && toolBar->isVisibleTo(this));
        return true;
    }
    if (ui.id == appcmd::kViewStatusBar) {
        ui.SetCheck(statusBar()->isVisibleTo(this));
        return true;
    }
    return false;
}

bool CMainFrame::OnCommand(qw::CommandId id) {
    // Unclaimed ids return false, leaving them to the rest of the route.
    if (!HasCommand(id)) return false;
    CChildFrame* child = ActiveChildFrame();
    CYAWorkbookDoc* doc = child ? child->GetActiveDocument() : nullptr;
    if (id >= appcmd::kWindowFirstDesign && id < appcmd::kWindowFirstDesign + appcmd::kWindowListedDesigns) {
        // The index is in range because HasCommand passed above.
        if (QMdiSubWindow* sub = ChildFrames()[id - appcmd::kWindowFirstDesign]->SubWindow())
            mdiArea->setActiveSubWindow(sub);
        return true;
    }
    switch (id) {
    case appcmd::kFileClose:
        // Closing goes through the sub-window, so it is deleted on close and its destroyed hook
        // refreshes the toolbar.
        if (child && child->SubWindow()) child->SubWindow()->close();
        break;
    case appcmd::kFileSave:
        if (doc) doc->DoFileSave();
        break;
    case appcmd::kFileSaveAs:
        if (doc) doc->DoSaveAs();
        break;
    case appcmd::kWindowCascade:
        CascadeDesigns();
        break;
    case appcmd::kWindowNext:
        mdiArea->activateNextSubWindow();
        break;
    case appcmd::kWindowPrevious:
        mdiArea->activatePreviousSubWindow();
        break;
    case appcmd::kWindowTile:
        mdiArea->tileSubWindows();
        break;
    case appcmd::kAppExit:
        // The close passes through closeEvent, which saves the placement only if the close is
        // accepted.
        close();
        break;
    case appcmd::kViewToolbar:
        // The toggle uses the bar's own visibility, so it works while the window is hidden too.
        toolBar->setVisible(!toolBar->isVisibleTo(this));
        break;
    case appcmd::kViewStatusBar:
        statusBar()->setVisible(!statusBar()->isVisibleTo(this));
        break;
    case appcmd::kHelpFinder:
        qw::ShowHelp(0);
        break;
    case appcmd::kContextHelp:
        QWhatsThis::enterWhatsThisMode();
        break;
    default:
        return false;
    }
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The base class decides whether the close goes ahead, so the placement is saved after it.
    qw::FrameWindow::closeEvent(event);
    if (event->isAccepted()) SavePlacement();
}

void CMainFrame::showEvent(QShowEvent* event) {
    // Set before the base handler runs, so any later close saves the placement.
    shown_ = true;
    qw::FrameWindow::showEvent(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted; others keep the default refusal.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    QList<QUrl> urls = event->mimeData()->urls();
    // Non-local URLs are ignored. Each local file opens as its own design, or activates the design
    // already showing it.
    event->acceptProposedAction();
    for (const QUrl& url : urls)
        if (url.isLocalFile()) app_.OpenDocumentFile(url.toLocalFile().toStdString());
}
