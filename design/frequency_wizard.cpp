#include "design/frequency_wizard.h"

#include "pll/freq_plan.h"

void FrequencyWizard::Open() {
    desiredRate = plan_.planDataRate;
    desiredCrystal = plan_.crystal;
    pd = plan_.pdFrequency;
    actualRate = 0.0;
    actualCrystal = 0.0;
    lastRate_ = desiredRate;
    lastCrystal_ = desiredCrystal;
    UpdateModeTexts();
    Calculate();
}

void FrequencyWizard::SetMode(int m) {
    mode = m == 1 ? 1 : 0;
    UpdateModeTexts();
}

void FrequencyWizard::UpdateModeTexts() {
    if (mode == 0) {
        rateLabel = "Data Rate: ";
        crystalLabel = "Desired Crystal Freq: ";
        actualCrystalShown = true;
        actualRateShown = false;
        stepText = "2. Press 'Calculate' to determine the nearest Crystal Frequency to that desired";
    } else {
        rateLabel = "Desired Data Rate: ";
        crystalLabel = "Crystal Freq: ";
        actualCrystalShown = false;
        actualRateShown = true;
        stepText = "2. Press 'Calculate' to determine the nearest Data Rate to that desired";
    }
    okEnabled = plan_.planValid == 1;
    okIsDefault = okEnabled;
}

void FrequencyWizard::Calculate() {
    if (mode == 0)
        plan_.SolveDataRateMode(desiredRate, desiredCrystal);
    else
        plan_.SolveCrystalMode(desiredRate, desiredCrystal);
    // OK follows the plan: a failed solve leaves it disabled, so that the
    // design never takes a plan that the solve could not fill.
    ShowPlan();
    focusField = mode == 0 ? 0 : 2;
}

void FrequencyWizard::StepPd(int delta) {
    plan_.StepPDFrequency(delta < 0 ? 1 : 2, pd);
    ShowPlan();
}

void FrequencyWizard::ShowPlan() {
    if (mode == 0)
        actualCrystal = plan_.crystal;
    else
        actualRate = plan_.planDataRate;
    pd = plan_.pdFrequency;
    dividerText = "Reference Divider R = " + std::to_string(plan_.rDivider);
    reportText = plan_.reportText;
    const bool valid = plan_.planValid == 1;
    if (valid) {
        messageText.clear();
        for (char c : plan_.notesText) {
            if (c == '\n') messageText += '\r';
            messageText += c;
        }
    } else {
        messageText = plan_.errorText;
    }
    messageIsError = !valid;
    okEnabled = valid;
    okIsDefault = valid;
}

bool FrequencyWizard::UpdateFromView(int id, double value) {
    if (id != 0 && id != 2) return false;
    double& last = id == 0 ? lastRate_ : lastCrystal_;
    (id == 0 ? desiredRate : desiredCrystal) = value;
    if (value != last) okEnabled = false;
    last = value;
    return true;
}
