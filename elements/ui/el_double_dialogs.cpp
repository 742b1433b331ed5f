/*
 * Builds the Qt dialogs for a numeric parameter: a two-tab property sheet and a one-number value
 * dialog. Each tab page loads from and saves into its own page model. The sheet fills both page
 * models from the parameter through LoadPropertyPages before either page's Load shows them. On OK
 * each page's Save reads its controls back and validates them, and ApplyPropertyPages writes to
 * the parameter only when both pass. The value dialog expects its model to be filled before
 * Initialise, and InstallParameterDialogs registers a presenter that opens the sheet modally.
 */
#include "elements/ui/el_double_dialogs.h"

#include "framework/ui/numeric_edit.h"
#include "platform/numbers.h"
#include "platform/ui_services.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Uses qw::FormatGeneral with 6; the factor box shows this text, and Save parses it back with
// qw::ParseDoubleExact.
QString Number(double v) {
    return QString::fromStdString(qw::FormatGeneral(v, 6));
}

} // namespace

// ---------------------------------------------------------------------------
// Edit page

ELDoubleEditPPage::ELDoubleEditPPage(QWidget* parent) : QWidget(parent) {
    setObjectName("qw_edit_page");
    auto* layout = new QGridLayout(this);
    auto* group = new QGroupBox("Increment Method", this);
    auto* groupLayout = new QVBoxLayout(group);
    methods = new QButtonGroup(this);
    // Button ids are the positions in this array, so model.incrementMethod 0 to 7 selects these in
    // order. "Use Series:" is inserted before index 4, so E12 to E96 sit under it.
    const char* const names[] = {"None", "Add", "Multiply by", "1, 2, 5 ..", "E12", "E24", "E48", "E96"};
    for (int i = 0; i < 8; ++i) {
        if (i == 4) groupLayout->addWidget(new QLabel("Use Series:", group));
        auto* button = new QRadioButton(names[i], group);
        methods->addButton(button, i);
        groupLayout->addWidget(button);
    }
    // The group spans rows 0 to 3 of column 0, which leaves columns 1 and 2 for the step box, the
    // factor box and the check box.
    layout->addWidget(group, 0, 0, 4, 1);
    stepBox = new ELDblEdit(this);
    stepBox->setObjectName("qw_step_box");
    factorBox = new QLineEdit(this);
    factorBox->setObjectName("qw_factor_box");
    smartExponents = new QCheckBox("Use Smart Exponents", this);
    layout->addWidget(new QLabel("Add", this), 0, 1);
    layout->addWidget(stepBox, 0, 2);
    layout->addWidget(new QLabel("Multiply by", this), 1, 1);
    layout->addWidget(factorBox, 1, 2);
    layout->addWidget(smartExponents, 2, 1, 1, 2);
}

void ELDoubleEditPPage::Load() {
    // A method with no button of that id checks nothing, and checkedId() in Save then returns -1.
    if (QAbstractButton* b = methods->button(model.incrementMethod)) b->setChecked(true);
    // The step box is bound to the model's own stepParameter, so a Commit from the box writes into
    // that parameter and not into the edited one.
    model.stepParameter.AttachView(stepBox);
    stepBox->SetText(model.stepParameter.GetText());
    factorBox->setText(Number(model.factor));
    smartExponents->setChecked(model.smartExponents != 0);
}

bool ELDoubleEditPPage::Save(std::string& message) {
    // A step still being typed is committed as leaving the box would.
    if (stepBox->GetText() != model.stepParameter.GetText() && !stepBox->Commit()) {
        // An empty message makes accept bring the Edit tab forward without a message box.
        message.clear();
        return false;
    }
    double f = 0.0;
    // Text that qw::ParseDoubleExact rejects, such as "2x", becomes -1, and ValidateFactor checks
    // it like any typed value.
    if (!qw::ParseDoubleExact(factorBox->text().trimmed().toStdString(), f)) f = -1.0;
    // The factor is stored before it is checked. The method and smart exponents are written only
    // after it passes.
    model.factor = f;
    if (!model.ValidateFactor(message)) return false;
    model.incrementMethod = methods->checkedId();
    model.smartExponents = smartExponents->isChecked() ? 1 : 0;
    return true;
}

// ---------------------------------------------------------------------------
// Format page

ELDoubleFormatPPage::ELDoubleFormatPPage(QWidget* parent) : QWidget(parent) {
    setObjectName("qw_format_page");
    auto* layout = new QGridLayout(this);
    forms = new QButtonGroup(this);
    const char* const names[] = {"Integer", "Scientific Notation", "Engineering Multipliers (k, M, G  etc)"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(names[i], this);
        forms->addButton(button, i);
        layout->addWidget(button, i, 0, 1, 3);
    }
    digitsBox = new QLineEdit(this);
    digitsBox->setObjectName("qw_digits_box");
    unitsBox = new QLineEdit(this);
    unitsBox->setObjectName("qw_units_box");
    disableUnits = new QCheckBox("Disable", this);
    layout->addWidget(new QLabel("Significant Digits", this), 3, 0);
    layout->addWidget(digitsBox, 3, 1);
    layout->addWidget(new QLabel("Units", this), 4, 0);
    layout->addWidget(unitsBox, 4, 1);
    layout->addWidget(disableUnits, 4, 2);
}

void ELDoubleFormatPPage::Load() {
    if (QAbstractButton* b = forms->button(model.form)) b->setChecked(true);
    digitsBox->setText(QString::number(model.digits));
    unitsBox->setText(QString::fromStdString(model.units));
    disableUnits->setChecked(model.disableUnits != 0);
}

bool ELDoubleFormatPPage::Save(std::string& message) {
    long long digits = 0;
    std::size_t used = 0;
    const std::string typed = digitsBox->text().trimmed().toStdString();
    // The whole trimmed text must parse and lie in -1..100. "12a" (used 2 of 3) or "500" becomes
    // -1, which ValidateDigits then judges.
    if (!qw::ParseInt(typed, digits, &used) || used != typed.size() || digits < -1 || digits > 100)
        digits = -1;
    model.digits = static_cast<int>(digits);
    if (!model.ValidateDigits(message)) return false;
    // The form, units and check box are written only after the digits pass.
    model.form = forms->checkedId();
    // Unlike the number boxes, the units are kept untrimmed.
    model.units = unitsBox->text().toStdString();
    model.disableUnits = disableUnits->isChecked() ? 1 : 0;
    return true;
}

// ---------------------------------------------------------------------------
// The sheet

ELDoublePropertySheet::ELDoublePropertySheet(ELDouble& p, QWidget* parent) : QDialog(parent), parameter(p) {
    setObjectName("qw_parameter_properties");
    setWindowTitle(QString::fromStdString(p.GetLabel()));
    auto* layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    editPage = new ELDoubleEditPPage(tabs);
    formatPage = new ELDoubleFormatPPage(tabs);
    tabs->addTab(editPage, "Edit");
    tabs->addTab(formatPage, "Format");
    layout->addWidget(tabs);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Both page models are filled before either Load, because each Load reads only its own model.
    LoadPropertyPages(parameter, editPage->model, formatPage->model);
    editPage->Load();
    formatPage->Load();
}

void ELDoublePropertySheet::accept() {
    std::string message;
    // The Edit page is saved first. When it fails, the Format page is not read and the dialog
    // stays open on the Edit tab.
    if (!editPage->Save(message)) {
        tabs->setCurrentWidget(editPage);
        if (!message.empty()) qw::MessageBox(message);
        return;
    }
    if (!formatPage->Save(message)) {
        tabs->setCurrentWidget(formatPage);
        qw::MessageBox(message);
        // The focus goes to the digits box because the digits are the only value the Format page's
        // Save checks.
        formatPage->digitsBox->setFocus();
        return;
    }
    // This is the only point where the parameter changes. Cancel and any refused page never reach
    // it.
    ApplyPropertyPages(parameter, editPage->model, formatPage->model);
    QDialog::accept();
}

// ---------------------------------------------------------------------------
// The value dialog

EditELDoubleDlg::EditELDoubleDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("qw_value_dialog");
    auto* layout = new QVBoxLayout(this);
    promptLabel = new QLabel(this);
    valueBox = new ELDblEdit(this);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(promptLabel);
    layout->addWidget(valueBox);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The model's title, prompt and value must be set before this call. model.Initialise runs before
// AttachView, so the box is bound to the parameter as Initialise leaves it.
void EditELDoubleDlg::Initialise() {
    if (!model.title.empty()) setWindowTitle(QString::fromStdString(model.title));
    model.Initialise();
    model.parameter.AttachView(valueBox);
    promptLabel->setText(QString::fromStdString(model.prompt));
    // The text is selected so that the first keystroke replaces it.
    valueBox->selectAll();
    valueBox->setFocus();
}

void EditELDoubleDlg::accept() {
    // Text still in the box is committed first; a refused text keeps the dialog.
    if (valueBox->GetText() != model.parameter.GetText() && !valueBox->Commit()) return;
    model.Save();
    QDialog::accept();
}

void InstallParameterDialogs() {
    // Each call builds a fresh sheet on the stack over the active window. The exec() result is
    // ignored because accept has already applied any change.
    ELDouble::SetPropertiesPresenter([](ELDouble& parameter) {
        ELDoublePropertySheet sheet(parameter, QApplication::activeWindow());
        sheet.exec();
    });
}
