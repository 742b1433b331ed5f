#pragma once
// The window of a worksheet's drawing view. It keeps a back-buffer image of
// its client area: the view paints the worksheet into it and draws its
// inverting feedback into it during drags, and the window shows the image.
// Toolkit events are turned into the view's calls; everything they mean is
// the view's (drawing/view.h).
//
// The clipboard receives the selection as an SVG drawing (254 units per inch,
// one unit per 0.1 mm) and as a PNG image at the screen's scale, plus a plain
// text when the single selected object gives one. Printing draws the page at
// 254 units per printer inch on a printer whose page is set up as the
// worksheet's page.

#include "drawing/view.h"
#include "framework/ui/scroll_view.h"

#include <QImage>

class CYADoc;
class QPrinter;

class CYAViewWindow : public YAScrollView, public CYAViewHost {
    Q_OBJECT
public:
    explicit CYAViewWindow(CYADoc* worksheet, QWidget* parent = nullptr);
    ~CYAViewWindow() override;

    CYAView& Controller() { return view_; }
    // The image the window shows.
    const QImage& Screen() const { return screen_; }

    void OnInitialUpdate() override;
    // Seen while visible, and while the page is being drawn for anyone (a
    // grab of a hidden tab, a print).
    bool IsShownToUser() const override { return drawing_ || isVisible(); }
    bool OnCommand(qw::CommandId id) override { return view_.OnCommand(id); }
    bool HasCommand(qw::CommandId id) const override { return view_.HasCommand(id); }
    bool OnUpdateCommand(qw::CmdUI& ui) override { return view_.OnUpdateCommand(ui); }

    // Gives the printer the shared setting's paper and orientation, or, while
    // none has been chosen, the worksheet's own page size; no margins either
    // way (the page prints at its true size). The printer is left alone.
    void SetUpPrinter(QPrinter& printer) const;
    // Prints the page on a printer set up by the caller; false when the
    // printer cannot be painted on.
    bool PrintTo(QPrinter& printer);

    // --- CYAViewHost ----------------------------------------------------------------
    std::unique_ptr<qw::DeviceContext> CreateScreenContext() override;
    void ScreenChanged() override;
    void Invalidate(const qw::Rect* deviceRect) override;
    qw::Point GetScrollPosition() const override { return YAScrollView::GetScrollPosition(); }
    void SetScrollSizes(qw::Size total) override { YAScrollView::SetScrollSizes(total); }
    qw::Size GetClientSize() const override { return YAScrollView::GetClientSize(); }
    void SetCapture(bool on) override { captured_ = on; }
    bool HasFocus() const override { return hasFocus(); }
    qw::Size GetDragSize() const override;
    qw::Point ClientToScreen(qw::Point p) const override;
    void ShowCursor(CursorShape shape) override;
    YAContextMenuSite& ContextSite() override { return *this; }
    void PutOnClipboard(const CYAView& view, const ClipboardCopy& copy) override;
    void Print(bool preview) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Tab belongs to the view (it cycles through objects under a click).
    bool focusNextPrevChild(bool next) override;
    void OnScrolled() override;

private:
    int PixelsPerInch() const;
    // Makes the back buffer the client area's size, unless a context draws on it.
    void FitScreen();

    // Declared before the view, which may hold a context on it until it goes.
    QImage screen_;
    bool dirty_ = true;
    bool painting_ = false;
    bool drawing_ = false;
    // Work the page shows that waited while nobody could see it is done now.
    void CatchUp();
    bool captured_ = false;
    CYAView view_;
};

// Makes the workbook show its worksheets through drawing views: every
// worksheet page that is a drawing worksheet gets a CYAViewWindow, any other
// page the blank sheet view. The application calls this once at start.
void RegisterWorksheetViewFactory();
