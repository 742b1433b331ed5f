/*
 * Drives the frequency wizard dialog over the design's plan, which it edits in place. Open seeds
 * the desired values from the plan and solves once. Calculate solves through the divider record
 * when one was given, or else through the plan's data-rate or crystal solver. ShowPlan copies the
 * solved plan back into the public fields the view reads. okEnabled is written in three places: a
 * typed change turns it off, and both ShowPlan and a mode change set it from the plan's validity
 * again.
 */
#include "design/frequency_wizard.h"

#include "framework/eng_numbers.h"
#include "pll/freq_plan.h"

#include <algorithm>

void FrequencyWizard::Open() {
    desiredRate = plan_.planDataRate;
    desiredCrystal = plan_.crystal;
    pd = plan_.pdFrequency;
    actualRate = 0.0;
    actualCrystal = 0.0;
    // Seeds the last typed values, so UpdateFromView only disables OK when the user types
    // something other than what the plan held.
    lastRate_ = desiredRate;
    lastCrystal_ = desiredCrystal;
    UpdateModeTexts();
    Calculate();
}

void FrequencyWizard::SetMode(int m) {
    // Any value other than 1 falls back to data-rate mode 0.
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
    // OK follows only the plan's validity, not whether the plan was solved in the mode now shown,
    // since SetMode does not solve.
    okEnabled = plan_.planValid == 1;
    okIsDefault = okEnabled;
}

namespace {

std::string Eng(double x, const char* unit) {
    std::string out;
    FormatEngineering(out, unit, EngPrefix | EngAutoDigits, x, (9 << 4) | 1);
    return out;
}

} // namespace

bool FrequencyWizard::RefuseDividerRecord(const char* why) {
    plan_.errorText = why;
    plan_.planValid = 0;
    return false;
}

void FrequencyWizard::SolveDividerRecord() {
    DividerRecord& record = *divider_;
    plan_.notesText.clear();
    // The plan numbers modes from 1, so wizard mode 0 is plan mode 1 and mode 1 is plan mode 2.
    // The plan is marked valid first, so only a refusal below clears it.
    plan_.planMode = mode == 0 ? 1 : 2;
    plan_.planValid = 1;
    // Data-rate mode takes the reference the chip allows nearest the desired
    // crystal; crystal mode takes the crystal as it is, or refuses it.
    double x = desiredCrystal;
    if (mode == 0) {
        // The upper bound is raised to the lower one when the range is reversed or unset, which
        // std::clamp requires. With a 10 MHz to 40 MHz range, a desired 48 MHz gives 40 MHz here,
        // while crystal mode refuses it.
        x = std::clamp(x, lowestReference_, std::max(lowestReference_, highestReference_));
    } else if (x < lowestReference_ || x > highestReference_) {
        RefuseDividerRecord("Reference Frequency out of range for chip");
        return;
    }
    // Catches the constructor's default range of 0 to 0, which clamps to 0. Also catches a NaN
    // crystal, which passes both the clamp and the range comparisons unchanged.
    if (!(x > 0.0)) {
        RefuseDividerRecord("Reference Frequency out of range for chip");
        return;
    }
    if (mode == 0 && (desiredRate < record.minRate || desiredRate > record.maxRate)) {
        RefuseDividerRecord("Data Rate out of range for chip");
        return;
    }
    // In crystal mode the rate is bounded only by this quantisation. A result that is not
    // positive, NaN included, refuses the plan.
    const double rate = record.QuantiseDataRate(0, desiredRate);
    if (!(rate > 0.0)) {
        RefuseDividerRecord("Data Rate out of range for chip");
        return;
    }
    // The record, not a divider, sets the PD frequency, so the plan gets R = 1 and no doubler.
    record.reference = record.pdFrequency = x;
    plan_.crystal = x;
    plan_.pdFrequency = x;
    plan_.planDataRate = rate;
    plan_.rDivider = 1;
    plan_.refDoubler = 0;
    plan_.reportText = "Data Rate in multiples of " + Eng(record.rateStep, "bps") + " from " +
                       Eng(record.minRate, "bps") + " to " + Eng(record.maxRate, "bps") + "\n" +
                       "Deviation in multiples of " + Eng(record.deviationStep, "Hz") + " to a maximum of " +
                       Eng(record.maxDeviation, "Hz") + "\n";
}

void FrequencyWizard::Calculate() {
    if (divider_)
        SolveDividerRecord();
    else if (mode == 0)
        plan_.SolveDataRateMode(desiredRate, desiredCrystal);
    else
        plan_.SolveCrystalMode(desiredRate, desiredCrystal);
    // OK follows the plan: a failed solve leaves it disabled, so that the
    // design never takes a plan that the solve could not fill.
    ShowPlan();
    // Focus goes to the field the user fixed: the desired rate in mode 0, the desired crystal in
    // mode 1.
    focusField = mode == 0 ? 0 : 2;
}

void FrequencyWizard::StepPd(int delta) {
    // With a divider record nothing is stepped and only the note changes. ShowPlan shows that note
    // while the plan is valid, and the plan's error otherwise.
    if (divider_) {
        // The reference is the PD frequency: there is no other.
        plan_.notesText = delta < 0 ? "No larger compatible PD Frequency available\n"
                                    : "No smaller compatible PD Frequency available\n";
        ShowPlan();
        return;
    }
    // A negative delta asks the plan for the next larger PD frequency (direction 1), and any other
    // delta for the next smaller one (2), starting from the one shown.
    plan_.StepPDFrequency(delta < 0 ? 1 : 2, pd);
    ShowPlan();
}

void FrequencyWizard::ShowPlan() {
    // Only the solved side is copied back; the side the user fixed stays as typed.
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
        // Each line break of the notes becomes CR LF for the dialog, so notes "a\nb\n" show as
        // "a\r\nb\r\n".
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
    // Only the desired rate (0) and the desired crystal (2) are editable here.
    double& last = id == 0 ? lastRate_ : lastCrystal_;
    (id == 0 ? desiredRate : desiredCrystal) = value;
    // The value is compared with the last typed one, not the solved one, so retyping the old
    // number keeps OK off. For example, 9600 changed to 19200 and back to 9600 leaves OK disabled
    // until a solve.
    if (value != last) okEnabled = false;
    last = value;
    return true;
}
