/*
 * Shows the Frequency Wizard on screen. The user picks data-rate or crystal mode, types a desired
 * value, presses Calculate and steps the PD frequency, while FrequencyWizard holds all the
 * results. Desired wraps the two typed values as ELDouble parameters and passes each commit to the
 * wizard's UpdateFromView. The controls are kept in a map by numeric id, and Show copies the
 * wizard's fields into them after each action. The constructor calls wizard_.Open before the first
 * Show, and each button handler commits pending typed text before it acts.
 */
#include "design/ui/frequency_wizard_dialog.h"

#include "design/design_context.h"
#include "design/ui/design_window_ui.h"
#include "design/wizard_pages.h"
#include "framework/ui/numeric_edit.h"
#include "platform/ui_services.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name "control<id>" and records the widget under its id, so Control can find it
// later; if an id is used twice, the later widget replaces the earlier one.
template <class T>
T* Named(T* widget, int id, std::map<int, QWidget*>& controls) {
    widget->setObjectName(QString("control%1").arg(id));
    controls[id] = widget;
    return widget;
}

} // namespace

// Ids 0 and 2 are the ids that UpdateFromView receives when a field commits.
FrequencyWizardDialog::Desired::Desired(FrequencyWizard& rules) : rules_(rules) {
    const struct {
        ELDouble* p;
        int id;
        const char* label;
        const char* units;
    } values[] = {{&rate, 0, "Data Rate", "bps"}, {&crystal, 2, "Crystal Frequency", "Hz"}};
    for (const auto& v : values) {
        v.p->Setup("", v.units, this, v.id, ELDouble::SmartExponents | ELDouble::EngMultipliers, 0.0);
        v.p->SetLabel(v.label);
        // 3 to 6 significant digits, as many as the value has.
        v.p->format = ELDouble::FormatAutoDigits | 0x63u;
        // MinExclusive with a minimum of 0 refuses zero and negative values, so only positive
        // rates and frequencies commit.
        v.p->flags |= ELDouble::MinExclusive;
        v.p->minimum = 0.0;
    }
}

int FrequencyWizardDialog::Desired::UpdateFromView(int id) {
    // Id 0 passes the rate and any other id passes the crystal; the result is 1 when the rules
    // accept the value and 0 otherwise.
    return rules_.UpdateFromView(id, id == 0 ? rate.value : crystal.value) ? 1 : 0;
}

FrequencyWizardDialog::FrequencyWizardDialog(FreqPlan& plan, QWidget* parent, DividerRecord* divider,
                                             double lowestReference, double highestReference)
    : QDialog(parent), wizard_(plan, divider, lowestReference, highestReference), desired_(wizard_) {
    setWindowTitle("Quenwick Frequency Wizard");
    setObjectName("FrequencyWizardDialog");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel("1. Decide whether you want to specify the Data Rate or Crystal Frequency", this));
    auto* modes = new QHBoxLayout;
    auto* rateMode = Named(new QRadioButton("Data Rate", this), 1145, controls_);
    auto* crystalMode = Named(new QRadioButton("Crystal Frequency", this), 1146, controls_);
    // Only the button is checked here; wizard_ is told the mode only when a mode button is
    // clicked.
    rateMode->setChecked(true);
    modes->addWidget(rateMode);
    modes->addWidget(crystalMode);
    modes->addStretch(1);
    layout->addLayout(modes);
    auto* grid = new QGridLayout;
    const struct {
        int field, label;
        const char* text;
    } rows[] = {{1147, 1148, ""},
                {1139, 1149, "Actual Data Rate: "},
                {1140, 1150, ""},
                {1141, 1151, "Actual Crystal Frequency: "}};
    int r = 0;
    for (const auto& row : rows) {
        grid->addWidget(Named(new QLabel(row.text, this), row.label, controls_), r, 0);
        QLineEdit* edit = nullptr;
        // Fields 1147 and 1140 are the editable desired rate and desired crystal, bound to
        // Desired's parameters. Fields 1139 and 1141 only show the actual values the rules
        // compute.
        if (row.field == 1147 || row.field == 1140) {
            auto* typed = new ELDblEdit(this);
            (row.field == 1147 ? desired_.rate : desired_.crystal).AttachView(typed);
            edit = typed;
        } else {
            edit = new QLineEdit(this);
            edit->setReadOnly(true);
        }
        grid->addWidget(Named(edit, row.field, controls_), r++, 1);
    }
    // The label's text comes from wizard_.stepText each time Show runs.
    auto* step2 = Named(new QLabel(this), 1154, controls_);
    grid->addWidget(step2, r++, 0, 1, 3);
    auto* calculate = Named(new QPushButton("Calculate", this), 1144, controls_);
    grid->addWidget(calculate, r++, 1);
    grid->addWidget(
        new QLabel(
            "3. If you want other options with different PD frequencies,  press the up/down arrows below",
            this),
        r++, 0, 1, 3);
    grid->addWidget(new QLabel("PD Frequency: ", this), r, 0);
    auto* pd = Named(new QLineEdit(this), 1142, controls_);
    pd->setReadOnly(true);
    grid->addWidget(pd, r, 1);
    auto* arrows = new QVBoxLayout;
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    up->setObjectName("pdUp");
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setObjectName("pdDown");
    arrows->addWidget(up);
    arrows->addWidget(down);
    grid->addLayout(arrows, r++, 2);
    grid->addWidget(Named(new QLabel(this), 1152, controls_), r++, 0, 1, 3);
    layout->addLayout(grid);
    auto* report = Named(new QLabel(this), 1153, controls_);
    report->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(report);
    auto* messages = Named(new QPlainTextEdit(this), 1155, controls_);
    messages->setReadOnly(true);
    messages->setMaximumHeight(70);
    layout->addWidget(messages);
    auto* buttons = new QHBoxLayout;
    ok_ = Named(new QPushButton("OK", this), 1, controls_);
    auto* cancel = Named(new QPushButton("Cancel", this), 2, controls_);
    auto* help = new QPushButton("Help", this);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, [this] {
        // A field still holding refused text keeps the dialog open; the
        // field says why.
        if (!CommitField(1147) || !CommitField(1140)) return;
        // Even after both fields commit, OK closes the dialog only while the rules allow it.
        if (wizard_.okEnabled) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { qw::ShowHelp(0x20000 + 166); });
    connect(rateMode, &QRadioButton::clicked, this, [this] {
        wizard_.SetMode(0);
        Show();
    });
    connect(crystalMode, &QRadioButton::clicked, this, [this] {
        wizard_.SetMode(1);
        Show();
    });
    connect(calculate, &QPushButton::clicked, this, [this] {
        // After calculating, focus goes to the field the rules name: focusField 0 is the rate
        // field, any other value the crystal field.
        if (!CommitField(1147) || !CommitField(1140)) return;
        wizard_.Calculate();
        Show();
        Control(wizard_.focusField == 0 ? 1147 : 1140)->setFocus();
    });
    // A field commits what was typed when it is left; a changed value
    // disables OK until Calculate.
    for (int id : {1147, 1140})
        connect(static_cast<QLineEdit*>(Control(id)), &QLineEdit::editingFinished, this,
                [this] { ok_->setEnabled(wizard_.okEnabled); });
    connect(up, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });

    // Open runs before the first Show, so the first display reflects the plan.
    wizard_.Open();
    Show();
}

QWidget* FrequencyWizardDialog::Control(int id) const {
    auto it = controls_.find(id);
    // An unknown id returns nullptr.
    return it == controls_.end() ? nullptr : it->second;
}

void FrequencyWizardDialog::Step(int delta) {
    // The up arrow asks for a larger PD frequency.
    wizard_.StepPd(-delta);
    Show();
}

bool FrequencyWizardDialog::CommitField(int id) {
    auto* edit = static_cast<ELDblEdit*>(Control(id));
    // Nothing typed: the field shows the value already taken.
    if (edit->GetText() == edit->source->GetText()) return true;
    return edit->Commit();
}

void FrequencyWizardDialog::Show() {
    // Formats a value with its unit through WizardEng and writes it into a read-only field.
    auto setLine = [this](int id, double value, const char* unit) {
        static_cast<QLineEdit*>(Control(id))->setText(QString::fromStdString(WizardEng(value, unit)));
    };
    static_cast<QLabel*>(Control(1148))->setText(QString::fromStdString(wizard_.rateLabel));
    static_cast<QLabel*>(Control(1150))->setText(QString::fromStdString(wizard_.crystalLabel));
    static_cast<QLabel*>(Control(1154))->setText(QString::fromStdString(wizard_.stepText));
    // The label and the field of each actual value are shown or hidden together.
    for (int id : {1149, 1139}) Control(id)->setVisible(wizard_.actualRateShown);
    for (int id : {1151, 1141}) Control(id)->setVisible(wizard_.actualCrystalShown);
    // The desired values go through their ELDouble, so the editable fields show them formatted the
    // same way as typed values.
    desired_.rate.SetValue(wizard_.desiredRate, 1);
    setLine(1139, wizard_.actualRate, "bps");
    desired_.crystal.SetValue(wizard_.desiredCrystal, 1);
    setLine(1141, wizard_.actualCrystal, "Hz");
    setLine(1142, wizard_.pd, "Hz");
    static_cast<QLabel*>(Control(1152))->setText(QString::fromStdString(wizard_.dividerText));
    static_cast<QLabel*>(Control(1153))->setText(QString::fromStdString(wizard_.reportText));
    auto* messages = static_cast<QPlainTextEdit*>(Control(1155));
    messages->setPlainText(QString::fromStdString(wizard_.messageText));
    // The message text is red for errors and uses the default palette's text colour otherwise.
    QPalette palette = messages->palette();
    palette.setColor(QPalette::Text,
                     wizard_.messageIsError ? QColor(255, 0, 0) : QPalette().color(QPalette::Text));
    messages->setPalette(palette);
    ok_->setEnabled(wizard_.okEnabled);
    // Exactly one of OK and Cancel is the default button, so Enter presses whichever one the rules
    // choose.
    ok_->setDefault(wizard_.okIsDefault);
    static_cast<QPushButton*>(Control(2))->setDefault(!wizard_.okIsDefault);
}

void InstallFrequencyWizard(DesignWindowUi& ui) {
    ui.frequencyWizard = [](QorDesignContext& context, QWidget* parent) {
        const DesignSpecification& spec = context.Spec();
        // A design planned through its divider record is solved against it.
        DividerRecord* divider =
            spec.HasDesignFlag(DesignSpecification::DividerRecordPath) ? &context.MutableDivider() : nullptr;
        const SynthChipContext* chip = spec.chipRecord.get();
        // A design with no chip record gets a reference range of 0 to 0.
        FrequencyWizardDialog dialog(context.MutablePlan(), parent, divider, chip ? chip->refMin.value : 0.0,
                                     chip ? chip->refMax.value : 0.0);
        return dialog.exec() == QDialog::Accepted;
    };
}
