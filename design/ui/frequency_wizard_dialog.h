#pragma once
// The Frequency Wizard on screen: the user fixes the data rate or the crystal,
// presses Calculate, and steps the PD frequency with the arrows. The rules are
// in design/frequency_wizard.h; the dialog works directly on the plan.

#include "design/frequency_wizard.h"
#include "elements/el_double.h"
#include "framework/data_flow.h"

#include <QDialog>

#include <map>

class DesignWindowUi;
class DividerRecord;
class FreqPlan;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class ELDblEdit;

class FrequencyWizardDialog : public QDialog {
    Q_OBJECT
public:
    // `divider` and the reference range: see FrequencyWizard.
    FrequencyWizardDialog(FreqPlan& plan, QWidget* parent = nullptr, DividerRecord* divider = nullptr,
                          double lowestReference = 0.0, double highestReference = 0.0);

    FrequencyWizard& Rules() { return wizard_; }
    // Controls by id ("control<id>"): 1147, 1139, 1140, 1141, 1142 the fields,
    // 1145/1146 the mode buttons, 1144 Calculate, 1143 the arrows, 1152-1155
    // the texts; 1 OK.
    QWidget* Control(int id) const;
    QPushButton* OkButton() const { return ok_; }
    // Steps the PD frequency as the up-down control does (+1 up, -1 down).
    void Step(int delta);

private:
    // The desired data rate (id 0) and crystal (id 2) are numeric values
    // typed as anywhere else (prefixes, units, exponents), and told to the
    // rules when a field commits them.
    class Desired : public YAUpdateSource {
    public:
        explicit Desired(FrequencyWizard& rules);
        int UpdateFromView(int id) override;
        ELDouble rate;
        ELDouble crystal;

    private:
        FrequencyWizard& rules_;
    };

    void Show();
    // Commits what is being typed in the field `id` (1147 or 1140); false
    // when it was refused, and the field then says why.
    bool CommitField(int id);
    FrequencyWizard wizard_;
    Desired desired_;
    std::map<int, QWidget*> controls_;
    QPushButton* ok_ = nullptr;
};

// Puts the Frequency Wizard dialog into the design window's hook.
void InstallFrequencyWizard(DesignWindowUi& ui);
