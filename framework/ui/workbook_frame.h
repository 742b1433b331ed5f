#pragma once
// The window of one workbook: the parameter list on the left, the tabbed
// workbook view on the right and the log window below both, in nested
// splitters. Until the parameter list exists its pane stays empty.

#include "framework/workbook_doc.h"
#include "platform/ui/frame_window.h"

class CYAWorkbookView;
class TextLoggingView;

// Stands in the parameter list's place while there is no parameter list.
class YAEmptyListPane : public QWidget, public qw::View, public YAParameterListLink {
    Q_OBJECT
public:
    explicit YAEmptyListPane(CYAWorkbookDoc* document, QWidget* parent = nullptr);
    void SetOptionBits(std::uint32_t bits) override { options |= bits; }
    void OnInitialUpdate() override;
    // The width the pane would like (pixels).
    int PaneWidth() const { return 220; }
    std::uint32_t options = 0;
};

class YAWorkbookFrame : public qw::FrameWindow {
    Q_OBJECT
public:
    explicit YAWorkbookFrame(CYAWorkbookDoc* document, QWidget* parent = nullptr);
    // Runs the initial update of the three views, the log last.
    void InitialUpdateFrame();

    CYAWorkbookDoc* document;
    qw::PaneSplitter* outer;
    qw::PaneSplitter* inner;
    YAEmptyListPane* listPane;
    CYAWorkbookView* workbookView;
    TextLoggingView* logView;
};
