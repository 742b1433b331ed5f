/*
 * Keeps the program's print setting and paints pages to printers and PDF files. A process-wide
 * setting, changed through ChangeSharedPrintSetting, which tells one optional listener, is applied
 * to each new QPrinter before the print dialog runs; tests can replace that dialog with a runner.
 * Output to a file goes first to a FileReplacement's temporary path and is committed only when
 * painting succeeds. Pages are painted by one callback per page, with the painter saved and
 * restored around it.
 */
#include "platform/ui/printing.h"

#include "platform/files.h"
#include "platform/ui_services.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

#include <memory>

namespace qw {
namespace {

std::function<void(const PrintSetting&)>& Listener() {
    static std::function<void(const PrintSetting&)> listener;
    return listener;
}

std::function<bool(QPrinter&, QWidget*)>& DialogRunner() {
    static std::function<bool(QPrinter&, QWidget*)> runner;
    return runner;
}

struct Paper {
    const char* name;
    QPageSize::PageSizeId id;
};

// This order is the order StandardPaperNames returns and the setup dialog lists; names are matched
// exactly, case included.
const Paper kPapers[] = {
    {"A3", QPageSize::A3},
    {"A4", QPageSize::A4},
    {"A5", QPageSize::A5},
    {"B5", QPageSize::B5},
    {"Letter", QPageSize::Letter},
    {"Legal", QPageSize::Legal},
    {"Executive", QPageSize::Executive},
    {"Tabloid", QPageSize::Tabloid},
};

void PaintPages(QPagedPaintDevice& device, QPainter& painter, int pages, const PagePainter& paint) {
    for (int i = 0; i < pages; ++i) {
        // newPage comes before every page but the first, so N pages give N sheets and no trailing
        // blank one.
        if (i > 0) device.newPage();
        QRectF area(QPointF(0, 0), QSizeF(device.width(), device.height()));
        // Saving and restoring keeps any transform or pen a page sets from reaching the next page.
        painter.save();
        paint(painter, i, area);
        painter.restore();
    }
}

} // namespace

PrintSetting& SharedPrintSetting() {
    static PrintSetting setting;
    return setting;
}

void ChangeSharedPrintSetting(const PrintSetting& setting) {
    SharedPrintSetting() = setting;
    if (Listener()) Listener()(setting);
}

void SetPrintSettingListener(std::function<void(const PrintSetting&)> listener) {
    Listener() = std::move(listener);
}

const std::vector<std::string>& StandardPaperNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Paper& p : kPapers) n.emplace_back(p.name);
        return n;
    }();
    return names;
}

QPageSize PaperSize(const std::string& name) {
    for (const Paper& p : kPapers)
        if (name == p.name) return QPageSize(p.id);
    // An unknown name gives an invalid QPageSize, which ApplyPrintSetting checks.
    return QPageSize();
}

std::vector<std::string> InstalledPrinters() {
    std::vector<std::string> names;
    // The default printer comes first and is not repeated among the others; with no default, the
    // list is the available names in the system's order.
    const QString standard = QPrinterInfo::defaultPrinterName();
    if (!standard.isEmpty()) names.push_back(standard.toStdString());
    for (const QString& n : QPrinterInfo::availablePrinterNames())
        if (n != standard) names.push_back(n.toStdString());
    return names;
}

bool ApplyPrintSetting(QPrinter& printer, const PrintSetting& setting) {
    // The printer name is taken only for a native-format printer and only when the system still
    // knows that printer; otherwise the printer keeps its own.
    if (!setting.printer.empty() && printer.outputFormat() == QPrinter::NativeFormat &&
        !QPrinterInfo::printerInfo(QString::fromStdString(setting.printer)).isNull())
        printer.setPrinterName(QString::fromStdString(setting.printer));
    // A false return still leaves any printer name set above; it means the page size and
    // orientation were not applied.
    if (!setting.HasPage()) return false;
    const QPageSize paper = PaperSize(setting.paper);
    if (!paper.isValid()) return false;
    printer.setPageSize(paper);
    printer.setPageOrientation(setting.orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                                 : QPageLayout::Portrait);
    return true;
}

bool RunPrintDialog(QPrinter& printer, QWidget* parent) {
    if (DialogRunner()) return DialogRunner()(printer, parent);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void SetPrintDialogRunner(std::function<bool(QPrinter& printer, QWidget* parent)> runner) {
    DialogRunner() = std::move(runner);
}

bool PrintWithDialog(QPrinter& printer, QWidget* parent, const std::function<bool(QPrinter&)>& print) {
    if (!RunPrintDialog(printer, parent)) return false;
    // An empty output file name means a real printer, which prints directly.
    const QString file = printer.outputFileName();
    if (file.isEmpty()) return print(printer);
    const std::string printing = "The page could not be printed to " + file.toStdString();
    std::unique_ptr<FileReplacement> replacement;
    try {
        replacement = std::make_unique<FileReplacement>(file.toStdString());
    } catch (const FileError& e) {
        MessageBox(e.Sentence(printing), MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    // The printer writes to the temporary path and gets the chosen name back afterwards, so the
    // caller's printer still shows the user's file.
    printer.setOutputFileName(QString::fromStdString(replacement->TemporaryPath().string()));
    const bool printed = print(printer);
    printer.setOutputFileName(file);
    // An unfinished print goes with its replacement.
    if (!printed) return false;
    try {
        replacement->Commit();
    } catch (const FileError& e) {
        MessageBox(e.Sentence(printing), MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    return true;
}

bool WritePdf(const QString& path, int pages, const PagePainter& paint, const QPageSize& size,
              int resolutionDpi) {
    try {
        FileReplacement replacement(path.toStdString());
        {
            // The writer lives only in this block, so it is destroyed before Commit.
            QPdfWriter writer(QString::fromStdString(replacement.TemporaryPath().string()));
            writer.setPageSize(size);
            writer.setResolution(resolutionDpi);
            // Zero margins make the area given to each page the whole sheet.
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter;
            if (!painter.begin(&writer)) return false;
            PaintPages(writer, painter, pages, paint);
            if (!painter.end()) return false;
        }
        replacement.Commit();
        return true;
    } catch (const FileError&) {
        return false;
    }
}

bool PrintPages(QWidget* parent, int pages, const PagePainter& paint) {
    QPrinter printer(QPrinter::HighResolution);
    // The result is ignored: an unknown paper just leaves the printer's own page size.
    ApplyPrintSetting(printer, SharedPrintSetting());
    return PrintWithDialog(printer, parent, [&](QPrinter& p) {
        QPainter painter;
        if (!painter.begin(&p)) return false;
        PaintPages(p, painter, pages, paint);
        return painter.end();
    });
}

void PrintTextDocument(const QTextDocument& document, QPagedPaintDevice& device, int marginTwips) {
    // A twip is 1/1440 inch: 1440 twips give 25.4 mm, 720 give 12.7 mm.
    double mm = marginTwips * 25.4 / 1440.0;
    device.setPageMargins(QMarginsF(mm, mm, mm, mm), QPageLayout::Millimeter);
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->print(&device);
}

bool PrintTextDocumentWithDialog(const QTextDocument& document, QWidget* parent, int marginTwips,
                                 const QString& docName) {
    QPrinter printer(QPrinter::HighResolution);
    ApplyPrintSetting(printer, SharedPrintSetting());
    if (!docName.isEmpty()) printer.setDocName(docName);
    return PrintWithDialog(printer, parent, [&](QPrinter& p) {
        PrintTextDocument(document, p, marginTwips);
        return true;
    });
}

} // namespace qw
