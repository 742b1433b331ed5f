/*
 * Implements the logic of one axis page: OnInitDialog repairs the record with
 * ValidateAxisSettings, loads the seven values into values_ and sets the control states. The radio
 * handlers switch modes by changing the enabled and read-only flags in controls_. UpdateFromView
 * and OnSpin change one value and then let RecalculateDependents derive the others from the active
 * range mode and divisions mode. OnKillActive writes the record first and only then validates.
 * OnInitDialog must run before any other handler, because the mode flags and values start at zero
 * until it fills them.
 */
#include "drawing/axis_scale_page.h"

#include "framework/eng_numbers.h"
#include "platform/ui_services.h"

#include <cmath>

namespace {

// Every refusal and validation message of the page goes through here to the platform's message
// box.
void Show(const char* text) {
    qw::MessageBox(text);
}

} // namespace

AxisScalePage::AxisScalePage(AxisSettings& record) : record_(record) {}

// controls_ is a std::map, so a control id seen for the first time gets a default state (enabled,
// editable) before the flag is set.
void AxisScalePage::Enable(std::initializer_list<int> controls, bool on) {
    for (int c : controls) controls_[c].enabled = on;
}

void AxisScalePage::OnInitDialog() {
    ValidateAxisSettings(record_);
    // The spin unit is taken once, after the repair, so the start/stop spins keep this step even
    // when the scale per division is edited later.
    spinUnit = record_.scalePerDivision;
    centreSpan = record_.centreSpan ? 1 : 0;
    logarithmic = record_.logarithmic ? 1 : 0;
    divisionsByCount = record_.divisionsByCount ? 1 : 0;
    autoScale = record_.autoScale ? 1 : 0;
    engMultipliers = record_.engMultipliers ? 1 : 0;
    // The record keeps either start/stop or centre/span in the same two slots; for example, centre
    // 100 and span 40 give start 80 and stop 120.
    const double a = record_.startOrCentre, b = record_.stopOrSpan;
    if (centreSpan) {
        Set(kStart, a - b / 2);
        Set(kStop, a + b / 2);
        Set(kCentre, a);
        Set(kSpan, b);
    } else {
        Set(kStart, a);
        Set(kStop, b);
        Set(kCentre, (a + b) / 2);
        Set(kSpan, b - a);
    }
    Set(kScalePerDivision, record_.scalePerDivision);
    Set(kDivisions, record_.divisions);
    Set(kMinorTics, record_.minorTicsLog);
    // The scale type is applied before the range mode, and the logarithmic handler checks the
    // start and stop just filled; a refusal falls back to linear.
    if (logarithmic) {
        OnLogarithmicScale();
    } else {
        OnLinearScale();
    }
    if (centreSpan) {
        OnCentreSpan();
    } else {
        OnStartStop();
    }
}

void AxisScalePage::OnLinearScale() {
    logarithmic = 0;
    EnableLinearControls(true);
    if (divisionsByCount) {
        OnNumberOfDivisions();
    } else {
        OnScalePerDivision();
    }
}

bool AxisScalePage::OnLogarithmicScale() {
    // For example, start 0 with stop 100 is refused, as is any centre/span selection, because log
    // mode needs a positive start below the stop.
    if (centreSpan || !(Value(kStop) > Value(kStart) && Value(kStart) > 0.0)) {
        Show("Must select Start/Stop and have Stop > Start > 0 to enter Log mode");
        // Falling back also reapplies the divisions mode and re-enables the linear controls.
        OnLinearScale();
        return false;
    }
    logarithmic = 1;
    EnableLinearControls(false);
    return true;
}

void AxisScalePage::EnableLinearControls(bool on) {
    Enable({kRadioCentreSpan, kEditCentre, kEditSpan, kSpinCentre, kSpinSpan}, on);
    Enable({kRadioScalePerDivision, kRadioDivisions, kEditScalePerDivision, kEditDivisions,
            kSpinScalePerDivision, kSpinDivisions},
           on);
    // Minor tics only apply to a logarithmic scale, so they are enabled exactly when the linear
    // controls are not.
    Enable({kEditMinorTics, kSpinMinorTics}, !on);
}

void AxisScalePage::OnCentreSpan() {
    centreSpan = 1;
    // Centre and span are derived from the current start and stop; fabs keeps the span
    // non-negative even if stop lies below start.
    Set(kCentre, (Value(kStart) + Value(kStop)) / 2);
    Set(kSpan, std::fabs(Value(kStop) - Value(kStart)));
    EditCentreSpan(true);
}

void AxisScalePage::OnStartStop() {
    centreSpan = 0;
    // The reverse conversion: start and stop are rebuilt from centre ± half the span.
    Set(kStart, Value(kCentre) - Value(kSpan) / 2);
    Set(kStop, Value(kCentre) + Value(kSpan) / 2);
    EditCentreSpan(false);
}

void AxisScalePage::OnScalePerDivision() {
    divisionsByCount = 0;
    EditDivisionCount(false);
}

void AxisScalePage::OnNumberOfDivisions() {
    divisionsByCount = 1;
    EditDivisionCount(true);
}

void AxisScalePage::EditCentreSpan(bool on) {
    ReadOnly(kEditStart, on);
    ReadOnly(kEditStop, on);
    ReadOnly(kEditCentre, !on);
    ReadOnly(kEditSpan, !on);
    Enable({kSpinSpan, kSpinCentre}, on);
    Enable({kSpinStart, kSpinStop}, !on);
}

void AxisScalePage::EditDivisionCount(bool on) {
    ReadOnly(kEditScalePerDivision, on);
    ReadOnly(kEditDivisions, !on);
    Enable({kSpinScalePerDivision}, !on);
    Enable({kSpinDivisions}, on);
}

int AxisScalePage::UpdateFromView(int id, double v) {
    // The fields' parsing refuses what is not a number; nothing else may
    // reach the scale either.
    if (!std::isfinite(v)) return 0;
    const char* refusal = nullptr;
    switch (id) {
    case kStart:
        // Only in log mode must start and stop be positive; in linear mode any finite value is
        // accepted here.
        if (logarithmic && v <= 0.0) refusal = "Start must be > 0 in Log mode";
        break;
    case kStop:
        if (logarithmic && v <= 0.0) refusal = "Stop must be > 0 in Log mode";
        break;
    case kCentre:
        break;
    case kSpan:
        if (v <= 0.0) refusal = "Span must be > 0";
        break;
    case kScalePerDivision:
        if (v <= 0.0) refusal = "Scale / Division must be > 0";
        break;
    case kDivisions:
        // The count must lie in 1 to 50, the same range that OnSpin clamps to and that
        // OnKillActive checks.
        if (v < 1.0 || v > 50.0) refusal = "Number of divisions must be between 1 and 50";
        break;
    case kMinorTics:
        // Minor tics take only 0, 3 or 9 and feed no other field, so they return before
        // RecalculateDependents.
        if (v != 0.0 && v != 3.0 && v != 9.0) {
            Show("Minor tics per decade must be 0, 3 or 9");
            return 0;
        }
        Set(kMinorTics, v);
        return 1;
    // Unknown ids are refused without any message.
    default:
        return 0;
    }
    if (refusal) {
        Show(refusal);
        return 0;
    }
    Set(id, v);
    RecalculateDependents();
    return 1;
}

// Any edit here clears autoScale. The range r is the span in centre/span mode or stop − start
// otherwise. For example, with r = 100: by count with 4 divisions gives a scale of 25; by scale
// with 30 per division gives floor(3.33 + 0.5) = 3 divisions; a scale of 150 is clamped to 100,
// giving 1 division.
void AxisScalePage::RecalculateDependents() {
    autoScale = 0;
    double r;
    if (centreSpan) {
        if (Value(kSpan) <= 0.0) return;
        Set(kStart, Value(kCentre) - Value(kSpan) / 2);
        Set(kStop, Value(kCentre) + Value(kSpan) / 2);
        r = Value(kSpan);
    } else {
        r = Value(kStop) - Value(kStart);
        if (r <= 0.0) return;
        // In log mode with start/stop, centre, span and the divisions are left as they are.
        if (logarithmic) return;
        Set(kCentre, (Value(kStart) + Value(kStop)) / 2);
        Set(kSpan, r);
    }
    if (divisionsByCount) {
        // A count outside 1 to 50 is reset to 10 before the scale is divided from it.
        if (Value(kDivisions) < 1.0 || Value(kDivisions) > 50.0) Set(kDivisions, 10);
        Set(kScalePerDivision, r / Value(kDivisions));
    } else {
        double scale = Value(kScalePerDivision);
        if (scale <= 0.0) return;
        if (scale > r) {
            scale = r;
            Set(kScalePerDivision, scale);
        }
        Set(kDivisions, std::floor(r / scale + 0.5));
    }
}

// A log spin moves to the next power of ten; the 1.01 makes an exact power move a full decade. For
// example, 50 goes up to 100 and down to 10, while 100 goes up to 1000 and down to 10. The 1e-300
// keeps log10 away from zero.
double AxisScalePage::StepStartStop(double v, bool up) const {
    if (logarithmic) {
        const double l = std::log10(std::fabs(v) + 1e-300);
        return up ? std::pow(10.0, std::floor(l + 1.01)) : std::pow(10.0, std::ceil(l - 1.01));
    }
    const double u = spinUnit;
    // A linear spin moves to the next multiple of the unit: with unit 10, 25 goes up to 30 and
    // down to 20, and 30 goes up to 40 and down to 20. A unit that is not positive (or is NaN)
    // leaves v unchanged.
    if (!(u > 0.0)) return v;
    return up ? std::floor(v / u + 1.01) * u : std::ceil(v / u - 1.01) * u;
}

void AxisScalePage::OnSpin(int id, int positionChange) {
    const bool up = positionChange < 0;
    const double v = Value(id);
    switch (id) {
    case kStart:
    case kStop:
        // Start and stop spin only while the scale per division is positive.
        if (!(Value(kScalePerDivision) > 0.0)) return;
        Set(id, StepStartStop(v, up));
        break;
    case kCentre:
        if (!(Value(kScalePerDivision) > 0.0)) return;
        // The centre is not stepped in log mode.
        if (!logarithmic) Set(id, StepStartStop(v, up));
        break;
    case kSpan:
    case kScalePerDivision:
        // Span and scale per division are stepped by NextStep125.
        Set(id, NextStep125(v, up));
        break;
    case kDivisions: {
        const double n = v + (up ? 1 : -1);
        // The count steps by one and is clamped to 1 to 50.
        Set(id, n < 1 ? 1 : n > 50 ? 50 : n);
        break;
    }
    case kMinorTics:
        if (up) {
            // Minor tics cycle through 0, 3 and 9; for example, 3 goes up to 9 and down to 0.
            // Other values snap to the nearest allowed value in the spin's direction, with no
            // recalculation.
            Set(id, v < 0 ? 0 : v <= 2 ? 3 : 9);
        } else {
            Set(id, v > 9 ? 9 : v >= 4 ? 3 : 0);
        }
        return;
    default:
        return;
    }
    RecalculateDependents();
}

// Only the pair the current mode edits is stored in the two shared slots, matching how
// OnInitDialog reads them back.
void AxisScalePage::SaveToRecord() {
    if (centreSpan) {
        record_.centreSpan = 1;
        record_.startOrCentre = Value(kCentre);
        record_.stopOrSpan = Value(kSpan);
    } else {
        record_.centreSpan = 0;
        record_.startOrCentre = Value(kStart);
        record_.stopOrSpan = Value(kStop);
    }
    record_.divisionsByCount = divisionsByCount;
    record_.logarithmic = logarithmic;
    record_.scalePerDivision = Value(kScalePerDivision);
    // Counts are truncated, so 3.7 is stored as 3.
    record_.divisions = static_cast<int>(std::trunc(Value(kDivisions)));
    record_.minorTicsLog = static_cast<int>(std::trunc(Value(kMinorTics)));
    record_.autoScale = autoScale;
    record_.engMultipliers = engMultipliers;
}

// The record is written before the checks, so it already holds the page's values even when the
// page refuses to be left.
bool AxisScalePage::OnKillActive() {
    SaveToRecord();
    const double start = Value(kStart), stop = Value(kStop);
    if (logarithmic) {
        if (centreSpan || start <= 0.0 || start >= stop) {
            Show("Must have Stop > Start > 0 in Log mode");
            return false;
        }
        return true;
    }
    if (centreSpan) {
        // A hundredth of the span that adds nothing more than half of it to the centre is too
        // small to resolve in a double at that magnitude. For example, centre 1e20 with span 1000
        // gives equal sums and is refused.
        const double centre = Value(kCentre), a = Value(kSpan) / 100;
        if (centre + a / 2 >= centre + a) {
            Show("Span too low for this centre value");
            return false;
        }
    } else {
        if (start >= stop) {
            Show("Must have Stop > Start");
            return false;
        }
        const double b = (stop - start) / 100;
        // The same resolution test is applied to a hundredth of stop − start, measured at the
        // stop.
        if (stop + b / 2 >= stop + b) {
            Show("Stop and Start are too close");
            return false;
        }
    }
    // Only divisions and scale are checked here.
    if (Value(kDivisions) <= 0.0 || Value(kDivisions) > 50.0) {
        Show("Number of divisions must be in range 1 to 50");
        return false;
    }
    if (Value(kScalePerDivision) <= 0.0) {
        Show("Scale Per Division must be > 0");
        return false;
    }
    return true;
}
