#pragma once
// The Frequency Wizard's rules, toolkit-free: the user fixes the data rate
// (mode 0) or the crystal (mode 1), Calculate finds the nearest value of the
// other one that the chip's clocks allow, and the arrows step the
// phase-detector frequency. It works directly on the design's plan; the
// design context saves the plan before and restores it on Cancel.

#include <string>

class DividerRecord;
class FreqPlan;

class FrequencyWizard {
public:
    // `divider`: the divider record of a design that plans through one (the
    // plan then only shows what the record holds); `lowestReference` and
    // `highestReference` (Hz) are the chip's reference range.
    explicit FrequencyWizard(FreqPlan& plan, DividerRecord* divider = nullptr, double lowestReference = 0.0,
                             double highestReference = 0.0)
        : plan_(plan), divider_(divider), lowestReference_(lowestReference),
          highestReference_(highestReference) {}

    // Takes the plan's rate, crystal and PD frequency as the desired values
    // and solves once in data-rate mode.
    void Open();
    void SetMode(int mode); // labels and visibility only; no solve
    void Calculate();
    // The up-down control: a negative step moves to a larger PD frequency.
    void StepPd(int delta);
    // A typed desired data rate (id 0) or crystal (id 2); a changed value
    // disables OK until the next Calculate. Other ids are refused.
    bool UpdateFromView(int id, double value);

    int mode = 0;
    double desiredRate = 0.0;
    double desiredCrystal = 0.0;
    double actualRate = 0.0;
    double actualCrystal = 0.0;
    double pd = 0.0;
    // Texts of the dialog.
    std::string rateLabel;
    std::string crystalLabel;
    std::string stepText;
    bool actualRateShown = false;
    bool actualCrystalShown = true;
    std::string dividerText;
    std::string reportText;
    std::string messageText;
    bool messageIsError = false; // shown in red
    bool okEnabled = false;
    bool okIsDefault = false; // otherwise Cancel is the default button
    // The field that Calculate gives the focus to: 0 desired rate, 2 desired crystal.
    int focusField = 0;

private:
    void UpdateModeTexts();
    void ShowPlan();
    // Calculate on a divider record: the reference is the PD frequency, the
    // data rate moves on the record's grid.
    void SolveDividerRecord();
    bool RefuseDividerRecord(const char* why);
    FreqPlan& plan_;
    DividerRecord* divider_ = nullptr;
    double lowestReference_ = 0.0;
    double highestReference_ = 0.0;
    double lastRate_ = 0.0;
    double lastCrystal_ = 0.0;
};
