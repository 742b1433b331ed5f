#pragma once
// The logic of one page of a plot's axis sheet ("X Axis", "Y Axis",
// "Y2 Axis"), without its controls: the page edits one AxisSettings record
// that its creator filled from the axis. It repairs the record on opening,
// keeps start/stop, centre/span and the divisions consistent while the user
// types or spins, checks every typed value, validates the page when the user
// leaves it, and writes the record back. The dialog binds its controls to the
// fields and states here (by the control ids below) and shows the page's
// messages, which go through the platform's message boxes.

#include "drawing/plot_axis.h"

#include <array>
#include <map>

class AxisScalePage {
public:
    // The seven values, by the ids their parameters report with.
    enum Field {
        kStart = 1,
        kStop = 2,
        kCentre = 3,
        kSpan = 4,
        kScalePerDivision = 5,
        kDivisions = 6,
        kMinorTics = 7
    };

    // Controls of the page's dialog.
    enum Control {
        kEditStart = 1034,
        kEditStop = 1035,
        kEditCentre = 1036,
        kEditSpan = 1037,
        kEditScalePerDivision = 1040,
        kEditDivisions = 1041,
        kEditMinorTics = 1043,
        kSpinStart = 1051,
        kSpinStop = 1052,
        kSpinCentre = 1050,
        kSpinSpan = 1045,
        kSpinScalePerDivision = 1046,
        kSpinDivisions = 1047,
        kSpinMinorTics = 1044,
        kRadioStartStop = 1033,
        kRadioCentreSpan = 1048,
        kRadioLinear = 1049,
        kRadioLogarithmic = 1042,
        kRadioScalePerDivision = 1039,
        kRadioDivisions = 1038,
        kCheckAutoScale = 1053,
        kCheckEngMultipliers = 1054,
    };

    struct ControlState {
        bool enabled = true;
        bool readOnly = false;
    };

    // The record stays the caller's; it must outlive the page.
    explicit AxisScalePage(AxisSettings& record);

    // Repairs the record, fills the fields, remembers the scale per division
    // as the unit of the linear spins, and applies the scale type and range
    // mode.
    void OnInitDialog();

    // The radio buttons and check boxes.
    void OnLinearScale();
    // Refused (with a message, falling back to linear) unless start/stop is
    // selected and stop > start > 0.
    bool OnLogarithmicScale();
    void OnCentreSpan();
    void OnStartStop();
    void OnScalePerDivision();
    void OnNumberOfDivisions();
    void OnAutoScale(bool on) { autoScale = on ? 1 : 0; }
    // Also switches the engineering display of the five value fields.
    void OnEngMultipliers(bool on) { engMultipliers = on ? 1 : 0; }

    // A value typed into a field: 1 when accepted (the dependent fields follow
    // for ids 1 to 6), 0 when refused (the field keeps its old value and the
    // reason is shown).
    int UpdateFromView(int id, double value);
    // A spin button of a field; a negative position change is the up arrow.
    void OnSpin(int id, int positionChange);
    // Checks the page before the user leaves it; false (with the first
    // failure shown) keeps the page active.
    bool OnKillActive();
    // Writes the fields back to the record.
    void SaveToRecord();

    double Value(int id) const { return values_[static_cast<std::size_t>(id)]; }
    const ControlState& State(int control) { return controls_[control]; }

    // Radio and check states: range mode (1 centre/span), scale type
    // (1 logarithmic), divisions mode (1 by count).
    int centreSpan = 0;
    int logarithmic = 0;
    int divisionsByCount = 0;
    int autoScale = 0;
    int engMultipliers = 0;
    // The step of the linear spins: the record's scale per division on opening.
    double spinUnit = 1.0;

private:
    void Set(int id, double v) { values_[static_cast<std::size_t>(id)] = v; }
    void Enable(std::initializer_list<int> controls, bool on);
    void ReadOnly(int control, bool on) { controls_[control].readOnly = on; }
    // Centre/span and the division controls enabled and the minor tics not
    // (a linear scale), or the other way round (a logarithmic one).
    void EnableLinearControls(bool on);
    // Centre and span editable with their spins, start and stop read-only
    // without theirs, or the other way round.
    void EditCentreSpan(bool on);
    // The number of divisions editable with its spin and the scale per
    // division read-only without its, or the other way round.
    void EditDivisionCount(bool on);
    void RecalculateDependents();
    double StepStartStop(double v, bool up) const;

    AxisSettings& record_;
    std::array<double, 8> values_{};
    std::map<int, ControlState> controls_;
};
