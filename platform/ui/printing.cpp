#include "platform/ui/printing.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

#include <memory>

namespace qw {
namespace {

void PaintPages(QPagedPaintDevice& device, QPainter& painter, int pages, const PagePainter& paint) {
    for (int i = 0; i < pages; ++i) {
        if (i > 0) device.newPage();
        QRectF area(QPointF(0, 0), QSizeF(device.width(), device.height()));
        painter.save();
        paint(painter, i, area);
        painter.restore();
    }
}

} // namespace

bool WritePdf(const QString& path, int pages, const PagePainter& paint, const QPageSize& size,
              int resolutionDpi) {
    QPdfWriter writer(path);
    writer.setPageSize(size);
    writer.setResolution(resolutionDpi);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    PaintPages(writer, painter, pages, paint);
    return painter.end();
}

bool PrintPages(QWidget* parent, int pages, const PagePainter& paint) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    PaintPages(printer, painter, pages, paint);
    return painter.end();
}

void PrintTextDocument(const QTextDocument& document, QPagedPaintDevice& device, int marginTwips) {
    double mm = marginTwips * 25.4 / 1440.0;
    device.setPageMargins(QMarginsF(mm, mm, mm, mm), QPageLayout::Millimeter);
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->print(&device);
}

bool PrintTextDocumentWithDialog(const QTextDocument& document, QWidget* parent, int marginTwips) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    PrintTextDocument(document, printer, marginTwips);
    return true;
}

} // namespace qw
