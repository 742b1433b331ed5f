/*
 * Runs the new-design wizard as a dialog that stacks one widget per page and leaves the step logic
 * to a WizardSheet and one presenter object per page. Each Build*Page makes its widgets, registers
 * them by numeric id and connects their signals to its presenter. LoadPage copies the presenter's
 * state back into the widgets with loading_ set, so the signals fired by setting those values are
 * ignored. Next and Finish first commit typed values through CommitFields, then ask the sheet to
 * move on, and show the page's message when it refuses. The loop-filter page draws the chosen
 * filter circuit into a private worksheet, and the VCO page matches library models against the
 * band's frequencies.
 */
#include "design/ui/wizard.h"

#include "drawing/draw_object.h"
#include "drawing/schematic_library.h"
#include "drawing/sub_schematic.h"
#include "drawing/ui/view_window.h"
#include "drawing/ui/viewer.h"
#include "drawing/worksheet.h"
#include "elements/app_folders.h"
#include "elements/library_index.h"
#include "platform/files.h"
#include "platform/rich_text.h"
#include "platform/rtf_reader.h"
#include "platform/ui/rich_text_qt.h"
#include "platform/ui_services.h"
#include "pll/design_spec.h"
#include "pll/ui/vco_selector_dialog.h"
#include "pll/vco_library.h"
#include "pll/vco_selector.h"
#include "pll/vco_shortform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// This caption is passed to ShowRefusal, which ignores it.
const char* const kAppTitle = "Quenwick";

// Only sets the object name "control<id>"; callers add the widget to controls_ themselves.
template <class T>
T* Named(T* widget, int id) {
    widget->setObjectName(QString("control%1").arg(id));
    return widget;
}

// Returns the stems of the regular ".lib" files in folder, sorted byte by byte. An empty, missing
// or non-directory folder gives an empty list, and errors go to ec rather than throwing. Example:
// "a.lib", "B.lib" and "x.txt" give {"B", "a"}.
std::vector<std::string> LibraryTitles(const std::filesystem::path& folder) {
    std::vector<std::string> titles;
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return titles;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == ".lib")
            titles.push_back(entry.path().stem().string());
    std::sort(titles.begin(), titles.end());
    return titles;
}

// Returns the model names of one library file, or an empty list when Open does not return 1.
std::vector<std::string> ModelNames(const std::filesystem::path& file) {
    YALibraryManager library;
    if (library.Open(file.string()) != 1) return {};
    return library.names;
}

} // namespace

// Collects the chip catalogue and the folders from the application's settings. Op-amp library
// titles are listed here; VCO library titles are listed when the VCO page is built. circuitLibrary
// is left empty, so the preview uses the shared circuit library.
WizardResources WizardResources::FromApplication() {
    WizardResources r;
    r.chips = LoadWizardChipCatalogue();
    r.resFolder = GetAppFolder(AppFolderRes);
    r.opAmpFolder = GetAppFolder(AppFolderOpAmp);
    r.opAmpLibraries = LibraryTitles(r.opAmpFolder);
    r.vcoFolder = GetAppFolder(AppFolderVco);
    return r;
}

// The pages edit pending in place; the result is true only when the wizard ends through Finish.
bool RunNewDesignWizard(QWidget* parent, DesignSpecification& pending) {
    NewDesignWizard wizard(pending, WizardResources::FromApplication(), parent);
    return wizard.exec() == QDialog::Accepted;
}

NewDesignWizard::NewDesignWizard(DesignSpecification& spec, WizardResources resources, QWidget* parent)
    : QDialog(parent), spec_(spec), resources_(std::move(resources)),
      sheet_(spec.HasChangeFlag(DesignSpecification::NewDesign)), run_(spec, resources_.chips, &sheet_) {
    // When the confirm hook is set, it answers the question; otherwise a warning box asks, and OK
    // counts as yes.
    run_.confirm = [this](const std::string& question) {
        if (confirm) return confirm(question);
        return qw::MessageBox(question, qw::MsgButtons::OkCancel, qw::MsgIcon::Warning) == qw::MsgResult::Ok;
    };
    // A refusal raised while a typed value commits is routed through RefuseTypedValue, which
    // records the refused text.
    run_.refuse = [this](const std::string& text) { RefuseTypedValue(text); };
    // The template page reads its defaults from wizdefaults.ldr in the resource folder.
    template_ =
        std::make_unique<WizardTemplatePage>(run_, (resources_.resFolder / "wizdefaults.ldr").string());
    frequency_ = std::make_unique<WizardFrequencyPage>(run_);
    dataRate_ = std::make_unique<WizardDataRatePage>(run_);
    chip_ = std::make_unique<WizardChipPage>(run_);
    // A typed deviation changes the modulation index shown beside it.
    chip_->changed = [this] { SetText(1141, chip_->indexText); };
    // The folder is copied into the lambda, so the lambda does not depend on resources_ later.
    const std::filesystem::path opAmpFolder = resources_.opAmpFolder;
    loopFilter_ = std::make_unique<WizardLoopFilterPage>(
        run_, resources_.opAmpLibraries,
        [opAmpFolder](const std::string& title) { return ModelNames(opAmpFolder / (title + ".lib")); });
    const std::filesystem::path vcoFolder = resources_.vcoFolder;
    // The lambda keeps a pointer to the specification, because the lambda is stored inside vco_
    // and runs later.
    DesignSpecification* specPtr = &spec_;
    vco_ = std::make_unique<WizardVcoPage>(
        run_, LibraryTitles(vcoFolder),
        [vcoFolder, specPtr, this](const std::string& title) {
            // The models whose range holds the band's VCO frequencies, as the
            // selector guide matches them (no tuning-voltage check).
            std::vector<std::string> fitting;
            VCOLibManager library;
            if (library.Open((vcoFolder / (title + ".lib")).string()) != 1) return fitting;
            PLLContext req;
            // vco_ is read through this, so this callback must not run before make_unique has
            // stored vco_.
            req.fLower = vco_->F1();
            req.fUpper = vco_->F2();
            // The request is built the same way as the one the Search VCO Libraries button builds:
            // the band's two frequencies and a tuning-voltage limit of 2.0.
            req.tuningVoltageMax = 2.0;
            if (specPtr->HasDesignFlag(DesignSpecification::SingleChannel)) req.SetFlag4();
            req.SetKindOne();
            for (const std::string& name : library.names) {
                VCOContext record;
                // A model that cannot be read is skipped.
                if (!VCOLibManager::ReadModel(name, library, record)) continue;
                VCOShortform summary;
                record.MakeShortform(summary);
                if (summary.MatchContext(0, req, false)) fitting.push_back(name);
            }
            return fitting;
        },
        [vcoFolder](const std::string& title, const std::string& model, VCOContext& record) {
            VCOLibManager library;
            if (library.Open((vcoFolder / (title + ".lib")).string()) != 1) return false;
            // True only when ReadModel returns 1; a library that does not open gives false.
            return VCOLibManager::ReadModel(model, library, record) == 1;
        });

    setWindowTitle("Quenwick - New Design Wizard");
    setObjectName("NewDesignWizard");
    auto* layout = new QVBoxLayout(this);
    // The page's caption, also shown as the window title.
    caption_ = new QLabel(this);
    caption_->setObjectName("pageCaption");
    QFont bold = caption_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    caption_->setFont(bold);
    layout->addWidget(caption_);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_, 1);
    auto* buttons = new QHBoxLayout;
    back_ = new QPushButton("< Back", this);
    next_ = new QPushButton("Next >", this);
    finish_ = new QPushButton("Finish", this);
    cancel_ = new QPushButton("Cancel", this);
    auto* help = new QPushButton("Help", this);
    back_->setObjectName("backButton");
    next_->setObjectName("nextButton");
    finish_->setObjectName("finishButton");
    cancel_->setObjectName("cancelButton");
    // With auto-default off, Enter is taken only by the button that UpdateButtons makes the
    // default.
    for (QPushButton* b : {back_, next_, finish_, cancel_, help}) b->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    buttons->addWidget(finish_);
    buttons->addWidget(cancel_);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(back_, &QPushButton::clicked, this, &NewDesignWizard::OnBack);
    connect(next_, &QPushButton::clicked, this, &NewDesignWizard::OnNext);
    connect(finish_, &QPushButton::clicked, this, &NewDesignWizard::OnFinish);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The help topic follows the id of the current page.
    connect(help, &QPushButton::clicked, this, [this] { qw::ShowHelp(0x20000 + sheet_.CurrentPage()); });

    const bool newDesign = spec.HasChangeFlag(DesignSpecification::NewDesign);
    pages_[WizardSheet::kTutorialPageId] = BuildTutorialPage();
    // The template page exists only for a new design; all the other pages are built every time.
    if (newDesign) {
        pages_[kTemplatePage] = BuildTemplatePage();
        sheet_.AddPage(kTemplatePage, template_.get(), {"wp.rtf"});
    }
    pages_[kFrequencyPage] = BuildFrequencyPage();
    pages_[kDataRatePage] = BuildDataRatePage();
    pages_[kChipPage] = BuildChipPage();
    pages_[kLoopFilterPage] = BuildLoopFilterPage();
    pages_[kVcoPage] = BuildVcoPage();
    sheet_.AddPage(kFrequencyPage, frequency_.get());
    sheet_.AddPage(kDataRatePage, dataRate_.get());
    sheet_.AddPage(kChipPage, chip_.get());
    sheet_.AddPage(kLoopFilterPage, loopFilter_.get());
    sheet_.AddPage(kVcoPage, vco_.get());
    sheet_.AddTutorialPage();
    // pages_ is a map, so the pages enter the stack in id order. The stack is switched by widget
    // rather than by index, so this order does not decide which page shows.
    for (auto& [id, page] : pages_) {
        page->setObjectName(QString("page%1").arg(id));
        stack_->addWidget(page);
    }
    resize(560, 420);
    // The sheet picks its first page, and ShowCurrentPage then shows it.
    sheet_.Start();
    ShowCurrentPage();
}

NewDesignWizard::~NewDesignWizard() {
    // The preview's view reads its worksheet until it is gone: delete it
    // before the worksheet, which the members below own.
    delete viewer_;
    viewer_ = nullptr;
}

ELDblEdit* NewDesignWizard::Field(int id) const {
    auto it = fields_.find(id);
    return it == fields_.end() ? nullptr : it->second;
}

QWidget* NewDesignWizard::Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// Registers the field in both fields_ and controls_. A null parameter leaves it unbound; the chip
// page binds its shared field later.
ELDblEdit* NewDesignWizard::AddField(QWidget* page, int id, ELDouble* parameter) {
    auto* edit = Named(new ELDblEdit(page), id);
    fields_[id] = edit;
    controls_[id] = edit;
    if (parameter) parameter->AttachView(edit);
    return edit;
}

void NewDesignWizard::SetText(int id, const std::string& text) {
    QWidget* w = Control(id);
    // Only labels take the text; any other id is ignored.
    if (auto* label = qobject_cast<QLabel*>(w)) label->setText(QString::fromStdString(text));
}

void NewDesignWizard::ShowRefusal(const std::string& text, const std::string& caption) {
    // lastMessage_ keeps the text of the last refusal shown.
    lastMessage_ = text;
    (void)caption; // the message presenter titles every box with the program's name
    qw::MessageBox(text, qw::MsgButtons::Ok, qw::MsgIcon::Warning);
}

void NewDesignWizard::RefuseTypedValue(const std::string& text) {
    // The field that was committing when the refusal came keeps its refused text, so CommitFields
    // can tell when the same text is submitted again.
    for (auto& [id, edit] : fields_)
        if (edit->flags & ELStringView::kCommitting) refused_[edit] = edit->text();
    ShowRefusal(text, kAppTitle);
}

bool NewDesignWizard::CommitFields() {
    QWidget* page = stack_->currentWidget();
    for (auto& [id, edit] : fields_) {
        // Skips fields that are not on the page shown, are hidden or disabled, or are not bound to
        // a parameter.
        if (!page->isAncestorOf(edit) || edit->isHidden() || !edit->isEnabled() || !edit->source) continue;
        // The text of the value shown: nothing was typed.
        if (edit->GetText() == edit->source->GetText()) continue;
        auto refused = refused_.find(edit);
        // The same text was already refused when the field was left, and its message was shown.
        // Rather than committing it again and repeating the message, the field is focused and
        // selected, and the step stops.
        if (refused != refused_.end() && refused->second == edit->text()) {
            // Leaving the field has just refused this text and said why.
            refused_.erase(refused);
            edit->setFocus();
            edit->selectAll();
            return false;
        }
        // Stops at the first refused field, so the fields after it are not committed.
        if (!edit->Commit()) return false;
    }
    return true;
}

void NewDesignWizard::OnNext() {
    if (!CommitFields()) return;
    // Finds the current page's presenter so its message can be cleared before Next and shown if
    // Next refuses; the tutorial page has none.
    WizardPresenter* page = nullptr;
    switch (sheet_.CurrentPage()) {
    case kTemplatePage:
        page = template_.get();
        break;
    case kFrequencyPage:
        page = frequency_.get();
        break;
    case kDataRatePage:
        page = dataRate_.get();
        break;
    case kChipPage:
        page = chip_.get();
        break;
    case kLoopFilterPage:
        page = loopFilter_.get();
        break;
    case kVcoPage:
        page = vco_.get();
        break;
    default:
        break;
    }
    if (page) page->message.clear();
    // When the sheet refuses to move, the wizard stays on the page and shows the page's message
    // only if one was set.
    if (!sheet_.Next()) {
        if (page && !page->message.empty()) ShowRefusal(page->message, page->caption);
        return;
    }
    ShowCurrentPage();
}

void NewDesignWizard::OnBack() {
    // Back does not commit typed text.
    sheet_.Back();
    ShowCurrentPage();
}

void NewDesignWizard::OnFinish() {
    if (!CommitFields()) return;
    // Only the chip and VCO pages supply a message when Finish is refused.
    WizardPresenter* page = sheet_.CurrentPage() == kChipPage  ? static_cast<WizardPresenter*>(chip_.get())
                            : sheet_.CurrentPage() == kVcoPage ? vco_.get()
                                                               : nullptr;
    if (!sheet_.Finish()) {
        if (page && !page->message.empty()) ShowRefusal(page->message, page->caption);
        return;
    }
    accept();
}

void NewDesignWizard::ShowCurrentPage() {
    const int id = sheet_.CurrentPage();
    auto it = pages_.find(id);
    if (it == pages_.end()) return;
    stack_->setCurrentWidget(it->second);
    // Refusals recorded on an earlier page are dropped, so they cannot match text on the new page.
    refused_.clear();
    static const std::map<int, const char*> captions = {{WizardSheet::kTutorialPageId, "New Design Wizard"},
                                                        {kTemplatePage, "Quenwick - New Design Wizard"},
                                                        {kFrequencyPage, "Set Operating Frequency"},
                                                        {kDataRatePage, "Design Selection and Data Rate"},
                                                        {kChipPage, "Chip Selection"},
                                                        {kLoopFilterPage, "Loop Filter Selection"},
                                                        {kVcoPage, "VCO Selection"}};
    // at() throws for an id with no caption; every page built above has an entry.
    setWindowTitle(captions.at(id));
    caption_->setText(captions.at(id));
    LoadPage(id);
    UpdateButtons();
}

// When the sheet allows finishing, Finish replaces Next and becomes the default button; otherwise
// Next is the default.
void NewDesignWizard::UpdateButtons() {
    const WizardButtons b = sheet_.Buttons();
    back_->setEnabled(b.back);
    next_->setVisible(!b.finish);
    next_->setEnabled(b.next);
    finish_->setVisible(b.finish);
    (b.finish ? finish_ : next_)->setDefault(true);
}

// --- Page widgets -----------------------------------------------------------

QWidget* NewDesignWizard::BuildTutorialPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    tutorial_ = Named(new QTextEdit(page), 1198);
    tutorial_->setReadOnly(true);
    controls_[1198] = tutorial_;
    layout->addWidget(tutorial_);
    return page;
}

QWidget* NewDesignWizard::BuildTemplatePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel("Start the new design from a design template:", page));
    auto* list = Named(new QListWidget(page), 1180);
    controls_[1180] = list;
    layout->addWidget(list, 1);
    auto* description = Named(new QLabel(page), 1137);
    description->setWordWrap(true);
    description->setMinimumHeight(60);
    controls_[1137] = description;
    layout->addWidget(description);
    connect(list, &QListWidget::currentRowChanged, this, [this, description](int row) {
        // loading_ ignores the setCurrentRow that LoadPage does, and a row of -1 while the list
        // clears is ignored too.
        if (loading_ || row < 0) return;
        template_->Select(row);
        description->setText(QString::fromStdString(template_->description));
    });
    return page;
}

QWidget* NewDesignWizard::BuildFrequencyPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    const struct {
        int id;
        const char* label;
    } rows[] = {{1168, "Lower Band Edge:"}, {1169, "Upper Band Edge:"}, {1170, "Channel Width:"}};
    int r = 0;
    for (const auto& row : rows) {
        grid->addWidget(new QLabel(row.label, page), r, 0);
        // The field ids map to parameters by subtraction: 1168 is Parameter(0) and 1170 is
        // Parameter(2); the crystal field 1210 is bound to Parameter(3) below.
        grid->addWidget(AddField(page, row.id, frequency_->Parameter(row.id - 1168)), r++, 1);
    }
    auto* single = Named(new QPushButton("Single Channel", page), 1167);
    controls_[1167] = single;
    grid->addWidget(single, r++, 1);
    auto* specify = Named(new QCheckBox("Specify Crystal Frequency: ", page), 1211);
    controls_[1211] = specify;
    grid->addWidget(specify, r, 0);
    grid->addWidget(AddField(page, 1210, frequency_->Parameter(3)), r++, 1);
    grid->setRowStretch(r, 1);
    connect(single, &QPushButton::clicked, this, [this] {
        // Single Channel commits the typed band edges first; when SingleChannel fails, its message
        // is shown instead of new values.
        if (!CommitFields()) return;
        if (frequency_->SingleChannel())
            frequency_->ShowValues();
        else
            ShowRefusal(frequency_->message, kAppTitle);
    });
    connect(specify, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_) return;
        frequency_->specifyCrystal = on;
        // The crystal field is visible only while the box is checked.
        Field(1210)->setVisible(on);
    });
    return page;
}

QWidget* NewDesignWizard::BuildDataRatePage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* tx = Named(new QRadioButton("Transmitter only", page), 1116);
    auto* trx = Named(new QRadioButton("Transceiver (Transmitter and Receiver)", page), 1117);
    controls_[1116] = tx;
    controls_[1117] = trx;
    grid->addWidget(tx, 0, 0, 1, 2);
    grid->addWidget(trx, 1, 0, 1, 2);
    auto* pa = Named(new QCheckBox("External PA", page), 1217);
    auto* lna = Named(new QCheckBox("External LNA", page), 1218);
    controls_[1217] = pa;
    controls_[1218] = lna;
    grid->addWidget(pa, 2, 0);
    grid->addWidget(lna, 3, 0);
    const struct {
        int id, labelId, param;
        const char* label;
        int row, column;
    } fields[] = {{1232, 1235, 2, "PA Gain:", 2, 1},
                  {1233, 1236, 3, "LNA Gain:", 3, 1},
                  {1234, 1237, 4, "LNA Noise Figure:", 4, 1},
                  {1115, 0, 1, "Data Rate:", 5, 0}};
    for (const auto& f : fields) {
        auto* label = new QLabel(f.label, page);
        // Data Rate has labelId 0, so its label is not registered; only the amplifier labels are
        // shown and hidden.
        if (f.labelId) controls_[f.labelId] = Named(label, f.labelId);
        auto* box = new QHBoxLayout;
        box->addWidget(label);
        box->addWidget(AddField(page, f.id, dataRate_->Parameter(f.param)));
        grid->addLayout(box, f.row, f.column);
    }
    auto* max = Named(new QLabel(page), 1118);
    max->setWordWrap(true);
    controls_[1118] = max;
    grid->addWidget(max, 6, 0, 1, 2);
    grid->setRowStretch(7, 1);
    // Shared by the three toggles: the LNA box shows only for a transceiver, each gain field
    // follows its box, and the maximum-rate text is refreshed. LoadPage repeats the same steps.
    auto showAmplifiers = [this] {
        const bool transceiver = dataRate_->transceiver;
        Control(1218)->setVisible(transceiver);
        for (int id : {1232, 1235}) Control(id)->setVisible(dataRate_->externalPa);
        for (int id : {1233, 1234, 1236, 1237}) Control(id)->setVisible(dataRate_->externalLna);
        SetText(1118, dataRate_->MaxRateText());
    };
    // Only the transceiver button is connected. Checking "Transmitter only" unchecks it because
    // the two buttons are exclusive, and that fires this handler with false.
    connect(trx, &QRadioButton::toggled, this, [this, showAmplifiers](bool on) {
        if (loading_) return;
        dataRate_->SetTransceiver(on);
        showAmplifiers();
    });
    connect(pa, &QCheckBox::toggled, this, [this, showAmplifiers](bool on) {
        if (loading_) return;
        dataRate_->externalPa = on;
        showAmplifiers();
    });
    connect(lna, &QCheckBox::toggled, this, [this, showAmplifiers](bool on) {
        if (loading_) return;
        dataRate_->externalLna = on;
        showAmplifiers();
    });
    return page;
}

QWidget* NewDesignWizard::BuildChipPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel("Device:", page), 0, 0);
    auto* chips = Named(new QComboBox(page), 1000);
    controls_[1000] = chips;
    grid->addWidget(chips, 0, 1);
    auto* description = Named(new QLabel(page), 1120);
    description->setWordWrap(true);
    controls_[1120] = description;
    grid->addWidget(description, 1, 0, 1, 3);
    grid->addWidget(new QLabel("Modulation:", page), 2, 0);
    auto* modulations = Named(new QComboBox(page), 1121);
    controls_[1121] = modulations;
    grid->addWidget(modulations, 2, 1);
    auto* fieldLabel = Named(new QLabel(page), 1138);
    controls_[1138] = fieldLabel;
    grid->addWidget(fieldLabel, 3, 0);
    // Shared by the desired deviation and depth: bound as the modulation asks.
    grid->addWidget(AddField(page, 1139, nullptr), 3, 1);
    auto* recalc = Named(new QPushButton("Recalc", page), 1142);
    controls_[1142] = recalc;
    grid->addWidget(recalc, 3, 2);
    auto* note = Named(new QLabel(page), 1140);
    note->setWordWrap(true);
    controls_[1140] = note;
    grid->addWidget(note, 4, 0, 1, 3);
    auto* index = Named(new QLabel(page), 1141);
    controls_[1141] = index;
    grid->addWidget(index, 5, 0, 1, 2);
    auto* configLabel = Named(new QLabel("VCO Configuration:", page), 1208);
    controls_[1208] = configLabel;
    grid->addWidget(configLabel, 6, 0);
    auto* configs = Named(new QListWidget(page), 1207);
    controls_[1207] = configs;
    grid->addWidget(configs, 6, 1, 1, 2);
    auto* dividerLabel = Named(new QLabel("Output Divider:", page), 1242);
    controls_[1242] = dividerLabel;
    grid->addWidget(dividerLabel, 7, 0);
    auto* divider = Named(new QComboBox(page), 1241);
    divider->addItems({"1", "2"});
    controls_[1241] = divider;
    grid->addWidget(divider, 7, 1);
    auto* dividerNote = Named(new QLabel(page), 1243);
    controls_[1243] = dividerNote;
    grid->addWidget(dividerNote, 7, 2);
    auto* crystalNote = Named(new QLabel(page), 1244);
    crystalNote->setWordWrap(true);
    controls_[1244] = crystalNote;
    grid->addWidget(crystalNote, 8, 0, 1, 3);
    grid->setRowStretch(9, 1);
    connect(chips, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (loading_) return;
        // Changing the chip reloads the whole page, and the buttons are updated too, because which
        // steps remain can change with the chip.
        chip_->SelectChip(name.toStdString());
        LoadPage(kChipPage);
        UpdateButtons();
    });
    connect(modulations, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (loading_) return;
        chip_->SelectModulation(name.toStdString());
        LoadPage(kChipPage);
    });
    connect(configs, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row index is stored as the configuration.
        if (!loading_ && row >= 0) chip_->configuration = row;
    });
    connect(divider, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (loading_ || i < 0) return;
        // Combo index 0 selects divider 1 and index 1 selects divider 2.
        chip_->SelectOutputDivider(i + 1);
        SetText(1243, chip_->outputDividerNote);
    });
    connect(recalc, &QPushButton::clicked, this, [this] {
        // Recalc commits the typed deviation or depth so the index text can update; focus then
        // returns to the field, and Next becomes the default again.
        CommitFields();
        Field(1139)->setFocus();
        next_->setDefault(true);
    });
    return page;
}

QWidget* NewDesignWizard::BuildLoopFilterPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // A 900 x 500 worksheet that shows the chosen filter's circuit.
    preview_ = std::make_unique<CYADoc>();
    preview_->pageWidth = 900;
    preview_->pageHeight = 500;
    // The viewer draws preview_; the destructor deletes the viewer first, because its view reads
    // the worksheet.
    viewer_ = Named(new YAViewer(page), 182);
    viewer_->setMinimumHeight(140);
    viewer_->setFrameShape(QFrame::StyledPanel);
    viewer_->document = preview_.get();
    viewer_->CreateView();
    controls_[182] = viewer_;
    grid->addWidget(viewer_, 0, 0, 1, 4);
    auto* prev = Named(new QPushButton("<< Prev", page), 176);
    auto* next = Named(new QPushButton("Next >>", page), 175);
    controls_[176] = prev;
    controls_[175] = next;
    grid->addWidget(prev, 1, 0);
    grid->addWidget(next, 1, 3);
    auto* group = new QButtonGroup(page);
    const char* names[] = {"Ideal", "Custom", "Library"};
    // Radio ids 177 to 179 and group ids 0 to 2 follow the order of names, so a group id is the
    // op-amp choice that LoadPage compares with.
    for (int i = 0; i < 3; ++i) {
        auto* radio = Named(new QRadioButton(names[i], page), 177 + i);
        controls_[177 + i] = radio;
        group->addButton(radio, i);
        grid->addWidget(radio, 2 + i, 0);
    }
    auto* libraries = Named(new QComboBox(page), 180);
    auto* models = Named(new QComboBox(page), 181);
    controls_[180] = libraries;
    controls_[181] = models;
    grid->addWidget(libraries, 4, 1);
    grid->addWidget(models, 4, 2);
    grid->addWidget(new QLabel("V+:", page), 2, 1);
    // V+ is field 184, bound to Parameter(2); V- is field 183, bound to Parameter(1).
    grid->addWidget(AddField(page, 184, loopFilter_->Parameter(2)), 2, 2);
    grid->addWidget(new QLabel("V-:", page), 3, 1);
    grid->addWidget(AddField(page, 183, loopFilter_->Parameter(1)), 3, 2);
    auto* note =
        Named(new QLabel("Check op amp datasheet that Supply Rails are within device limits", page), 185);
    note->setWordWrap(true);
    controls_[185] = note;
    grid->addWidget(note, 5, 0, 1, 4);
    grid->setRowStretch(6, 1);
    connect(prev, &QPushButton::clicked, this, [this] {
        loopFilter_->StepType(-1);
        LoadPage(kLoopFilterPage);
    });
    connect(next, &QPushButton::clicked, this, [this] {
        loopFilter_->StepType(+1);
        LoadPage(kLoopFilterPage);
    });
    // idClicked fires only on a click, not on the setChecked calls in LoadPage, so no loading_
    // check is needed.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        loopFilter_->SetOpAmpChoice(id);
        LoadPage(kLoopFilterPage);
    });
    connect(libraries, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (loading_) return;
        loopFilter_->SelectLibrary(name.toStdString());
        LoadPage(kLoopFilterPage);
    });
    connect(models, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        // The model is stored without reloading the page.
        if (!loading_) loopFilter_->model = name.toStdString();
    });
    return page;
}

QWidget* NewDesignWizard::BuildVcoPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* group = new QButtonGroup(page);
    auto* fromLibrary = Named(new QRadioButton("From Library", page), 1226);
    auto* custom = Named(new QRadioButton("Custom", page), 1227);
    controls_[1226] = fromLibrary;
    controls_[1227] = custom;
    group->addButton(fromLibrary, 0);
    group->addButton(custom, 1);
    grid->addWidget(fromLibrary, 0, 0);
    grid->addWidget(custom, 4, 0);
    auto* libraries = Named(new QComboBox(page), 1225);
    auto* models = Named(new QComboBox(page), 1222);
    controls_[1225] = libraries;
    controls_[1222] = models;
    grid->addWidget(libraries, 0, 1);
    grid->addWidget(models, 0, 2);
    auto* search = Named(new QPushButton("Search VCO Libraries", page), 1223);
    auto* online = Named(new QPushButton("View Online Data", page), 1224);
    auto* check = Named(new QCheckBox("Check Tuning Voltage", page), 1231);
    check->setChecked(true);
    controls_[1223] = search;
    controls_[1224] = online;
    controls_[1231] = check;
    grid->addWidget(search, 1, 1);
    grid->addWidget(online, 1, 2);
    grid->addWidget(check, 2, 1);
    auto* info = Named(new QLabel("This VCO...", page), 1229);
    info->setWordWrap(true);
    controls_[1229] = info;
    grid->addWidget(info, 3, 0, 1, 3);
    grid->addWidget(new QLabel("Kv:", page), 4, 1);
    grid->addWidget(AddField(page, 1228, vco_->Parameter(1)), 4, 2);
    grid->setRowStretch(5, 1);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        vco_->SetChoice(id);
        LoadPage(kVcoPage);
    });
    connect(libraries, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        // Reselecting the library already chosen does nothing. Otherwise a wait cursor is shown
        // while SelectLibrary works, because the match callback opens the library file and reads
        // each of its models.
        if (loading_ || name.toStdString() == vco_->library) return;
        qw::WaitCursor wait;
        vco_->SelectLibrary(name.toStdString());
        LoadPage(kVcoPage);
    });
    connect(models, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (loading_) return;
        vco_->SelectModel(name.toStdString());
        LoadPage(kVcoPage);
    });
    connect(search, &QPushButton::clicked, this, [this, check] {
        PLLContext req;
        req.fLower = vco_->F1();
        req.fUpper = vco_->F2();
        req.tuningVoltageMax = 2.0;
        if (spec_.HasDesignFlag(DesignSpecification::SingleChannel)) req.SetFlag4();
        req.SetKindOne();
        // The guide searches with the band's request; the check box decides whether tuning voltage
        // is checked.
        VCOSelectorGuide guide(req);
        guide.checkVoltage = check->isChecked();
        VCOLibraryFolder folder(resources_.vcoFolder);
        VCOSelectorDialog dialog(guide, folder, this);
        // A cancelled search, or one where nothing was chosen, leaves the page unchanged.
        if (dialog.exec() != QDialog::Accepted || !guide.Chosen()) return;
        const VCOShortform& chosen = *guide.Chosen();
        vco_->SetChoice(0);
        // The library is selected only when the page's list holds it. The model is then looked up
        // in the model list as it stands after that selection.
        if (std::find(vco_->libraries.begin(), vco_->libraries.end(), chosen.libraryTitle) !=
            vco_->libraries.end())
            vco_->SelectLibrary(chosen.libraryTitle);
        if (std::find(vco_->models.begin(), vco_->models.end(), chosen.vcoName) != vco_->models.end())
            vco_->SelectModel(chosen.vcoName);
        LoadPage(kVcoPage);
    });
    return page;
}

void NewDesignWizard::DrawLoopFilterPreview() {
    // Uses the shared circuit library unless the resources name a file of their own; that file is
    // loaded once and kept in ownCircuits_.
    const YASchematicLib* circuits = YASchematicLib::Circuits();
    if (!resources_.circuitLibrary.empty()) {
        if (!ownCircuits_)
            ownCircuits_ = std::make_unique<YASchematicLib>(resources_.circuitLibrary.string());
        circuits = ownCircuits_.get();
    }
    preview_->RemoveAll();
    // Finds the circuit by the filter type's name; when none is found, the preview stays empty.
    const YASubSchematic* cell = circuits ? circuits->Find(loopFilter_->TypeName()) : nullptr;
    if (cell) {
        // A full copy of the cell with its parts (a plain clone shares none).
        auto copy = std::make_unique<YASubSchematic>();
        copy->CopyFrom(*cell);
        // Centre the circuit on the page (y runs from 0 down to -500).
        const qw::Rect r = copy->GetRect();
        // Example: a rectangle from 100 to 300 across and -100 to -300 down has its centre at
        // (200, -200). The offset (250, -50) moves that centre to (450, -250), the middle of the
        // 900 x 500 page.
        const int cx = (r.left + r.right) / 2;
        const int cy = (r.top + r.bottom) / 2;
        copy->Offset({450 - cx, -250 - cy});
        copy->OnViewCommand(ViewCommand::ShowComponentLabels, 0, nullptr);
        copy->OnViewCommand(ViewCommand::ShowTerminals, 0, nullptr);
        preview_->Add(std::move(copy));
        preview_->LinkObjects();
    }
    // The view is created again after the contents change, then invalidated so it redraws.
    viewer_->CreateView();
    if (viewer_->view) viewer_->view->Invalidate(nullptr);
}

namespace {

// Clearing and adding items fire the combo's change signals, so callers set loading_ first. A
// selected text that matches no item leaves the first item current.
void FillCombo(QComboBox* box, const std::vector<std::string>& items, const std::string& selected) {
    box->clear();
    for (const std::string& item : items) box->addItem(QString::fromStdString(item));
    box->setCurrentText(QString::fromStdString(selected));
}

} // namespace

void NewDesignWizard::LoadPage(int id) {
    // loading_ stays set for the whole fill so the widgets' signal handlers do nothing; every case
    // reaches the reset at the end.
    loading_ = true;
    switch (id) {
    case WizardSheet::kTutorialPageId: {
        tutorial_->clear();
        std::error_code ec;
        // The tutorial file named by the sheet is read from the resource folder; a missing file
        // leaves the page empty.
        const std::filesystem::path file = resources_.resFolder / sheet_.TutorialFile();
        if (std::filesystem::is_regular_file(file, ec)) {
            std::vector<std::uint8_t> bytes;
            try {
                bytes = qw::ReadFileBytes(file);
            } catch (const std::exception&) {
                bytes.clear(); // a page that cannot be read shows empty; the wizard goes on
            }
            qw::RichDocument document;
            qw::ReadRtf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        document);
            qw::RenderRichDocument(document, {}, *tutorial_->document());
        }
        tutorial_->moveCursor(QTextCursor::Start);
        break;
    }
    case kTemplatePage: {
        auto* list = static_cast<QListWidget*>(Control(1180));
        list->clear();
        for (const std::string& e : template_->entries) list->addItem(QString::fromStdString(e));
        // loading_ is set, so selecting the row here does not call Select again.
        list->setCurrentRow(template_->selected);
        SetText(1137, template_->description);
        break;
    }
    case kFrequencyPage:
        frequency_->ShowValues();
        static_cast<QCheckBox*>(Control(1211))->setChecked(frequency_->specifyCrystal);
        Field(1210)->setVisible(frequency_->specifyCrystal);
        Field(1210)->setEnabled(frequency_->crystalEnabled);
        Control(1211)->setEnabled(frequency_->crystalEnabled);
        break;
    case kDataRatePage:
        static_cast<QRadioButton*>(Control(1117))->setChecked(dataRate_->transceiver);
        static_cast<QRadioButton*>(Control(1116))->setChecked(!dataRate_->transceiver);
        Control(1116)->setEnabled(dataRate_->transmitterEnabled);
        Control(1117)->setEnabled(dataRate_->transceiverEnabled);
        static_cast<QCheckBox*>(Control(1217))->setChecked(dataRate_->externalPa);
        static_cast<QCheckBox*>(Control(1218))->setChecked(dataRate_->externalLna);
        Control(1218)->setVisible(dataRate_->transceiver);
        for (int i : {1232, 1235}) Control(i)->setVisible(dataRate_->externalPa);
        for (int i : {1233, 1234, 1236, 1237}) Control(i)->setVisible(dataRate_->externalLna);
        dataRate_->ShowValues();
        SetText(1118, dataRate_->MaxRateText());
        break;
    case kChipPage: {
        FillCombo(static_cast<QComboBox*>(Control(1000)), chip_->chipNames, chip_->chip);
        // With no chip selected, whyEmpty is shown in place of the chip's description.
        SetText(1120, chip_->chip.empty() ? chip_->whyEmpty : chip_->chipDescription);
        FillCombo(static_cast<QComboBox*>(Control(1121)), chip_->modulations, chip_->modulation);
        const bool field = chip_->field != WizardChipPage::Field::None;
        Control(1138)->setVisible(field);
        Field(1139)->setVisible(field);
        SetText(1138, chip_->fieldLabel);
        // The shared field leaves both parameters, then shows the one the
        // modulation has.
        if (ELDblEdit* box = Field(1139); box->source) box->source->DetachView(box);
        // FieldParameter is null when the modulation has no field, and the field then stays
        // unbound.
        if (ELDouble* p = chip_->FieldParameter()) p->AttachView(Field(1139));
        chip_->ShowValues();
        SetText(1140, chip_->note);
        Control(1140)->setVisible(!chip_->note.empty());
        SetText(1141, chip_->indexText);
        Control(1141)->setVisible(!chip_->indexText.empty());
        Control(1142)->setVisible(!chip_->indexText.empty());
        auto* configs = static_cast<QListWidget*>(Control(1207));
        configs->clear();
        for (const std::string& line : chip_->configurations) configs->addItem(QString::fromStdString(line));
        configs->setCurrentRow(chip_->configuration);
        configs->setVisible(chip_->showConfigurations);
        Control(1208)->setVisible(chip_->showConfigurations);
        for (int i : {1241, 1242, 1243}) Control(i)->setVisible(chip_->showOutputDivider);
        // Output divider 1 or 2 maps to combo index 0 or 1.
        static_cast<QComboBox*>(Control(1241))->setCurrentIndex(chip_->outputDivider - 1);
        SetText(1243, chip_->outputDividerNote);
        SetText(1244, chip_->crystalNote);
        Control(1244)->setVisible(!chip_->crystalNote.empty());
        break;
    }
    case kLoopFilterPage: {
        // The preview is redrawn each time the loop-filter page loads, including after each step
        // of the filter type.
        DrawLoopFilterPreview();
        Control(176)->setEnabled(loopFilter_->prevEnabled);
        Control(175)->setEnabled(loopFilter_->nextEnabled);
        for (int i = 0; i < 3; ++i) {
            auto* radio = static_cast<QRadioButton*>(Control(177 + i));
            radio->setChecked(loopFilter_->opAmpChoice == i);
            radio->setEnabled(loopFilter_->opAmpRadiosEnabled);
        }
        FillCombo(static_cast<QComboBox*>(Control(180)), loopFilter_->libraries, loopFilter_->library);
        FillCombo(static_cast<QComboBox*>(Control(181)), loopFilter_->models, loopFilter_->model);
        Control(180)->setEnabled(loopFilter_->combosEnabled);
        Control(181)->setEnabled(loopFilter_->combosEnabled);
        loopFilter_->ShowValues();
        Field(184)->setEnabled(loopFilter_->railsEnabled);
        Field(183)->setEnabled(loopFilter_->railsEnabled);
        Control(185)->setVisible(loopFilter_->noteShown);
        break;
    }
    case kVcoPage: {
        static_cast<QRadioButton*>(Control(1226))->setChecked(vco_->choice == 0);
        static_cast<QRadioButton*>(Control(1227))->setChecked(vco_->choice == 1);
        Control(1226)->setEnabled(!vco_->libraries.empty());
        FillCombo(static_cast<QComboBox*>(Control(1225)), vco_->libraries, vco_->library);
        FillCombo(static_cast<QComboBox*>(Control(1222)), vco_->models, vco_->model);
        for (int i : {1223, 1225, 1222, 1229}) Control(i)->setEnabled(vco_->libraryControlsEnabled);
        // View Online Data also needs a library VCO that has a web page.
        Control(1224)->setEnabled(vco_->libraryControlsEnabled && spec_.libraryVco &&
                                  !spec_.libraryVco->Webpage.empty());
        // The VCO's information is shown only in library mode; when no libraries were found, the
        // missing-library text replaces it.
        if (vco_->choice == 0) SetText(1229, vco_->info);
        if (vco_->libraries.empty()) SetText(1229, "Unable to find VCO Libraries");
        vco_->ShowValues();
        Field(1228)->setEnabled(vco_->kvEnabled);
        break;
    }
    default:
        break;
    }
    loading_ = false;
}
