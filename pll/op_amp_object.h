#pragma once
// The op-amp of the active loop filter: its noise, offsets and output rails,
// taken from the built-in ideal op-amp, a custom record or a model of the
// op-amp library, and its output state during a transient simulation (linear
// or held at a rail), which decides when a time step must be shortened
// because the output crosses a rail.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"
#include "elements/op_amp_context.h"
#include "elements/op_amp_library.h"
#include "pll/loop_filter_synthesis.h"

#include <memory>
#include <string>
#include <vector>

class DesignContext;
namespace qw {
class Archive;
}

class ELO_OpAmp : public ELObject {
public:
    enum ParamId {
        kOpAmp = 101,
        kVoltageNoise = 102,
        kCurrentNoise = 103,
        kOffsetVoltage = 104,
        kOffsetCurrent = 105,
        kBiasCurrent = 106,
        kVMax = 107,
        kVMin = 108,
        kVnCorner = 109,
        kInCorner = 110,
    };
    // Output state during a transient simulation.
    enum OutputState { kAtUpperRail = 0, kLinear = 1, kAtLowerRail = 2 };

    // What a rail check asks of the step in progress: the step length and the
    // retries so far in; whether the step is rejected and the proposed
    // shorter step out.
    struct StepControl {
        double dt = 0.0; // s
        int retries = 0;
        int reject = 0;
        double retryStep = 0.0; // s
    };
    // The transient state kept outside the simulation's state vector, saved
    // before a trial step and restored when the step is rejected.
    struct TransientState {
        int outputState = kLinear;
        double lastOutput = 0.0;
        double railVoltage = 0.0;
    };

    ELO_OpAmp(YAWorkbookDocObject* document, DesignContext& context);
    ~ELO_OpAmp() override;

    void UpdateParameterStates() override;
    void OnTemplateBound() override { UpdateParameterStates(); }
    int UpdateFromView(int parameterId) override;
    void Recompute(YARecalcManager* manager, int forced) override;
    // WORD 1, notes, the choice, then Voltage Noise, Current Noise, Offset
    // Voltage, Offset Current, Bias Current, V Max, V Min, VNcorner, INcorner.
    void Serialize(qw::Archive& ar);

    // Options and rails from the design specification.
    void RefreshFromDesign();
    // Loads the values of the chosen op-amp; false (nothing changed) when a
    // library model cannot be loaded.
    bool ApplyModelChoice();
    void SetFromRecord(const OpAmpContext& record);
    // The record behind "custom", created on first use.
    OpAmpContext& CustomRecord();
    lf::OpAmpNoise Noise() const;
    // |bias current| + |offset current|, A.
    double OffsetCurrent() const;
    void UpdateThresholds();

    // --- Transient simulation.
    // Starts with output v: 1 when v lies within [V Min, V Max], else 0 with
    // the op-amp held at the rail it exceeds.
    int StartTransient(double v);
    // For a linear op-amp at the end of a step: 1 accepts (perhaps entering a
    // rail within the tolerance), 0 rejects with a shorter step in `step`.
    int CheckLinear(double vout, StepControl* step);
    // For a saturated op-amp: 1 accepts (staying at the rail or leaving it),
    // 0 rejects with a shorter step in `step`.
    int CheckLeaveSaturation(double vout, StepControl* step);
    TransientState SaveTransientState() const { return {outputState, lastOutput, railVoltage}; }
    void RestoreTransientState(const TransientState& s);

    // A library name from a design file as a bare file name inside the op-amp
    // folder: directories are stripped; empty when nothing usable is left.
    static std::string LibraryTitle(const std::string& stored);

    DesignContext& context;
    ELModel opAmpChoice;
    ELDouble voltageNoise;
    ELDouble currentNoise;
    ELDouble vnCorner;
    ELDouble inCorner;
    ELDouble offsetVoltage;
    ELDouble offsetCurrent;
    ELDouble biasCurrent;
    ELDouble vMax;
    ELDouble vMin;
    std::string notes;
    std::unique_ptr<OpAmpContext> customRecord;
    std::unique_ptr<OpAmpLibManager> library;

    int outputState = kLinear;
    double railTolerance = 0.001; // V
    double lastOutput = 0.0;      // V, output at the start of the step
    double railVoltage = 0.0;     // V, held while saturated
    double vMaxHigh = 0.0, vMaxLow = 0.0, vMinHigh = 0.0, vMinLow = 0.0;

private:
    // The op-amp the design record named at the last refresh.
    struct AppliedRecord {
        int choice = -1;
        std::string model;
        std::string library;
        bool operator==(const AppliedRecord&) const = default;
    };
    // The values in the order the list shows them.
    std::vector<ELDouble*> Values();

    AppliedRecord applied_;
    // Read from a design file: the next refresh keeps what the user set.
    bool storedValuesPending_ = false;

    // Rejects the step towards `target`; `halveFromOne` selects the shrink
    // rule of CheckLinear (odd retries 1 and 21 up halve) over that of
    // CheckLeaveSaturation (retries 20 up halve, 1 keeps the step).
    int Reject(double target, double vout, StepControl* step, bool linearRule);
};
