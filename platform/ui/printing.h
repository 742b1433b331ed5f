#pragma once
// Printing and PDF output. Pages are drawn by a callback on a painter whose
// coordinates are the printable page in device pixels; text documents print
// with margins given in twips (1/1440 inch).

#include <QPageSize>
#include <QString>

#include <functional>

class QPainter;
class QPagedPaintDevice;
class QPrinter;
class QRectF;
class QTextDocument;
class QWidget;

namespace qw {

// Draws page `page` (0-based) into `area`, the page's printable rectangle.
using PagePainter = std::function<void(QPainter& painter, int page, const QRectF& area)>;

// Writes `pages` pages to a PDF file; false when the file cannot be written.
bool WritePdf(const QString& path, int pages, const PagePainter& paint,
              const QPageSize& size = QPageSize(QPageSize::A4), int resolutionDpi = 300);

// Shows the print dialog and prints; false when the user cancels.
bool PrintPages(QWidget* parent, int pages, const PagePainter& paint);

// Prints a text document to a printer or PDF device with equal margins.
void PrintTextDocument(const QTextDocument& document, QPagedPaintDevice& device, int marginTwips);
// The same through the print dialog; false when the user cancels.
bool PrintTextDocumentWithDialog(const QTextDocument& document, QWidget* parent, int marginTwips);

} // namespace qw
