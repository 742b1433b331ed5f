/*
 * Builds a dialog showing a printer, a paper size and an orientation from a PrintSetting, and
 * reads them back as a new setting. Each combo box entry keeps the stored name as its item data,
 * so Setting returns stored names rather than the shown text. The orientation buttons carry the
 * PageOrientation values as their ids. RunPrintSetup fills the dialog from the shared setting and
 * hands the result to ChangeSharedPrintSetting only on OK.
 */
#include "platform/ui/print_setup_dialog.h"

#include "platform/ui/printing.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrinter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qw {
namespace {

// The paper a new printer job gets when nothing was chosen.
std::string DefaultPaper() {
    // Matches the page-size key of a freshly made QPrinter against the offered papers; a size
    // outside the list falls back to A4.
    QPrinter printer;
    const QString key = printer.pageLayout().pageSize().key();
    for (const std::string& name : StandardPaperNames())
        if (PaperSize(name).key() == key) return name;
    return "A4";
}

} // namespace

PrintSetupDialog::PrintSetupDialog(const PrintSetting& setting, QWidget* parent) : QDialog(parent) {
    setObjectName("qw_print_setup");
    setWindowTitle("Print Setup");
    auto* layout = new QVBoxLayout(this);

    auto* printerGroup = new QGroupBox("Printer", this);
    auto* printerForm = new QFormLayout(printerGroup);
    printerBox = new QComboBox(printerGroup);
    printerBox->setObjectName("qw_printer_box");
    // The first entry follows whatever printer the system calls its default.
    printerBox->addItem("Default printer", QString());
    for (const std::string& name : InstalledPrinters())
        printerBox->addItem(QString::fromStdString(name), QString::fromStdString(name));
    // A stored printer that is no longer installed is not found, so the default entry is shown.
    int chosen = printerBox->findData(QString::fromStdString(setting.printer));
    printerBox->setCurrentIndex(chosen < 0 ? 0 : chosen);
    printerForm->addRow("Name:", printerBox);
    layout->addWidget(printerGroup);

    auto* paperGroup = new QGroupBox("Paper", this);
    auto* paperForm = new QFormLayout(paperGroup);
    paperBox = new QComboBox(paperGroup);
    paperBox->setObjectName("qw_paper_box");
    for (const std::string& name : StandardPaperNames())
        paperBox->addItem(PaperSize(name).name(), QString::fromStdString(name));
    const std::string paper = setting.paper.empty() ? DefaultPaper() : setting.paper;
    chosen = paperBox->findData(QString::fromStdString(paper));
    // A paper name missing from the list falls back to A4's entry.
    paperBox->setCurrentIndex(chosen < 0 ? paperBox->findData("A4") : chosen);
    paperForm->addRow("Size:", paperBox);

    auto* orientationGroup = new QGroupBox("Orientation", this);
    auto* orientationLayout = new QHBoxLayout(orientationGroup);
    orientation = new QButtonGroup(this);
    auto* portrait = new QRadioButton("Portrait", orientationGroup);
    portrait->setObjectName("qw_portrait");
    auto* landscape = new QRadioButton("Landscape", orientationGroup);
    landscape->setObjectName("qw_landscape");
    orientation->addButton(portrait, static_cast<int>(PageOrientation::Portrait));
    orientation->addButton(landscape, static_cast<int>(PageOrientation::Landscape));
    orientationLayout->addWidget(portrait);
    orientationLayout->addWidget(landscape);
    (setting.orientation == PageOrientation::Landscape ? landscape : portrait)->setChecked(true);

    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(paperGroup);
    pageRow->addWidget(orientationGroup);
    layout->addLayout(pageRow);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

PrintSetting PrintSetupDialog::Setting() const {
    PrintSetting s;
    s.printer = printerBox->currentData().toString().toStdString();
    s.paper = paperBox->currentData().toString().toStdString();
    // checkedId is the id given at addButton, which is the enum value itself.
    s.orientation = static_cast<PageOrientation>(orientation->checkedId());
    return s;
}

bool RunPrintSetup(QWidget* parent) {
    PrintSetupDialog dialog(SharedPrintSetting(), parent);
    // Cancel or closing the dialog leaves the shared setting untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    ChangeSharedPrintSetting(dialog.Setting());
    return true;
}

} // namespace qw
