/*
 * Holds the op-amp of the active loop filter: its noise, offset and rail parameters come from the
 * ideal record, a lazily made custom record or a library model, chosen by the text of opAmpChoice.
 * RefreshFromDesign rebuilds the choice list and rails from the design specification and keeps the
 * user's own entries only while the design still names the same op-amp or right after a file load.
 * During a transient simulation, outputState, railVoltage and lastOutput track whether the output
 * is linear or held at a rail. CheckLinear and CheckLeaveSaturation accept a step or have Reject
 * propose a shorter one.
 */
#include "pll/op_amp_object.h"

#include "elements/object_templates.h"
#include "framework/message_texts.h"
#include "framework/recalc_manager.h"
#include "platform/archive.h"
#include "platform/record_version.h"
#include "pll/design_context.h"
#include "pll/design_spec.h"

#include <cmath>

ELO_OpAmp::ELO_OpAmp(YAWorkbookDocObject* document, DesignContext& context)
    : ELObject("OP_AMP", document), context(context), library(std::make_unique<OpAmpLibManager>()) {
    // The object starts as the ideal op-amp: ApplyModelChoice fills the values from the ideal
    // record and UpdateThresholds builds the rail bands from the rails as they stand.
    DeclareParameter(opAmpChoice, "Op Amp", kOpAmp);
    DeclareParameter(voltageNoise, "Voltage Noise", kVoltageNoise);
    DeclareParameter(currentNoise, "Current Noise", kCurrentNoise);
    DeclareParameter(vnCorner, "VNcorner", kVnCorner);
    DeclareParameter(inCorner, "INcorner", kInCorner);
    DeclareParameter(offsetVoltage, "Offset Voltage", kOffsetVoltage);
    DeclareParameter(offsetCurrent, "Offset Current", kOffsetCurrent);
    DeclareParameter(biasCurrent, "Bias Current", kBiasCurrent);
    DeclareParameter(vMax, "V Max", kVMax);
    DeclareParameter(vMin, "V Min", kVMin);
    opAmpChoice.flags |= ELModel::ListMode | ELModel::WithIdeal | ELModel::WithCustom;
    opAmpChoice.SetOptions(nullptr, 0);
    opAmpChoice.SelectText("ideal", 0);
    ApplyModelChoice();
    UpdateThresholds();
}

ELO_OpAmp::~ELO_OpAmp() = default;

void ELO_OpAmp::UpdateParameterStates() {
    // The template may bind the choice as a plain text; it keeps its list with
    // "ideal" and "custom" in front.
    opAmpChoice.flags |= ELModel::ListMode | ELModel::WithIdeal | ELModel::WithCustom;
    // Only rails marked optional are touched: they become editable only when a template entry
    // exists and carries kEditable, and each is set again to its own value.
    for (ELDouble* rail : {&vMax, &vMin}) {
        if (!rail->Has(ELDouble::Optional)) continue;
        rail->SetNotUsed(0, 0, 1);
        rail->SetEditable(rail->templateEntry && (rail->templateEntry->flags & ELTemplate::kEditable));
        rail->SetValue(rail->value, 1);
    }
}

// A changed choice returns 0 when a library model cannot be loaded. Ids 102 to 110 cover every
// value parameter, rails included, and must pass Validate. Ids above 65536 only notify, and any
// other id returns 1 without notifying.
int ELO_OpAmp::UpdateFromView(int parameterId) {
    if (parameterId == kOpAmp) {
        if (!ApplyModelChoice()) return 0;
        NotifyChanged(1);
        return 1;
    }
    if (parameterId >= kVoltageNoise && parameterId <= kInCorner) {
        if (!Validate(parameterId)) return 0;
        NotifyChanged(1);
        return 1;
    }
    if (parameterId > 65536) NotifyChanged(1);
    return 1;
}

void ELO_OpAmp::Recompute(YARecalcManager*, int) {
    if (context.Spec().HasChangeFlag(DesignSpecification::kReloadMask)) RefreshFromDesign();
    // The rail order is checked only while V Max is in use; equal rails, such as 5 V and 5 V, also
    // throw.
    if (!vMax.Has(ELDouble::NotUsed) && vMin.value >= vMax.value)
        throw XRecalc(msg::kOpAmpError, std::string("Vmax must be greater than Vmin"));
    UpdateThresholds();
}

std::string ELO_OpAmp::LibraryTitle(const std::string& stored) {
    // For example, "libs\\a.lib" gives "a.lib", while "dir/" gives "" and ".." or anything still
    // holding a drive colon is cleared to "".
    const std::size_t slash = stored.find_last_of("/\\");
    std::string title = slash == std::string::npos ? stored : stored.substr(slash + 1);
    if (title == "." || title == ".." || title.find(':') != std::string::npos) title.clear();
    return title;
}

void ELO_OpAmp::RefreshFromDesign() {
    const DesignSpecification& spec = context.Spec();
    // The design record names the op-amp the design was made with; what the
    // user chose or typed in the list stays until the record names another
    // (and always when the design has just been read).
    const AppliedRecord now{spec.opAmpChoice, spec.opAmpModel, spec.opAmpLibrary};
    // applied_ starts with choice -1, so a first refresh without a preceding load counts as a
    // change of op-amp whenever the specification's choice differs from -1.
    const bool sameOpAmp = storedValuesPending_ || now == applied_;
    storedValuesPending_ = false;
    applied_ = now;
    // The user's choice and typed values are saved before SetOptions, SelectText and
    // ApplyModelChoice overwrite them.
    const ELModel::UserState chosen = opAmpChoice.SaveUser();
    std::vector<std::pair<ELDouble*, ELDouble::UserState>> typed;
    for (ELDouble* p : Values()) typed.emplace_back(p, p->SaveUser());
    std::vector<std::string> models;
    // Only choice 2 gets a model list; when the library cannot be opened the list stays empty and
    // ApplyModelChoice can fail, leaving the values as they were.
    if (spec.opAmpChoice == 2) {
        // Only a library of the op-amp folder is opened, whatever the design
        // file names.
        const std::string title = LibraryTitle(spec.opAmpLibrary);
        if (!title.empty() && library->Open(title)) models = library->names;
    }
    opAmpChoice.SetOptions(&models, 1);
    switch (spec.opAmpChoice) {
    case 0:
        opAmpChoice.SelectText("ideal", 1);
        break;
    case 1:
        opAmpChoice.SelectText("custom", 1);
        break;
    default:
        opAmpChoice.SelectText(spec.opAmpModel, 1);
        break;
    }
    ApplyModelChoice();
    vMax.SetValue(spec.opAmpSupplyPos, 1);
    vMin.SetValue(spec.opAmpSupplyNeg, 1);
    // For a different op-amp, the user's earlier choice and typed values are recorded as replaced
    // by what is now present.
    if (!sameOpAmp) {
        const std::string why = "Replaced by the op-amp of the design";
        opAmpChoice.NoteReplaced(chosen, why);
        for (auto& [p, state] : typed)
            if (state.bits & ELDouble::UserValue) p->ReplaceUserValue(p->value, why);
        return;
    }
    // The model's values come with the choice; the choice stays the user's.
    if (opAmpChoice.RestoreUser(chosen)) {
        ApplyModelChoice();
        opAmpChoice.RestoreUser(chosen);
    }
    for (auto& [p, state] : typed) p->RestoreUser(state);
}

std::vector<ELDouble*> ELO_OpAmp::Values() {
    return {&voltageNoise,  &currentNoise, &vnCorner, &inCorner, &offsetVoltage,
            &offsetCurrent, &biasCurrent,  &vMax,     &vMin};
}

OpAmpContext& ELO_OpAmp::CustomRecord() {
    // Only the kind and name are set; the other fields keep their defaults, and the record
    // persists for the object's lifetime.
    if (!customRecord) {
        customRecord = std::make_unique<OpAmpContext>();
        customRecord->modelKind = OpAmpContext::Custom;
        customRecord->name = "custom";
    }
    return *customRecord;
}

bool ELO_OpAmp::ApplyModelChoice() {
    const std::string choice = opAmpChoice.text;
    if (choice == "custom") {
        SetFromRecord(CustomRecord());
        return true;
    }
    if (choice == "ideal") {
        OpAmpContext ideal;
        ideal.SetIdeal();
        ideal.modelKind = OpAmpContext::Ideal;
        SetFromRecord(ideal);
        return true;
    }
    OpAmpContext record;
    // Any text other than "custom" or "ideal" is taken as a library model name.
    if (!library || !library->LoadModel(choice, record, true)) return false;
    SetFromRecord(record);
    return true;
}

void ELO_OpAmp::SetFromRecord(const OpAmpContext& record) {
    switch (record.modelKind) {
    case OpAmpContext::Ideal:
        opAmpChoice.SelectText("ideal", 1);
        break;
    case OpAmpContext::Custom:
        opAmpChoice.SelectText("custom", 1);
        break;
    default:
        opAmpChoice.SelectText(record.name, 1);
        break;
    }
    // The rails are not taken from the record: they come from the design specification or the
    // user.
    notes = record.Notes;
    voltageNoise.SetFromParamValue(record.VNoise);
    currentNoise.SetFromParamValue(record.INoise);
    offsetVoltage.SetFromParamValue(record.VOffset);
    offsetCurrent.SetFromParamValue(record.IOffset);
    biasCurrent.SetFromParamValue(record.IBias);
    vnCorner.SetFromParamValue(record.VnCornerFreq);
    inCorner.SetFromParamValue(record.InCornerFreq);
    UpdateThresholds();
}

lf::OpAmpNoise ELO_OpAmp::Noise() const {
    return {voltageNoise.value, currentNoise.value, vnCorner.value, inCorner.value};
}

double ELO_OpAmp::OffsetCurrent() const {
    // Magnitudes add as a worst case: a bias of -2 nA with an offset of 1 nA gives 3 nA.
    return std::abs(biasCurrent.value) + std::abs(offsetCurrent.value);
}

void ELO_OpAmp::UpdateThresholds() {
    // Each rail gets a band of plus and minus railTolerance: V Max 5 V gives 4.999 to 5.001 V.
    vMaxHigh = vMax.value + railTolerance;
    vMaxLow = vMax.value - railTolerance;
    vMinHigh = vMin.value + railTolerance;
    vMinLow = vMin.value - railTolerance;
}

void ELO_OpAmp::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(1);
        ar.WriteString(notes);
    } else {
        qw::ReadRecordVersion(ar, 1, "op-amp record");
        notes = ar.ReadString();
    }
    opAmpChoice.Serialize(ar);
    // The stored order differs from Values(): the two corners come last.
    for (ELDouble* p : {&voltageNoise, &currentNoise, &offsetVoltage, &offsetCurrent, &biasCurrent, &vMax,
                        &vMin, &vnCorner, &inCorner})
        p->Serialize(ar);
    if (ar.IsLoading()) {
        // The next RefreshFromDesign then keeps these stored values and the stored choice.
        storedValuesPending_ = true;
        UpdateThresholds();
    }
}

// ---- Transient simulation

int ELO_OpAmp::StartTransient(double v) {
    outputState = kLinear;
    UpdateThresholds();
    // Reject extrapolates from lastOutput, so it must start from a known value.
    lastOutput = 0.0;
    if (v > vMax.value) {
        outputState = kAtUpperRail;
        railVoltage = vMax.value;
        return 0;
    }
    if (v < vMin.value) {
        outputState = kAtLowerRail;
        railVoltage = vMin.value;
        return 0;
    }
    return 1;
}

void ELO_OpAmp::RestoreTransientState(const TransientState& s) {
    outputState = s.outputState;
    lastOutput = s.lastOutput;
    railVoltage = s.railVoltage;
}

int ELO_OpAmp::Reject(double target, double vout, StepControl* step, bool linearRule) {
    // Without step control the step is rejected with no shorter step proposed. An unchanged output
    // gives no slope to extrapolate and is accepted.
    if (!step) return 0;
    if (lastOutput == vout) return 1;
    const double h = step->dt;
    // The step that would just reach the rail, assuming a straight-line output.
    double d = (target - lastOutput) / (vout - lastOutput) * h;
    if (!(d > 0.0)) d = h / 2.0;
    const int e = step->retries;
    if (linearRule) {
        // Linear rule: odd retries 3 to 19 shrink d by e / 20 (e = 5 gives 0.75 d), retry 1 and
        // odd retries from 21 halve it, and even retries keep it.
        if (e % 2 == 1) d = (e >= 3 && e <= 19) ? d * (1.0 - e / 20.0) : d / 2.0;
    } else if (e > 2 && e % 2 == 1) {
        // Saturation rule: odd retries 3 to 19 shrink as above, odd retries from 21 halve, and
        // retries up to 2 or even ones keep d.
        d = e < 20 ? d * (1.0 - e / 20.0) : d / 2.0;
    }
    step->reject = 1;
    step->retryStep = d;
    return 0;
}

int ELO_OpAmp::CheckLinear(double vout, StepControl* step) {
    // Inside both bands the output stays linear. Within a rail's band the op-amp is held at vout
    // itself: with V Max 5 V, 5.0005 V is held, while 5.2 V is rejected back towards 5 V.
    if (vout < vMaxLow) {
        if (vout > vMinHigh) return 1;
        if (vout > vMinLow) {
            railVoltage = vout;
            outputState = kAtLowerRail;
            return 1;
        }
        return Reject(vMin.value, vout, step, true);
    }
    if (vout < vMaxHigh) {
        railVoltage = vout;
        outputState = kAtUpperRail;
        return 1;
    }
    return Reject(vMax.value, vout, step, true);
}

int ELO_OpAmp::CheckLeaveSaturation(double vout, StepControl* step) {
    // On a first attempt the output may only move off the rail inward by less than the tolerance.
    // On retries it may lie within the tolerance on either side of the held voltage.
    const bool firstAttempt = !step || step->retries == 0;
    const double tol = railTolerance;
    if (outputState == kAtLowerRail) {
        if (vout < vMin.value) return 1;
        if ((firstAttempt && railVoltage < vout && vout < railVoltage + tol) ||
            (!firstAttempt && std::abs(vout - railVoltage) < tol)) {
            outputState = kLinear;
            return 1;
        }
        return Reject(railVoltage, vout, step, false);
    }
    if (outputState == kAtUpperRail) {
        if (vout > vMax.value) return 1;
        if ((firstAttempt && railVoltage - tol < vout && vout < railVoltage) ||
            (!firstAttempt && std::abs(vout - railVoltage) < tol)) {
            outputState = kLinear;
            return 1;
        }
        return Reject(railVoltage, vout, step, false);
    }
    // A linear op-amp returns 0 here without touching the step.
    return 0;
}
