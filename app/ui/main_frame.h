#pragma once
// The main window: menus, the toolbar, the status bar and the area that holds
// the designs' child frames. It keeps its placement in the settings between
// runs, opens files dropped on it, and shows the splash window when it is
// created.

#include "platform/ui/frame_window.h"

#include <memory>
#include <vector>

class CChildFrame;
class CNuskApp;
class CYAWorkbookDoc;
class QMdiArea;
class QMenu;
class QMdiSubWindow;
class QToolBar;

class CMainFrame : public qw::FrameWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CNuskApp& app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The toolbar, the status bar, the stored placement and the splash
    // window; false when the frame cannot be made.
    bool Create();
    // Whether Create applied a stored placement.
    bool RestoredPlacement() const { return restored_; }
    // Writes "WPM" (1 when maximised) and "WP" (the window's geometry); a
    // window that never showed (a print from the command line) writes nothing.
    void SavePlacement();

    // A new maximised child frame for the document.
    CChildFrame* AddChildFrame(std::unique_ptr<CYAWorkbookDoc> document);
    CChildFrame* ActiveChildFrame() const;
    std::vector<CChildFrame*> ChildFrames() const;
    // The frame that shows the document saved at `path`, or none.
    CChildFrame* FindFrameOfFile(const std::string& path) const;

    // The route of a command: the active child frame's route, this frame,
    // then the application.
    qw::CommandRoute Route();
    // Rebuilds the menus (after the recent-file list changed).
    void RebuildMenus();
    // The Window menu's list of the open designs, the active one checked;
    // refreshed whenever the menu opens.
    void RefreshWindowList();
    // Cascades the designs so that each uses most of the area, the active
    // one on top.
    void CascadeDesigns();
    // Sets the toolbar's buttons to the state of their commands.
    void UpdateToolbar();
    // The same once the present event is handled (windows may be going away).
    void ScheduleToolbarUpdate();

    bool OnCommand(qw::CommandId id) override;
    bool HasCommand(qw::CommandId id) const override;
    bool OnUpdateCommand(qw::CmdUI& ui) override;

    QMdiArea* mdiArea;
    QToolBar* toolBar = nullptr;
    QMenu* windowMenu = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    CNuskApp& app_;
    bool restored_ = false;
    bool shown_ = false;
    bool toolbarUpdateDue_ = false;
    QMetaObject::Connection focusWatch_;
};
