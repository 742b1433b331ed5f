/*
 * Holds the shared part of every loop filter: the six loop-design parameters, their design-file
 * record and the link states each design mode gives them. Recompute first restores the design mode
 * and fills in defaults. Depending on the change bits, it then runs two steps in order: zero and
 * pole synthesis (SynthesiseZeroPole), then the concrete filter's ComputeComponents. When a step
 * throws, the values it computes are blanked. The remaining helpers serve the concrete filters:
 * measuring the loop from the parts, snapping to preferred series, binding schematic labels,
 * setting part states and checking values.
 */
#include "pll/loop_filter.h"

#include "drawing/design_schematic.h"
#include "drawing/sub_schematic.h"
#include "framework/data_flow.h"
#include "framework/eng_numbers.h"
#include "framework/message_texts.h"
#include "framework/param_list.h"
#include "framework/ranges.h"
#include "framework/recalc_manager.h"
#include "framework/recalc_services.h"
#include "platform/archive.h"
#include "platform/record_version.h"
#include "pll/design_context.h"
#include "pll/design_options.h"
#include "pll/design_spec.h"
#include "pll/loop_filter_synthesis.h"

#include <cmath>
#include <functional>

namespace {

// Version of the shared record, written first on store and checked by ReadRecordVersion on load.
constexpr std::uint16_t kRecordVersion = 1;

// Sets editability and sets or clears the Linkable bit (program-settable) without redrawing;
// SetPartStates uses this and redraws every part regardless.
void ApplyLinkState(ELDouble& p, bool editable, bool programSettable) {
    p.SetEditable(editable);
    if (programSettable)
        p.flags |= ELDouble::Linkable;
    else
        p.flags &= ~ELDouble::Linkable;
}

// Sets a parameter's editable and program-settable states and redraws its
// cell when they changed.
void SetLinkState(ELDouble& p, bool editable, bool programSettable) {
    // Comparing the whole flag word before and after limits the redraw to parameters whose bits
    // actually changed.
    const std::uint32_t before = p.flags;
    ApplyLinkState(p, editable, programSettable);
    if (p.flags != before) p.RefreshState();
}

} // namespace

// Declares the shared rows with the ParamId values 1 to 6.
ELO_LoopFilter::ELO_LoopFilter(std::string keyword, YAWorkbookDocObject* document, DesignContext& context)
    : ELObject(std::move(keyword), document), context(context) {
    DeclareParameter(specify, "Specify", kSpecify);
    DeclareParameter(loopBandwidth, "Loop Bandwidth", kLoopBandwidth);
    DeclareParameter(phaseMargin, "Phase Margin", kPhaseMargin);
    DeclareParameter(zeroLoc, "Zero Loc.", kZeroLoc);
    DeclareParameter(poleLoc, "Pole Loc.", kPoleLoc);
    DeclareParameter(lastPole, "Last Pole", kLastPole);
}

ELO_LoopFilter::~ELO_LoopFilter() = default;

// Any selected id other than 2 or 3 counts as bandwidth mode, so a choice with nothing valid
// selected gives mode 1.
int ELO_LoopFilter::Mode() const {
    const int id = const_cast<ELModel&>(specify).GetSelectedId();
    return (id == kModeZeroPole || id == kModeComponents) ? id : kModeBandwidth;
}

void ELO_LoopFilter::ConnectSources() {
    // The all-bits mask with separate change bits lets Recompute tell a design-context change
    // (kDesignChanged) from a loop-gain change (kLoopGainChanged).
    YADataLink::Connect(this, &context, 0xFFFFFFFFu, kDesignChanged);
    YADataLink::Connect(this, &context.LoopGainNode(), 0xFFFFFFFFu, kLoopGainChanged);
}

// Points whose index falls outside the dimensioned vector are skipped rather than written.
void ELO_LoopFilter::FillImpedance(const YARange& range, Vector<std::complex<double>>& out) const {
    out.dimension(range.GetCount());
    YARangeState point;
    for (range.FirstPoint(point); point.more; range.NextPoint(point))
        if (point.index >= 0 && point.index < out.size) out[point.index] = GetImpedance(point.x);
}

// Default transient hooks: a start voltage of 0 V, no state record, and a Step that answers 0.
double ELO_LoopFilter::InitStates(IntegrationContext&, Vector<double>&, double) {
    return 0.0;
}

void ELO_LoopFilter::GetStateRecord(IntegrationContext&, const Vector<double>&) {}

int ELO_LoopFilter::Step(IntegrationContext&, Vector<double>&, const Vector<double>&) {
    return 0;
}

double ELO_LoopFilter::GetOutputVoltage(const Vector<double>&) const {
    return 0.0;
}

// The load reads in the same order as the store writes: version, hasLastPole, Specify, bandwidth,
// margin, pole, last pole, zero. Reordering any of them breaks existing design files.
void ELO_LoopFilter::SerializeFilter(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(kRecordVersion);
        ar.WriteInt32(hasLastPole);
    } else {
        qw::ReadRecordVersion(ar, kRecordVersion, "loop-filter record");
        hasLastPole = ar.ReadInt32();
    }
    specify.Serialize(ar);
    loopBandwidth.Serialize(ar);
    phaseMargin.Serialize(ar);
    poleLoc.Serialize(ar);
    lastPole.Serialize(ar);
    zeroLoc.Serialize(ar);
}

void ELO_LoopFilter::GetDesignValues(LoopDesignValues& out) const {
    out.loopBandwidth = loopBandwidth.value;
    out.mode = Mode();
    out.phaseMargin = phaseMargin.value;
    out.zero = zeroLoc.value;
    out.pole = poleLoc.value;
    // The last pole is reported as 0 when the filter has none, even if the parameter holds a
    // value.
    out.lastPole = hasLastPole ? lastPole.value : 0.0;
    out.hasLastPole = hasLastPole;
}

std::complex<double> ELO_LoopFilter::ForwardGain(double f) const {
    return static_cast<double>(GetGainFactor()) * context.LoopGainTerm(f);
}

// Both directions use the phase of the forward gain at the loop bandwidth, scaled by the gain
// factor. Component mode changes nothing here.
void ELO_LoopFilter::SynthesiseZeroPole() {
    const int mode = Mode();
    if (mode == kModeComponents) return;
    const double lbw = loopBandwidth.value;
    const double phi = lf::ForwardGainPhase(context.LoopGainTerm(lbw), GetGainFactor());
    if (mode == kModeBandwidth) {
        const lf::ZeroPole zp =
            lf::ZeroPoleFromMargin(lbw, phaseMargin.value, lastPole.value, hasLastPole != 0, phi);
        zeroLoc.SetValue(zp.zero, 1);
        poleLoc.SetValue(zp.pole, 1);
    } else {
        phaseMargin.SetValue(
            lf::MarginFromZeroPole(lbw, zeroLoc.value, poleLoc.value, lastPole.value, hasLastPole != 0, phi),
            1);
    }
}

lf::Crossing ELO_LoopFilter::OpenLoopCrossing() const {
    return lf::FindCrossing([this](double f) { return ForwardGain(f) * GetImpedance(f); });
}

// When the search does not converge, this logs a warning, answers 1 Hz and leaves *margin
// unwritten.
double ELO_LoopFilter::FindLoopBandwidth(YARecalcManager* manager, double* margin) {
    const lf::Crossing crossing = OpenLoopCrossing();
    if (!crossing.converged) {
        LogWarning(manager, msg::kInternalWarning, "LBW failed to converge");
        return 1.0;
    }
    if (margin) *margin = crossing.phaseMargin;
    return crossing.frequency;
}

// With no manager, nothing is counted or logged. The count still rises when there is no log view.
void ELO_LoopFilter::LogWarning(YARecalcManager* manager, int messageId, const std::string& detail) {
    if (!manager) return;
    ++manager->warningCount;
    if (manager->logView) {
        manager->logView->LogMessage(messageId, detail);
        manager->logView->ShowLog();
    }
}

// A zero-gain XRecalc from the crossing search is swallowed, as is a non-converged search. Either
// way the warning is still logged, only without the loop's figures.
void ELO_LoopFilter::WarnCinTooHigh(YARecalcManager* manager) const {
    std::string detail;
    try {
        const lf::Crossing crossing = OpenLoopCrossing();
        if (crossing.converged)
            detail = " - loop as analysed: " + lf::CrossingText(crossing.frequency, crossing.phaseMargin);
    } catch (const XRecalc&) {
        // No gain: the warning stands without the loop's figures.
    }
    LogWarning(manager, msg::kCinTooHigh, detail);
}

void ELO_LoopFilter::Recompute(YARecalcManager* manager, int forced) {
    // A forced run sets every change bit, so both steps run.
    const std::uint32_t changed = forced ? 0xFFFFFFFFu : YADataUser::flags;

    // Modes 2 and 3 last only as the user's choice.
    const int mode = Mode();
    // A mode 2 or 3 that is not marked as the user's choice, for example one read from a file
    // without the UserChoice bit, falls back to mode 1 and relinks without a redraw.
    if (mode == kModeBandwidth && specify.Has(ELModel::Linkable)) {
        specify.SetCalculatedChoice(kModeBandwidth);
    } else if (mode != kModeBandwidth && !specify.Has(ELModel::UserChoice)) {
        specify.SetCalculatedChoice(kModeBandwidth);
        UpdateLinkStates(false);
    }

    // Defaults apply only in bandwidth mode and only to values the user did not type. The last
    // pole uses the bandwidth just set: a 20 kHz bandwidth gives a 200 kHz last pole.
    if (Mode() == kModeBandwidth) {
        if (!loopBandwidth.Has(ELDouble::UserValue))
            loopBandwidth.SetCalculatedValue(context.DefaultLoopBandwidth());
        if (!phaseMargin.Has(ELDouble::UserValue)) phaseMargin.SetCalculatedValue(45.0);
        if (hasLastPole && !lastPole.Has(ELDouble::UserValue))
            lastPole.SetCalculatedValue(10.0 * loopBandwidth.value);
    }

    // A step the design cannot pass (parts that cannot be built) leaves what
    // it computes showing no value rather than the last design's, until a
    // run succeeds.
    auto step = [](const std::vector<ELDouble*>& outputs, const std::function<void()>& run) {
        try {
            run();
        } catch (...) {
            for (ELDouble* p : outputs) p->ShowNoValue();
            throw;
        }
    };
    // A design or mode change reruns both steps. A component or loop-gain change reruns only the
    // component step. Any other change recomputes nothing and only redraws the values.
    if (changed & (kDesignChanged | kSpecifyChanged)) {
        step(SynthesisOutputs(), [this] { SynthesiseZeroPole(); });
        step(ComponentOutputs(), [this, manager] { ComputeComponents(manager); });
    } else if (changed & (kComponentsChanged | kLoopGainChanged)) {
        step(ComponentOutputs(), [this, manager] { ComputeComponents(manager); });
    }
    // Reached only when no step threw, so blanked cells stay blank until a run succeeds.
    for (ELDouble* p : Components()) p->ShowValue();
    for (ELDouble* p : {&loopBandwidth, &phaseMargin, &zeroLoc, &poleLoc, &lastPole}) p->ShowValue();
}

std::vector<ELDouble*> ELO_LoopFilter::ComponentOutputs() {
    // In component mode the parts are inputs, and the component step writes the loop design
    // instead.
    if (Mode() == kModeComponents) return {&loopBandwidth, &phaseMargin, &zeroLoc, &poleLoc, &lastPole};
    std::vector<ELDouble*> out;
    for (ELDouble* p : Components())
        if (!(p->Has(ELDouble::UserValue) && p->Has(ELDouble::Unlinked))) out.push_back(p);
    return out;
}

// Adds zero and pole in mode 1 and the margin in mode 2. In mode 3 the result equals
// ComponentOutputs.
std::vector<ELDouble*> ELO_LoopFilter::SynthesisOutputs() {
    std::vector<ELDouble*> out = ComponentOutputs();
    if (Mode() == kModeBandwidth) {
        out.push_back(&zeroLoc);
        out.push_back(&poleLoc);
    } else if (Mode() == kModeZeroPole) {
        out.push_back(&phaseMargin);
    }
    return out;
}

int ELO_LoopFilter::UpdateFromView(int parameterId) {
    if (parameterId == kSpecify) {
        UpdateLinkStates(true);
        NotifyChanged(kSpecifyChanged);
        return 1;
    }
    if (parameterId >= kLoopBandwidth && parameterId <= kLastPole) {
        // Any edit to rows 2 to 6 is refused while the margin exceeds 90 degrees, for example
        // after typing 95.
        if (phaseMargin.value > 90.0) return 0;
        NotifyChanged(kDesignChanged);
        return 1;
    }
    return 0;
}

void ELO_LoopFilter::UpdateParameterStates() {
    // The Specify choice is program-settable in every mode.
    specify.flags |= ELModel::Linkable;
    specify.RefreshState();
    UpdateLinkStates(false);
}

void ELO_LoopFilter::MarkDirtyAspect() {
    // ORs into changedAspects, so bits from several notifications accumulate rather than replace
    // each other.
    changedAspects |= YADataUser::flags;
}

void ELO_LoopFilter::UpdateLinkStates(bool redraw) {
    switch (Mode()) {
    // Mode 1: bandwidth, margin and last pole are inputs, while zero and pole are computed and
    // locked.
    case kModeBandwidth:
        SetLinkState(loopBandwidth, true, true);
        SetLinkState(phaseMargin, true, true);
        SetLinkState(zeroLoc, false, false);
        SetLinkState(poleLoc, false, false);
        SetLinkState(lastPole, true, true);
        break;
    // Mode 2: zero, pole and last pole are editable but not program-settable; bandwidth and margin
    // are locked.
    case kModeZeroPole:
        SetLinkState(loopBandwidth, false, false);
        SetLinkState(phaseMargin, false, false);
        SetLinkState(zeroLoc, true, false);
        SetLinkState(poleLoc, true, false);
        SetLinkState(lastPole, true, false);
        break;
    default:
        for (ELDouble* p : {&loopBandwidth, &phaseMargin, &zeroLoc, &poleLoc, &lastPole})
            SetLinkState(*p, false, false);
        break;
    }
    UpdateComponentStates();
    if (redraw && listView) listView->UpdateRows();
}

void ELO_LoopFilter::OnBuild() {
    // Already in component mode, Build does nothing, including no snapping.
    if (Mode() == kModeComponents) return;
    // Order matters: switch to component mode as the user's choice and relink, then let tree event
    // 105 snap the parts. Finally raise kComponentsChanged so Recompute measures the loop from the
    // snapped values.
    specify.SelectId(kModeComponents);
    specify.flags |= ELModel::UserChoice;
    if (specify.Has(ELModel::Linkable)) specify.flags |= ELModel::Unlinked;
    specify.RefreshState();
    UpdateLinkStates(true);
    VisitTree(kBuildEvent, 0);
    NotifyChanged(kComponentsChanged);
}

ELO_LoopFilter::UserDesign ELO_LoopFilter::SaveUserDesign() const {
    UserDesign saved;
    saved.fromType = GetTypeName();
    saved.mode = Mode();
    saved.specify = specify.SaveUser();
    saved.loopBandwidth = loopBandwidth.SaveUser();
    saved.phaseMargin = phaseMargin.SaveUser();
    saved.zeroLoc = zeroLoc.SaveUser();
    saved.poleLoc = poleLoc.SaveUser();
    saved.lastPole = lastPole.SaveUser();
    return saved;
}

void ELO_LoopFilter::TakeUserDesign(const UserDesign& old) {
    // A component mode the user chose is not carried over; Specify records why instead. Bandwidth,
    // margin, zero, pole and last pole are restored in every case.
    if (old.mode == kModeComponents && (old.specify.bits & ELModel::UserChoice)) {
        // The old filter's parts are not this one's: its own parts are
        // designed from the loop until the user chooses otherwise.
        specify.NoteReplaced(old.specify, "The parts of the " + old.fromType +
                                              " filter do not carry over to the " + GetTypeName() +
                                              " filter: its parts are designed from the loop");
    } else {
        specify.RestoreUser(old.specify);
    }
    loopBandwidth.RestoreUser(old.loopBandwidth);
    phaseMargin.RestoreUser(old.phaseMargin);
    zeroLoc.RestoreUser(old.zeroLoc);
    poleLoc.RestoreUser(old.poleLoc);
    lastPole.RestoreUser(old.lastPole);
    UpdateLinkStates(true);
}

ELDouble* ELO_LoopFilter::ModelParameter(int model, const char* name) const {
    // Answers null when the registered node is not a YASymbol or the named child is not an
    // ELDouble.
    YADataSource* node = context.LinksOf(static_cast<DesignContext::Model>(model)).node;
    auto* symbol = dynamic_cast<YASymbol*>(node);
    if (!symbol) return nullptr;
    return dynamic_cast<ELDouble*>(symbol->FindChild(name));
}

double ELO_LoopFilter::VcoInputCapacitance() const {
    const ELDouble* cin = ModelParameter(static_cast<int>(DesignContext::Model::VCO), "Input Cap.");
    // A missing, non-finite or non-positive capacitance counts as 0.
    return cin && std::isfinite(cin->value) && cin->value > 0.0 ? cin->value : 0.0;
}

double ELO_LoopFilter::SnapToSeries(double value, bool resistor) const {
    const DesignOptions& options = context.Options();
    return RoundToPreferred(resistor ? options.resistorSeries : options.capacitorSeries, value);
}

void ELO_LoopFilter::SnapParts(std::initializer_list<ELDouble*> resistors,
                               std::initializer_list<ELDouble*> capacitors) {
    for (ELDouble* p : resistors) p->SetValue(SnapToSeries(p->value, true), 1);
    for (ELDouble* p : capacitors) p->SetValue(SnapToSeries(p->value, false), 1);
}

void ELO_LoopFilter::StartFilterRecord(qw::Archive& ar) {
    // The qualified call runs the base record directly, so a concrete filter's SerializeFilter
    // override can call this without dispatching back to itself.
    ELO_LoopFilter::SerializeFilter(ar);
    if (ar.IsStoring())
        ar.WriteUInt16(1);
    else
        qw::ReadRecordVersion(ar, 1, "loop-filter parts record");
}

void ELO_LoopFilter::MeasureLoop(YARecalcManager* manager) {
    // The bandwidth and margin are then what the parts give: a value the
    // user typed for the design modes is theirs no more.
    const std::string why = kMeasuredFromParts;
    // NaN marks "no margin found": FindLoopBandwidth writes the margin only on convergence. After
    // a failed search the bandwidth becomes 1 Hz and the margin is left as it was.
    double margin = std::nan("");
    loopBandwidth.ReplaceUserValue(FindLoopBandwidth(manager, &margin), why);
    if (!std::isnan(margin)) phaseMargin.ReplaceUserValue(margin, why);
}

bool ELO_LoopFilter::SpecAsksReload() const {
    return context.Spec().HasChangeFlag(DesignSpecification::kReloadMask);
}

void ELO_LoopFilter::RebindSchematicLabels() {
    // The reload bit is cleared before binding, so the labels are bound again only after the next
    // reload of the loop-filter cell.
    if (!schematic || !(schematic->reloadedCells & QorSchematic::kLoopFilterCell)) return;
    schematic->reloadedCells &= ~QorSchematic::kLoopFilterCell;
    AttachSchematicLabels(schematic->loopFilter.get(), 1);
}

void ELO_LoopFilter::BindLabels(YASubSchematic* cell, int attach,
                                std::initializer_list<std::pair<const char*, ELDouble*>> parts) {
    // A missing cell binds nothing, and a designator without a label is passed over.
    if (!cell) return;
    for (const auto& [designator, parameter] : parts) {
        ELStringView* label = cell->ShowComponent(designator, 1);
        if (!label) continue;
        if (attach)
            parameter->AttachView(label);
        else
            parameter->DetachView(label);
    }
}

void ELO_LoopFilter::SetPartStates(std::initializer_list<ELDouble*> parts, bool editable,
                                   bool programSettable) {
    for (ELDouble* p : parts) {
        if (!p) continue;
        ApplyLinkState(*p, editable, programSettable);
        // Unlike SetLinkState, this redraws each part even when its state is unchanged.
        p->RefreshState();
    }
}

void ELO_LoopFilter::RequirePositive(std::initializer_list<std::pair<const char*, double>> parts) {
    for (const auto& [name, value] : parts)
        if (!std::isfinite(value) || !(value > 0.0))
            throw XRecalc(msg::kLoopFilterError, std::string(" ") + name + " must be greater than zero");
}

std::optional<double> ELO_LoopFilter::UserValueOf(const ELDouble& p) {
    // Answers referenceValue only when the parameter is both user-set and program-settable.
    if (p.Has(ELDouble::UserValue) && p.Has(ELDouble::Linkable)) return p.referenceValue;
    return std::nullopt;
}

bool ELO_LoopFilter::IsSwitchedOff(const ELDouble& p) {
    return p.Has(ELDouble::Checked);
}

int ELO_LoopFilter::PartsUpdateFromView(int parameterId, int firstPart, int lastPart) {
    // Ids up to 7 go to the base, which accepts only 1 to 6. Because this test comes first, a part
    // range starting at 7 or below would never reach the part branch.
    if (parameterId <= 7) return ELO_LoopFilter::UpdateFromView(parameterId);
    if (parameterId >= firstPart && parameterId <= lastPart) {
        NotifyChanged(kComponentsChanged);
        return 1;
    }
    if (parameterId > 65536) {
        NotifyChanged(kDesignChanged);
        return 1;
    }
    return 0;
}
