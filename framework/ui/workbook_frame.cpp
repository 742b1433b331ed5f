#include "framework/ui/workbook_frame.h"

#include "framework/ui/log_view.h"
#include "framework/ui/param_list_view.h"
#include "framework/ui/workbook_view.h"

YAWorkbookFrame::YAWorkbookFrame(CYAWorkbookDoc* doc, QWidget* parent)
    : qw::FrameWindow(parent), document(doc) {
    outer = new qw::PaneSplitter(Qt::Vertical, this);
    inner = new qw::PaneSplitter(Qt::Horizontal, outer);
    listPane = new CEdListView(doc, inner);
    workbookView = new CYAWorkbookView(doc, inner);
    inner->addWidget(listPane);
    inner->addWidget(workbookView);
    logView = new TextLoggingView(doc, outer);
    outer->addWidget(inner);
    outer->addWidget(logView);
    logView->SetSplitter(outer, 1);
    // The log row starts 100 high and may collapse; the pages keep at least 100.
    outer->SetPaneInfo(0, 800, 100);
    outer->SetPaneInfo(1, 100, 0);
    inner->SetPaneInfo(0, listPane->PaneWidth(), listPane->PaneWidth() / 2);
    inner->SetPaneInfo(1, 1000, 150);
    setCentralWidget(outer);
    SetAccelerators(WorkbookAccelerators());
}

void YAWorkbookFrame::InitialUpdateFrame() {
    listPane->OnInitialUpdate();
    workbookView->OnInitialUpdate();
    logView->OnInitialUpdate();
    // The page that shows is the active view (not a pane that the toolkit
    // happens to give the focus) until the user clicks into another pane.
    SetActiveView(workbookView);
}
