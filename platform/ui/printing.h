#pragma once
// Printing and PDF output. Pages are drawn by a callback on a painter whose
// coordinates are the printable page in device pixels; text documents print
// with margins given in twips (1/1440 inch). Every print starts from the one
// shared printer setting that Print Setup chooses.

#include "platform/print_setting.h"

#include <QPageSize>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QPrinter;
class QRectF;
class QTextDocument;
class QWidget;

namespace qw {

// The setting every print of the program starts from.
PrintSetting& SharedPrintSetting();
// Replaces the shared setting and tells the listener (the application, which
// stores it); the listener may be empty.
void ChangeSharedPrintSetting(const PrintSetting& setting);
void SetPrintSettingListener(std::function<void(const PrintSetting&)> listener);

// The papers Print Setup offers, by the short names the setting keeps.
const std::vector<std::string>& StandardPaperNames();
// The paper of a short name; an invalid size for a name not offered.
QPageSize PaperSize(const std::string& name);
// The printers installed on this machine, the default one first.
std::vector<std::string> InstalledPrinters();

// Points the printer at the setting's printer when that one is installed
// (otherwise the printer stays as it is) and, when the setting has a page,
// gives it the setting's paper and orientation. True when the page was set.
bool ApplyPrintSetting(QPrinter& printer, const PrintSetting& setting);

// Draws page `page` (0-based) into `area`, the page's printable rectangle.
using PagePainter = std::function<void(QPainter& painter, int page, const QRectF& area)>;

// The print dialog every interactive print goes through: true when the user
// chose to print. A test may put its own in place (null restores the dialog).
bool RunPrintDialog(QPrinter& printer, QWidget* parent);
void SetPrintDialogRunner(std::function<bool(QPrinter& printer, QWidget* parent)> runner);

// Runs the print dialog and, when the user chose to print, `print`. A print
// to a file writes a replacement of that file that takes its place only once
// the print is complete (see FileReplacement: through links, never over a
// read-only file); a file that cannot be written is said in a message box.
// True when the print was made.
bool PrintWithDialog(QPrinter& printer, QWidget* parent, const std::function<bool(QPrinter&)>& print);

// Writes `pages` pages to a PDF file; false when the file cannot be written.
bool WritePdf(const QString& path, int pages, const PagePainter& paint,
              const QPageSize& size = QPageSize(QPageSize::A4), int resolutionDpi = 300);

// Shows the print dialog and prints; false when the user cancels.
bool PrintPages(QWidget* parent, int pages, const PagePainter& paint);

// Prints a text document to a printer or PDF device with equal margins.
void PrintTextDocument(const QTextDocument& document, QPagedPaintDevice& device, int marginTwips);
// The same through the print dialog; false when the user cancels. `docName`
// names the print job, and a print to a file suggests "<docName>.pdf".
bool PrintTextDocumentWithDialog(const QTextDocument& document, QWidget* parent, int marginTwips,
                                 const QString& docName = {});

} // namespace qw
