/*
 * Shows a worksheet as a blank white page with a shadow on a grey desk, scrolled by the area's own
 * bars, and makes worksheet page views through a replaceable factory. The page size comes from the
 * sheet in logical units, converted to pixels. The bar ranges are recomputed on initial update and
 * on each resize, and paintEvent offsets the page by the bar values.
 */
#include "framework/ui/sheet_view.h"

#include <QPainter>
#include <QScrollBar>

namespace {
// A function-local static, so the factory exists before any caller sets or reads it; while it is
// empty, the blank view is made.
SheetViewFactory& Factory() {
    static SheetViewFactory factory;
    return factory;
}
constexpr int kMargin = 10; // pixels of desk around the page
} // namespace

YABlankSheetView::YABlankSheetView(YAWorkbookSheet* sheet, QWidget* parent) : QAbstractScrollArea(parent) {
    SetDocument(sheet);
    setBackgroundRole(QPalette::Mid);
    viewport()->setBackgroundRole(QPalette::Mid);
    viewport()->setAutoFillBackground(true);
}

void YABlankSheetView::OnInitialUpdate() {
    UpdateScrollRanges();
}

QSize YABlankSheetView::PageSizePixels() const {
    auto* sheet = dynamic_cast<YAWorkbookSheet*>(GetDocument());
    int w = sheet ? sheet->pageWidth : 2600;
    int h = sheet ? sheet->pageHeight : 1900;
    // Rounds to the nearest pixel: a width of 2600 units gives 2600 × 96/254 ≈ 982.7, so 983
    // pixels.
    return QSize(static_cast<int>(w * kPixelsPerUnit + 0.5), static_cast<int>(h * kPixelsPerUnit + 0.5));
}

void YABlankSheetView::UpdateScrollRanges() {
    QSize page = PageSizePixels() + QSize(2 * kMargin, 2 * kMargin);
    QSize area = viewport()->size();
    // The range is what the page plus both margins exceeds the viewport by, and zero when it fits.
    horizontalScrollBar()->setRange(0, std::max(0, page.width() - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setRange(0, std::max(0, page.height() - area.height()));
    verticalScrollBar()->setPageStep(area.height());
}

void YABlankSheetView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRanges();
}

void YABlankSheetView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    QRect page(QPoint(kMargin - horizontalScrollBar()->value(), kMargin - verticalScrollBar()->value()),
               PageSizePixels());
    p.fillRect(page.translated(3, 3), palette().color(QPalette::Dark));
    p.fillRect(page, Qt::white);
    p.setPen(palette().color(QPalette::Shadow));
    p.drawRect(page.adjusted(0, 0, -1, -1));
}

void SetSheetViewFactory(SheetViewFactory factory) {
    Factory() = std::move(factory);
}

QAbstractScrollArea* CreateSheetView(YAWorkbookSheet* sheet, QWidget* parent) {
    if (Factory()) return Factory()(sheet, parent);
    return new YABlankSheetView(sheet, parent);
}
