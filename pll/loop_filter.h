#pragma once
// The loop filter of the PLL: the charge-pump current to VCO tuning-voltage
// network that sets the loop's bandwidth, phase margin, lock time and spurs.
//
// ELO_LoopFilter is the abstract model object behind every filter type. It
// holds the loop-design parameters all types share (design mode, loop
// bandwidth, phase margin, zero, pole and last pole), turns a bandwidth and
// margin into zero and pole locations (or a zero and pole into a margin), and
// finds the 0 dB crossing of the open-loop gain once the components are known.
// The concrete filters (passive third order, active with an op-amp stage, the
// chip's integrated filter) supply the circuit: impedance, noise, component
// synthesis and the transient step.
//
// Exactly one filter exists per design; the loop-filter manager owns it, and
// every other object reaches it only through this protocol (see
// CurrentLoopFilter below). Units: Hz, ohm, F, V, A, degrees; impedances are
// transimpedances in V/A; noise densities are V^2/Hz at the VCO tuning input.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"
#include "framework/containers.h"

#include <complex>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DesignContext;
class ELO_LoopFilterManager;
class IntegrationContext;
class QorSchematic;
class YARange;
class YARecalcManager;
class YASubSchematic;
namespace lf {
struct Crossing;
}
namespace qw {
class Archive;
}

// The loop design of a filter as other objects read it (the report, the
// frequency-domain analysis).
struct LoopDesignValues {
    double loopBandwidth = 0.0; // Hz
    int mode = 1;               // 1 bandwidth and margin, 2 zero and pole, 3 components
    double phaseMargin = 0.0;   // degrees
    double zero = 0.0;          // Hz
    double pole = 0.0;          // Hz
    double lastPole = 0.0;      // Hz; 0 when the filter has no last pole
    int hasLastPole = 0;
};

class ELO_LoopFilter : public ELObject {
public:
    // Parameter ids of the shared loop-design parameters; the concrete filters
    // number their components from 10.
    enum ParamId {
        kSpecify = 1,
        kLoopBandwidth = 2,
        kPhaseMargin = 3,
        kZeroLoc = 4,
        kPoleLoc = 5,
        kLastPole = 6
    };
    // Design modes (ids of the Specify choice).
    enum Mode { kModeBandwidth = 1, kModeZeroPole = 2, kModeComponents = 3 };
    // Bits of the change word that Recompute reads.
    enum ChangeBit : std::uint32_t {
        kDesignChanged = 1,     // a loop-design parameter or the design context
        kSpecifyChanged = 2,    // the design mode
        kComponentsChanged = 4, // a component value, or Build
        kLoopGainChanged = 8,   // the design context's loop-gain node (VCO, PLL)
    };
    // The tree event of Build: snap the components to the preferred series.
    static constexpr int kBuildEvent = 105;
    // The Build command of the design.
    static constexpr int kBuildCommand = 33060;
    // Thermal noise of a resistor: 4kT with k = 1.38e-23 J/K and T = 290 K,
    // in V^2/Hz per ohm.
    static constexpr double kFourKT = 1.6008e-20;

    // `keyword` names the concrete filter and its object template
    // ("LF_CPP_3C", "LF_AMP_P2C", "LF_INTEGRATED").
    ELO_LoopFilter(std::string keyword, YAWorkbookDocObject* document, DesignContext& context);
    ~ELO_LoopFilter() override;

    // ---- The loop-filter protocol.

    // Sets the editable and program-settable states of the component
    // parameters for the current design mode.
    virtual void UpdateComponentStates() {}
    // The component parameters of the circuit.
    virtual std::vector<ELDouble*> Components() { return {}; }
    // Links the filter into the data flow: as user of the design context
    // (flag 1) and of its loop-gain node (flag 8).
    virtual void ConnectSources();
    // Binds (attach non-zero) or unbinds the component values to the value
    // labels of the schematic's loop-filter cell.
    virtual void AttachSchematicLabels(YASubSchematic* loopFilterCell, int attach) {
        (void)loopFilterCell;
        (void)attach;
    }
    // "CPP_3C", "AMP_P2C" or "Integrated".
    virtual std::string GetTypeName() const = 0;
    // 20101, 20102 or 20103.
    virtual int GetHelpId() const = 0;
    // Transimpedance Z(f) from charge-pump current to VCO tuning voltage, V/A;
    // f in Hz, f > 0.
    virtual std::complex<double> GetImpedance(double f) const = 0;
    // Z(f) at every point of the range, stored at the point's index; the
    // vector is dimensioned to the range's count.
    virtual void FillImpedance(const YARange& range, Vector<std::complex<double>>& out) const;
    // Noise voltage density at the tuning input, V^2/Hz; f in Hz.
    virtual double GetNoiseDensity(double f) const {
        (void)f;
        return 0.0;
    }
    // Integer factor on the forward gain in the synthesis phase formula.
    virtual int GetGainFactor() const { return 1; }
    // Offset current of an op-amp stage that adds to the charge-pump leakage
    // in the reference-spur estimate, A (>= 0).
    virtual double GetOpAmpOffset() const { return 0.0; }
    // The charge-pump leakage (A, either sign) with the filter's op-amp
    // offset added in the direction of the leakage (a sinking leakage grows
    // more negative); filters without an op-amp return it unchanged.
    virtual double AddOpAmpOffset(double leakage) const { return leakage; }

    // ---- Transient simulation (the time-domain analysis drives these).
    // True when the filter can take part in a transient simulation; the
    // simulation refuses to run with a filter that answers false.
    virtual bool SupportsTransient() const { return false; }
    // Takes consecutive indices of the state vector from `nextIndex` and
    // advances it.
    virtual void AllocateStates(int& nextIndex) { (void)nextIndex; }
    // Sets the filter's states for a start tuning voltage; returns the
    // charge-pump node voltage.
    virtual double InitStates(IntegrationContext& context, Vector<double>& states, double tuningVoltage);
    // Copies the output state into the context's tuning voltage.
    virtual void GetStateRecord(IntegrationContext& context, const Vector<double>& states);
    // One time step of the network; 0 when the step is rejected (the context
    // then holds the proposed retry step).
    virtual int Step(IntegrationContext& context, Vector<double>& newStates, const Vector<double>& oldStates);
    // The tuning voltage held in the state vector.
    virtual double GetOutputVoltage(const Vector<double>& states) const;
    // State kept outside the state vector (an op-amp's saturation) is saved
    // before a trial step and restored when the step is rejected, so a
    // rejected step leaves no trace.
    virtual void SaveTransientState() {}
    virtual void RestoreTransientState() {}

    // ---- Design file, design values, synthesis.
    // The filter's design-file record: the shared record first, then the
    // concrete filter's own.
    virtual void SerializeFilter(qw::Archive& ar);
    virtual void GetDesignValues(LoopDesignValues& out) const;
    // Mode 1: zero and pole from bandwidth and margin; mode 2: margin from
    // zero and pole; mode 3: nothing. Throws XRecalc.
    virtual void SynthesiseZeroPole();
    // Component values from the loop design (modes 1, 2), or the loop design
    // from the components (mode 3). Throws XRecalc.
    virtual void ComputeComponents(YARecalcManager* manager) = 0;

    // ---- A change of the filter type.
    // What the user set of the loop design: the design mode and the values
    // every filter type shares, with the type they were set on.
    struct UserDesign {
        std::string fromType;
        int mode = kModeBandwidth;
        ELModel::UserState specify;
        ELDouble::UserState loopBandwidth, phaseMargin, zeroLoc, poleLoc, lastPole;
    };
    UserDesign SaveUserDesign() const;
    // Takes over, still as the user's, what the user set on the filter this
    // one replaces and this one also has; what cannot carry over stays the
    // program's, and its cell's tip says why.
    virtual void TakeUserDesign(const UserDesign& old);

    // ---- Model-object protocol.
    void Recompute(YARecalcManager* manager, int forced) override;
    int UpdateFromView(int parameterId) override;
    void UpdateParameterStates() override;
    // The states follow the template as soon as it is bound.
    void OnTemplateBound() override { UpdateParameterStates(); }
    // Every changed bit reaches the users, so each downstream link fires on
    // any change of the filter.
    void MarkDirtyAspect() override;

    // What the two steps of a run compute in the current mode: the zero and
    // pole placement (or the margin) and everything after it; the components
    // that the user did not set (or, in component mode, the loop design).
    std::vector<ELDouble*> SynthesisOutputs();
    std::vector<ELDouble*> ComponentOutputs();

    // The Build command: component mode, snap to the preferred series
    // (tree event 105), recompute the loop from the snapped parts.
    void OnBuild();
    // Parameter states by design mode; then the component states.
    void UpdateLinkStates(bool redraw);
    // The 0 dB crossing of the open-loop gain G(f) Z(f), Hz; with
    // `phaseMargin` also the margin there, degrees. A search that passes
    // 1 GHz logs warning 213 and answers 1 Hz. Throws XRecalc 211 when the
    // gain is exactly zero.
    double FindLoopBandwidth(YARecalcManager* manager, double* phaseMargin = nullptr);
    // The design context's forward gain at f (Hz) times GetGainFactor.
    std::complex<double> ForwardGain(double f) const;
    int Mode() const;

    DesignContext& context;
    // The design's schematic sheet, when it has one (set by the manager).
    QorSchematic* schematic = nullptr;
    ELModel specify;
    ELDouble loopBandwidth;
    ELDouble phaseMargin;
    ELDouble zeroLoc;
    ELDouble poleLoc;
    ELDouble lastPole;
    std::int32_t hasLastPole = 0;

protected:
    // Why a value the user typed for the design modes gave way in component
    // mode: it is then what the parts give.
    static constexpr const char* kMeasuredFromParts = "Measured from the loop filter's parts";
    // A numeric parameter of another model object of the design, found by
    // name among the children of the object the context registered for
    // `model` (a DesignContext::Model); null when there is none.
    ELDouble* ModelParameter(int model, const char* name) const;
    // The VCO's "Input Cap." (F), 0 without a VCO.
    double VcoInputCapacitance() const;
    // A component value on the design's preferred series for resistors or
    // capacitors (the Build command).
    double SnapToSeries(double value, bool resistor) const;
    // Snaps each part to its series: resistors first, then capacitors.
    void SnapParts(std::initializer_list<ELDouble*> resistors, std::initializer_list<ELDouble*> capacitors);
    // The shared record, then the version of the concrete filter's own record
    // (1 for every filter so far; a reader takes any), which follows.
    void StartFilterRecord(qw::Archive& ar);
    // The loop bandwidth and phase margin of the parts as they stand; after a
    // failed search the margin keeps its last value.
    void MeasureLoop(YARecalcManager* manager);
    // A typed value of the list: the loop-design rows (ids up to 7) go to the
    // base, the part values (ids `firstPart` to `lastPart`) mark the parts changed and
    // the design context's own rows (ids above 65536) the design; any other
    // id is refused (0).
    int PartsUpdateFromView(int parameterId, int firstPart, int lastPart);
    // True when the design record asks the objects to reload (a new design,
    // edited properties, Recalc All).
    bool SpecAsksReload() const;
    // Binds the component labels again when the schematic has loaded a new
    // loop-filter cell since the last binding.
    void RebindSchematicLabels();
    // Binds or unbinds parameters to the value labels of the components with
    // the given designators, in order.
    static void BindLabels(YASubSchematic* cell, int attach,
                           std::initializer_list<std::pair<const char*, ELDouble*>> parts);
    // Sets the editable and program-settable states of parts and redraws
    // their cells; null entries (a parameter another object may lack) are
    // passed over.
    static void SetPartStates(std::initializer_list<ELDouble*> parts, bool editable, bool programSettable);
    // Throws XRecalc 210 unless every value is positive and finite (component
    // mode takes the user's values as they stand).
    static void RequirePositive(std::initializer_list<std::pair<const char*, double>> parts);
    // The value the user typed into a program-settable parameter, if any.
    static std::optional<double> UserValueOf(const ELDouble& p);
    // True when the parameter's switch (its check-box icon) turns it off, as
    // for a resistor whose noise is left out.
    static bool IsSwitchedOff(const ELDouble& p);
    // Writes a warning line to the run's log and counts it.
    static void LogWarning(YARecalcManager* manager, int messageId, const std::string& detail);
    // Warning 214, whose detail states the loop the parts give (the VCO's
    // input capacitance alone exceeds the capacitance the design asked for at
    // the tuning node, so the loop differs from the one asked for).
    void WarnCinTooHigh(YARecalcManager* manager) const;
    // The 0 dB crossing of the open-loop gain G(f) Z(f) the parts give.
    // Throws XRecalc 211 when the gain is exactly zero.
    lf::Crossing OpenLoopCrossing() const;
};

// The current filter of a design's loop-filter manager; null without a manager.
// Objects other than the manager reach the filter only through this.
ELO_LoopFilter* CurrentLoopFilter(ELO_LoopFilterManager* manager);
