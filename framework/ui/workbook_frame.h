#pragma once
// The window of one workbook: the parameter list on the left, the tabbed
// workbook view on the right and the log window below both, in nested
// splitters.

#include "framework/workbook_doc.h"
#include "platform/ui/frame_window.h"

class CEdListView;
class CYAWorkbookView;
class TextLoggingView;

class YAWorkbookFrame : public qw::FrameWindow {
    Q_OBJECT
public:
    explicit YAWorkbookFrame(CYAWorkbookDoc* document, QWidget* parent = nullptr);
    // Runs the initial update of the three views, the log last.
    void InitialUpdateFrame();

    CYAWorkbookDoc* document;
    qw::PaneSplitter* outer;
    qw::PaneSplitter* inner;
    CEdListView* listPane;
    CYAWorkbookView* workbookView;
    TextLoggingView* logView;
};
