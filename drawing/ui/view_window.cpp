/*
 * Hosts a CYAView in a scroll-area window and keeps a back-buffer QImage the size of the viewport.
 * The view paints into that image through contexts the window creates, and paintEvent copies the
 * image to the screen. dirty_ asks for a full repaint, painting_ stops update requests while that
 * repaint runs, and drawing_ makes IsShownToUser true while deferred recalculation catches up.
 * Toolkit mouse, key and focus events become the view's calls. A copy is rendered twice, once as
 * SVG and once as PNG. Printing sets the page from the shared print setting or from the
 * worksheet's page.
 */
#include "drawing/ui/view_window.h"

#include "drawing/worksheet.h"
#include "framework/recalc_manager.h"
#include "framework/ui/sheet_view.h"
#include "framework/workbook_doc.h"
#include "platform/ui/printing.h"
#include "platform/ui/qt_dc.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace {

// An SVG drawing written into a buffer; one device unit per logical unit.
class SvgBufferContext : public qw::QtPainterContext {
public:
    // The size and the view box are both in logical units, so one SVG unit is one logical unit,
    // and the resolution fixes the physical size: 2540 units at 254 units per inch make a
    // 10-inch-wide drawing.
    SvgBufferContext(QIODevice* out, qw::Size units, int unitsPerInch) : QtPainterContext(false, false) {
        generator_.setOutputDevice(out);
        generator_.setSize(QSize(units.cx, units.cy));
        generator_.setViewBox(QRect(0, 0, units.cx, units.cy));
        generator_.setResolution(unitsPerInch);
        Begin(&generator_, unitsPerInch, unitsPerInch, units);
    }
    // The painter ends before the generator it paints on goes.
    ~SvgBufferContext() override { End(); }

private:
    QSvgGenerator generator_;
};

// Any shape not listed here falls back to the arrow cursor.
Qt::CursorShape ToQtCursor(CursorShape shape) {
    switch (shape) {
    case CursorShape::Cross:
        return Qt::CrossCursor;
    case CursorShape::SizeNS:
        return Qt::SizeVerCursor;
    case CursorShape::SizeWE:
        return Qt::SizeHorCursor;
    case CursorShape::SizeNESW:
        return Qt::SizeBDiagCursor;
    case CursorShape::SizeNWSE:
        return Qt::SizeFDiagCursor;
    case CursorShape::SizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// The event position is floating point; toPoint rounds it to whole device pixels.
qw::Point ClientPoint(const QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
}

} // namespace

CYAViewWindow::CYAViewWindow(CYADoc* worksheet, QWidget* parent)
    : YAScrollView(parent), view_(*this, worksheet) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Mouse tracking delivers moves with no button held, which lets OnSetCursor change the cursor
    // over selection handles.
    viewport()->setMouseTracking(true);
    // Painting fills every pixel, so nothing is erased beforehand.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The window is a view of the worksheet document, so that the worksheet's
    // title and modified flag reach the frame that shows it.
    SetDocument(worksheet);
    // OnCreate gives the host placeholder scroll sizes and attaches the selection to the view.
    view_.OnCreate();
}

CYAViewWindow::~CYAViewWindow() = default;

void CYAViewWindow::OnInitialUpdate() {
    // The buffer is fitted first, so that any context the view opens during its initial update
    // draws on an image of the viewport's size.
    FitScreen();
    view_.OnInitialUpdate();
    Invalidate(nullptr);
}

int CYAViewWindow::PixelsPerInch() const {
    // Clamped to 1 so that a context never gets a zero resolution.
    return std::max(1, logicalDpiX());
}

void CYAViewWindow::FitScreen() {
    // The image is not replaced while a context is drawing on it; the next paint or resize fits it
    // instead.
    if (view_.IsScreenBusy()) return;
    // expandedTo keeps a zero-sized viewport from giving a null image.
    QSize size = viewport()->size().expandedTo(QSize(1, 1));
    // At the same size the content and the dirty flag are kept.
    if (screen_.size() == size) return;
    screen_ = QImage(size, QImage::Format_RGB32);
    screen_.fill(Qt::white);
    // A fresh image is blank, so the view must paint it again.
    dirty_ = true;
}

std::unique_ptr<qw::DeviceContext> CYAViewWindow::CreateScreenContext() {
    if (screen_.isNull()) FitScreen();
    return std::make_unique<qw::ImageContext>(screen_, PixelsPerInch());
}

// During paintEvent the image is copied right after Repaint, so asking for an update then would
// only schedule a redundant paint.
void CYAViewWindow::ScreenChanged() {
    if (!painting_) viewport()->update();
}

void CYAViewWindow::Invalidate(const qw::Rect*) {
    // The whole image is painted anew: one transfer, and no seams between
    // rectangles that were rounded apart.
    dirty_ = true;
    viewport()->update();
}

qw::Size CYAViewWindow::GetDragSize() const {
    int d = QApplication::startDragDistance();
    return {d, d};
}

qw::Point CYAViewWindow::ClientToScreen(qw::Point p) const {
    QPoint g = viewport()->mapToGlobal(QPoint(p.x, p.y));
    return {g.x(), g.y()};
}

void CYAViewWindow::ShowCursor(CursorShape shape) {
    viewport()->setCursor(ToQtCursor(shape));
}

void CYAViewWindow::CatchUp() {
    CYADoc* sheet = view_.GetDocument();
    CYAWorkbookDoc* workbook = sheet ? sheet->workbook : nullptr;
    YARecalcManager* manager = workbook ? workbook->GetRecalcManager() : nullptr;
    // Returns when there is no sheet, no workbook, no manager or nothing deferred.
    if (!manager || !manager->HasDeferred()) return;
    const bool before = drawing_;
    // While the deferred work runs, IsShownToUser reports true even for a hidden window. The
    // previous value is restored so that a nested call keeps the outer state.
    drawing_ = true;
    if (manager->CatchUpShown()) dirty_ = true;
    drawing_ = before;
}

void CYAViewWindow::paintEvent(QPaintEvent*) {
    FitScreen();
    CatchUp();
    // The order matters: fit, catch up (which may set dirty_), repaint, then copy. dirty_ is
    // cleared before Repaint, so an Invalidate raised during the repaint is kept for the next
    // paint. While a drag holds the image, it is shown as it stands, feedback included.
    if (dirty_ && !view_.IsScreenBusy()) {
        dirty_ = false;
        painting_ = true;
        view_.Repaint();
        painting_ = false;
    }
    QPainter painter(viewport());
    painter.drawImage(0, 0, screen_);
}

void CYAViewWindow::resizeEvent(QResizeEvent* event) {
    // The base class handles the resize first, then the buffer is fitted and everything is
    // redrawn.
    YAScrollView::resizeEvent(event);
    FitScreen();
    Invalidate(nullptr);
}

void CYAViewWindow::OnScrolled() {
    // Scrolling moves the viewport origin, so every pixel of the image changes.
    Invalidate(nullptr);
}

void CYAViewWindow::mousePressEvent(QMouseEvent* event) {
    // Focus is taken first so that the view's HasFocus check in OnSetCursor holds. Buttons other
    // than left and right are ignored.
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        view_.OnLButtonDown(ClientPoint(event));
    } else if (event->button() == Qt::RightButton) {
        view_.OnRButtonDown(ClientPoint(event));
    }
    event->accept();
}

void CYAViewWindow::mouseMoveEvent(QMouseEvent* event) {
    qw::Point p = ClientPoint(event);
    view_.OnMouseMove(p);
    // While the mouse is captured the drag shows its own cursor.
    if (!captured_ && !view_.OnSetCursor(p)) viewport()->unsetCursor();
    event->accept();
}

void CYAViewWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) view_.OnLButtonUp(ClientPoint(event));
    event->accept();
}

void CYAViewWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click is no second press for the view.
    event->accept();
}

void CYAViewWindow::keyPressEvent(QKeyEvent* event) {
    // Ctrl+C and Ctrl+Insert go through command routing as kCopy rather than to the view directly.
    bool copyKeys = event->matches(QKeySequence::Copy) ||
                    (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ControlModifier);
    if (copyKeys) {
        Route().Execute(ViewCmd::kCopy);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Control:
        // Pressing Control turns off snapping in the view; auto-repeated presses are passed along
        // so the view can ignore them.
        view_.OnKeyDown(ViewKey::kControl, event->isAutoRepeat());
        return;
    case Qt::Key_Tab:
        view_.OnChar(ViewKey::kTab);
        return;
    case Qt::Key_Escape:
        view_.OnChar(ViewKey::kEscape);
        return;
    case Qt::Key_Space:
        view_.OnChar(ViewKey::kSpace);
        return;
    default:
        // Every other key goes to the scroll view's own handling.
        YAScrollView::keyPressEvent(event);
    }
}

void CYAViewWindow::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat releases are skipped, so snapping comes back only when Control is really
    // released.
    if (event->key() == Qt::Key_Control && !event->isAutoRepeat()) {
        view_.OnKeyUp(ViewKey::kControl);
        return;
    }
    YAScrollView::keyReleaseEvent(event);
}

void CYAViewWindow::focusOutEvent(QFocusEvent* event) {
    YAScrollView::focusOutEvent(event);
    // An open menu (the menu bar's Edit menu among them) only borrows the
    // keyboard: the selection must still be there for its commands.
    if (event->reason() == Qt::PopupFocusReason) return;
    view_.OnKillFocus();
}

bool CYAViewWindow::focusNextPrevChild(bool) {
    // Returning false keeps Tab from moving the focus, so keyPressEvent receives it.
    return false;
}

void CYAViewWindow::PutOnClipboard(const CYAView& view, const ClipboardCopy& copy) {
    // The MIME data is held by a unique_ptr until the clipboard takes ownership of it at the end.
    auto data = std::make_unique<QMimeData>();

    QByteArray svg;
    {
        // The SVG context is destroyed at the end of this block, which ends its painter before the
        // bytes are stored.
        QBuffer buffer(&svg);
        buffer.open(QIODevice::WriteOnly);
        SvgBufferContext dc(&buffer, copy.pictureUnits, view.unitsPerInch);
        view.DrawCopyPicture(dc, copy.pictureUnits, copy);
    }
    data->setData("image/svg+xml", svg);

    // The image at the scale the view shows the page at.
    double perUnitX =
        std::max(view.viewportExtX, view.minPixelsPerInch) / static_cast<double>(view.unitsPerInch);
    double perUnitY =
        std::max(view.viewportExtY, view.minPixelsPerInch) / static_cast<double>(view.unitsPerInch);
    // Each side of the image is at least one pixel.
    qw::Size pixels{std::max(1, static_cast<int>(std::lround(copy.pictureUnits.cx * perUnitX))),
                    std::max(1, static_cast<int>(std::lround(copy.pictureUnits.cy * perUnitY)))};
    QImage png;
    {
        qw::ImageContext image(pixels.cx, pixels.cy, PixelsPerInch());
        view.DrawCopyPicture(image, pixels, copy);
        // copy() detaches the image from the context before the context goes.
        png = image.Image().copy();
    }
    QByteArray pngBytes;
    {
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
    }
    data->setData("image/png", pngBytes);
    // Besides the PNG bytes, the image is offered as image data for readers that ask the clipboard
    // for an image.
    data->setImageData(png);

    if (copy.text) data->setText(QString::fromStdString(*copy.text));
    QApplication::clipboard()->setMimeData(data.release());
}

void CYAViewWindow::SetUpPrinter(QPrinter& printer) const {
    // Full-page mode makes coordinates start at the paper corner rather than at the printable
    // area.
    printer.setFullPage(true);
    // The printer itself is the caller's: the command line may name another.
    qw::PrintSetting page = qw::SharedPrintSetting();
    page.printer.clear();
    if (qw::ApplyPrintSetting(printer, page)) return;
    // No paper chosen yet: the page the worksheet was drawn for.
    CYADoc* sheet = view_.GetDocument();
    // Page sizes are in 0.1 mm units, with a default of 2600 by 1900 when there is no sheet. abs
    // and the minimum of 1 keep a negative or zero size usable.
    int w = sheet ? sheet->pageWidth : 2600, h = sheet ? sheet->pageHeight : 1900;
    w = std::max(1, std::abs(w));
    h = std::max(1, std::abs(h));
    // Page sizes are kept upright; a wide page is an upright one turned.
    QSizeF upright(std::min(w, h) / 10.0, std::max(w, h) / 10.0);
    QPageLayout layout(QPageSize(upright, QPageSize::Millimeter),
                       w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
    printer.setPageLayout(layout);
}

bool CYAViewWindow::PrintTo(QPrinter& printer) {
    // Deferred work is finished first, so the print shows the current results.
    CatchUp();
    qw::PrinterContext dc(printer);
    // Returns false when the printer cannot be painted on, and nothing is drawn.
    if (!dc.IsOpen()) return false;
    view_.PrintPage(dc);
    dc.Finish();
    return true;
}

void CYAViewWindow::Print(bool preview) {
    QPrinter printer(QPrinter::HighResolution);
    // The full shared setting, printer included, comes first; SetUpPrinter then applies the page
    // with the printer name cleared.
    qw::ApplyPrintSetting(printer, qw::SharedPrintSetting());
    SetUpPrinter(printer);
    if (preview) {
        QPrintPreviewDialog dialog(&printer, this);
        // The preview emits paintRequested each time it renders, and each time the whole page is
        // printed again.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(*p); });
        dialog.exec();
        return;
    }
    qw::PrintWithDialog(printer, this, [this](QPrinter& p) { return PrintTo(p); });
}

void RegisterWorksheetViewFactory() {
    SetSheetViewFactory([](YAWorkbookSheet* sheet, QWidget* parent) -> QAbstractScrollArea* {
        // Only pages that are CYADoc worksheets get a drawing view.
        if (auto* worksheet = dynamic_cast<CYADoc*>(sheet)) return new CYAViewWindow(worksheet, parent);
        return new YABlankSheetView(sheet, parent);
    });
}
