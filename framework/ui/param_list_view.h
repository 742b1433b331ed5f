#pragma once
// The parameter list's window: a scrolling view that paints its row model
// (framework/param_list.h) through a device context, forwards keys and mouse
// clicks to it, opens the in-place editors over cells, shows the cells' tips
// and messages, and routes the commands of a row's or parameter's context
// menu to that handler before anything else.

#include "framework/context_menu.h"
#include "framework/param_list.h"
#include "framework/ui/info_tip.h"
#include "framework/ui/scroll_view.h"
#include "framework/workbook_doc.h"
#include "platform/document.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>

#include <climits>
#include <memory>

class QKeyEvent;
class QPrinter;

namespace qw {
// The virtual-key code of a key event (0 for keys the list does not know).
int VirtualKeyOf(const QKeyEvent* event);
// Whether a key only modifies others (Shift, Control, Alt, AltGr, Meta, the
// locks): pressed or released alone it types nothing and ends nothing.
bool IsModifierKey(int qtKey);
} // namespace qw

class CEdListView : public YAScrollView, public YAParameterListLink, public EdListHost {
    Q_OBJECT
public:
    explicit CEdListView(CYAWorkbookDoc* document = nullptr, QWidget* parent = nullptr);
    ~CEdListView() override;

    EdListModel& Model() { return model_; }
    // The width the pane wants: the columns and a vertical scroll bar.
    int PaneWidth() const { return model_.paneWidth; }
    // Widens the caption column to the list's longest caption, measured in
    // the list's fonts; returns the pane width that shows all three columns.
    int FitCaptionColumn();
    QFont ListFont() const;

    // --- The workbook.
    void SetOptionBits(std::uint32_t bits) override;
    // Registers with the document, which sets itself up once its three views are there.
    void OnInitialUpdate() override;
    bool OnCommand(qw::CommandId id) override;
    bool HasCommand(qw::CommandId id) const override;
    bool OnUpdateCommand(qw::CmdUI& ui) override;

    // --- EdListHost.
    void InvalidateAll() override;
    void InvalidateRect(const qw::Rect& logical) override;
    void SetScrollSizes(int width, int height) override {
        YAScrollView::SetScrollSizes(qw::Size{width, height});
    }
    qw::Rect VisibleRect() const override;
    void ScrollTo(int x, int y) override { ScrollToPosition(qw::Point{x, y}); }
    void SetFocusToView() override;
    void OpenTextEditor(ELStringView* owner, const qw::Rect& cell, const std::string& text,
                        int align) override;
    void OpenChoiceEditor(ELStringView* owner, const ChoiceRequest& request) override;
    void ShowInfoTip(const qw::Rect& cell, const std::string& text, bool hideOnMove) override;
    void HideInfoTip() override;
    void ShowMessageBox(const std::string& text) override;
    void OnCursorMoved() override;

    // --- The in-place editor.
    QWidget* Editor() const { return editor_; }
    // Makes an open editor commit (or cancel) and takes the focus back; true
    // when the editor stays open with a refused text.
    bool TakeFocusFromEditor();
    // Whether the keyboard focus is in the open editor (or its edit box).
    bool EditorHasFocus() const;
    // Keys that an editor passes on (Up, Down, Page Up, Page Down): the editor
    // commits first, then the list handles the key.
    void KeyFromEditor(int virtualKey);
    // An editor has closed (it deletes itself).
    void EditorClosed(QWidget* editor);

    // Paints the list; for a printer one list pixel becomes ten device pixels.
    void PaintList(qw::DeviceContext& dc, bool printing);
    // Prints every row (closed groups open on paper) on a printer set up by
    // the caller, over as many pages as needed with the column heads on each;
    // the pages printed.
    int PrintTo(QPrinter& printer);
    CXInfoTip* InfoTip() const { return infoTip_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    qw::Point ToLogical(const QPoint& client) const;
    QRect ToClient(const qw::Rect& logical) const;
    void CloseEditorNow();
    void Print();

    EdListModel model_;
    QPointer<QWidget> editor_;
    QPointer<CXInfoTip> infoTip_;
    QImage backBuffer_;
    QPoint bufferOrigin_{INT_MIN, INT_MIN}; // the list point at the buffer's corner
};
