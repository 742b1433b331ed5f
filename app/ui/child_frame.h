#pragma once
// The frame of one design inside the main window: the parameter list on the
// left, the tabbed workbook on the right and the log below both, in splitter
// panes. The frame owns its design's document; commands go first to the
// frame's workbook view, then along the frame's usual route (the active
// view, the document, the frame).

#include "framework/ui/workbook_frame.h"

#include <memory>

class QMdiSubWindow;

class CChildFrame : public YAWorkbookFrame {
    Q_OBJECT
public:
    explicit CChildFrame(std::unique_ptr<CYAWorkbookDoc> document, QWidget* parent = nullptr);
    ~CChildFrame() override;

    // The document of the frame's workbook view, or none.
    CYAWorkbookDoc* GetActiveDocument() const;
    qw::CommandRoute Route();

    // The sub-window of the main window that holds the frame, or none.
    QMdiSubWindow* SubWindow() const;
    // Gives the panes their ideal sizes in the frame's present size, and the
    // log room for the messages it holds. Until the main window shows, every
    // resize does this, so that the panes start from the frame's real size.
    void RecalcLayout();
    // Once the design's rows are in the list: the list's pane as wide as the
    // list with its longest caption.
    void FitListPane();
    // The design's title, with " *" while it has changes that are not saved.
    QString DesignTitle() const;
    // The frame's caption (which its sub-window shows) is the design's title.
    void UpdateCaption() override;

signals:
    // The document's title or its modified state changed.
    void designTitleChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TitleWatch;
    struct InputWatch;
    std::unique_ptr<CYAWorkbookDoc> ownedDocument_;
    std::unique_ptr<TitleWatch> titleWatch_;
    std::unique_ptr<InputWatch> inputWatch_;
};
