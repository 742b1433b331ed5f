/*
 * Derives transmitter quantities from a chip's PA data: ramp timing for each PA setting, frequency
 * pulling for each setting, ASK modulation depth and the low level that gives it, and average
 * output power. ELOTransmitter holds the PA, antenna, filter and external-PA parameters and
 * registers with the design context, including a hook that sets the PA level. On a reload or a
 * forced run, Recompute sets the PA mode from the modulation code and reloads the chip's tables
 * into level lists, the ramp table and the pulling table. It then adjusts the rows. Every run also
 * picks the ASK low level, collects the warnings and recomputes the ramp from the PA level's list
 * index. The getters combine the levels with the losses and gains.
 */
#include "link/transmitter.h"

#include "elements/el_double.h"
#include "elements/library_object.h"
#include "framework/ini_text.h"
#include "framework/message_texts.h"
#include "framework/numeric_helpers.h"
#include "framework/recalc_manager.h"
#include "framework/shared_constants.h"
#include "link/link_design_context.h"
#include "link/link_model_support.h"
#include "link/wizard_data.h"
#include "platform/archive.h"
#include "pll/design_spec.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The pulling table holds fractions of the carrier, which are scaled to Hz: -0.000265 at 1e9 Hz
// gives -265000 Hz. Only the step field of the ramp's own kind is kept, and the other is 0. A
// negative PA setting is selected as 0.
BurstRamp BurstRampInHz(const PARampRecord& ramp, double carrierHz) {
    BurstRamp b;
    b.hasRamp = ramp.tablePresent != 0;
    b.enabled = ramp.active != 0;
    b.stepsPerSymbol = ramp.kind == 1 ? ramp.stepsPerBit : 0;
    b.stepTime = ramp.kind == 2 ? ramp.stepTime : 0.0;
    b.amplitudes = ramp.amplitudes;
    b.pulling.dimension(ramp.pulling.Size());
    for (int i = 0; i < ramp.pulling.Size(); ++i) b.pulling[i] = ramp.pulling[i] * carrierHz;
    b.lowest = ramp.startSetting;
    b.selected = std::max(ramp.paSetting, 0);
    return b;
}

// Setting 0 and below use a fixed value. Above it, a sine with a period of 102 settings is zero at
// setting 63.
double PaSettingPulling(int setting) {
    if (setting <= 0) return -0.000265;
    return 0.000109 * std::sin(qw::kTwoPi * (setting - 63) / 102.0);
}

// Three groups of chip codes are handled. In the first, only setting 0 pulls. The second gets 64
// entries from PaSettingPulling. The third copies the measured table, which may be empty. An
// unknown code returns false and leaves `pulling` as it was.
bool BuildPullingTable(int chipCode, int settings, const Vector<double>& measured, Vector<double>& pulling) {
    switch (chipCode) {
    case 4010:
    case 4020:
    case 4030:
    case 4110:
    case 4111:
    case 4150:
        pulling.dimension(std::max(settings, 0));
        for (int s = 0; s < pulling.Size(); ++s) pulling[s] = s == 0 ? -0.000265 : 0.0;
        return true;
    case 4120:
    case 4121:
    case 4122:
    case 4210:
        pulling.dimension(64);
        for (int s = 0; s < 64; ++s) pulling[s] = PaSettingPulling(s);
        return true;
    case 4140:
        pulling = measured;
        return true;
    default:
        return false;
    }
}

void ComputePaRamp(int chipCode, int rampSetting, double dataRate, PARampRecord& ramp) {
    // The start setting is set even when the chip has no ramp table.
    ramp.startSetting = chipCode == 4210 ? 3 : 0;
    if (!ramp.tablePresent) return;
    ramp.rampTime = 0.0;
    const int r = rampSetting;
    // A ramp setting of 0 switches the ramp off.
    if (r == 0) {
        ramp.active = 0;
        return;
    }
    // Settings below the start (and a level list that is missing) ramp nowhere.
    const int steps = std::max(ramp.paSetting - ramp.startSetting, 0);
    switch (chipCode) {
    case 4120:
    case 4121:
    case 4122:
    case 4130:
    case 4140: {
        ramp.active = 1;
        ramp.kind = 1;
        // The ramp clock divides the bit into 512 >> r steps; settings past 9
        // would leave no step at all, so they hold the slowest ramp.
        const int rr = std::clamp(r, 0, 9);
        ramp.stepsPerBit = 512 >> rr;
        // Example: r = 3 gives 64 steps per bit. With 10 steps and a rate of 1e4, the ramp time is
        // 10 / (64 * 1e4) ≈ 1.56e-5 s. A rate that is not positive gives 0.
        ramp.rampTime = dataRate > 0.0 ? steps / (ramp.stepsPerBit * dataRate) : 0.0;
        break;
    }
    case 4210:
        ramp.active = 1;
        ramp.kind = 2;
        // The step doubles with each setting: r = 4 gives 2.4e-9 * 16 = 3.84e-8 s. The clamp
        // bounds the exponent.
        ramp.stepTime = std::ldexp(2.4e-9, std::clamp(r, 0, 30));
        ramp.rampTime = ramp.stepTime * steps;
        break;
    case 4010:
    case 4020:
    case 4030:
    case 4110:
    case 4111:
    case 4150:
        ramp.active = 1;
        break;
    default:
        ramp.active = 0;
        break;
    }
}

double AskDepth(double highDbm, double lowDbm) {
    // The depth is the drop in amplitude as a percentage of the high amplitude. Example: 10 dBm
    // and 4 dBm give (3.162 - 1.585) / 3.162 ≈ 49.9 %.
    const double h = std::pow(10.0, highDbm / 20.0);
    const double l = std::pow(10.0, lowDbm / 20.0);
    return (h - l) * 100.0 / h;
}

AskLevels ChooseAskLowLevel(const ELDouble& levels, double high, double depthPercent) {
    AskLevels a;
    // The clamp keeps 1 - depth / 100 positive, so the log is defined. Example: high 10 dBm and 50
    // % give a target of 10 - 6.02 = 3.98 dBm, and the nearest listed level is taken.
    const double depth = std::clamp(depthPercent, 0.0, 99.99);
    const double target = high + 20.0 * std::log10(1.0 - depth / 100.0);
    const double e = levels.NearestDiscreteValue(target);
    // When the nearest level is the high level itself, the next level below is used instead. With
    // none below, the depth is unreachable and is reported as 0.
    if (e != high) {
        a.low = e;
    } else {
        double below = 0.0;
        if (levels.AdjacentDiscreteValue(below, target, -1)) {
            a.low = below;
        } else {
            a.low = high;
            a.reachable = false;
        }
    }
    a.achievedDepth = AskDepth(high, a.low);
    return a;
}

double AverageOutputPower(int code, double high, double low, double filterLoss, double extPaGain) {
    double p = 0.0;
    if (code == 0) {
        // For code 0 (the ASK mode in SetPAMode), the two levels are averaged as linear powers.
        // Example: 10 and 0 dBm give 10 log10(5.5) ≈ 7.40 dBm. Codes 1 and 2 subtract 3.01 and
        // 6.02 dB.
        p = 10.0 * std::log10((std::pow(10.0, high / 10.0) + std::pow(10.0, low / 10.0)) / 2.0);
    } else if (code == 1) {
        p = high - 3.01;
    } else if (code == 2) {
        p = high - 6.02;
    } else if (code >= 3 && code <= 12) {
        p = high;
    } else {
        // An unknown code gives 0, without the losses or the gain applied.
        return 0.0;
    }
    return p - filterLoss + extPaGain;
}

// ---------------------------------------------------------------------------
// The transmitter model object.

namespace {

constexpr std::uint32_t kTwoDecimals = ELDouble::FormatFixed | 2u;

} // namespace

ELOTransmitter::ELOTransmitter(YAWorkbookDocObject* document, LinkDesignContext& context)
    : ELObject("TRANSMITTER", document), context(context) {
    DeclareParameter(paOutput, "PA Output", kPaOutput);
    DeclareParameter(paLevel, "PA Level", kPaLevel);
    DeclareParameter(paLevelLow, "PA Level(Low)", kPaLevelLow);
    DeclareParameter(paRamp, "PA Ramp", kPaRamp);
    DeclareParameter(antennaGain, "Antenna Gain", kAntennaGain);
    DeclareParameter(extPaGain, "Ext PA Gain", kExtPaGain);
    DeclareParameter(extPaCurrent, "Ext PA Current", kExtPaCurrent);
    DeclareParameter(filterLoss, "Filter Loss", kFilterLoss);
    DeclareParameter(dataPattern, "Data Pattern", kDataPattern);

    LinkDesignContext::ModelLinks links;
    links.node = this;
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    links.writeProgrammingIni = [this](SimpleIniFile& ini) { WriteProgrammingIni(ini); };
    LinkDesignContext::TransmitterHooks hooks;
    // The hook reports whether the PA level took the value.
    hooks.setPaLevel = [this](double dBm) { return paLevel.SetUserValue(dBm) != 0; };
    context.Register(this, std::move(links), std::move(hooks));
}

ELOTransmitter::~ELOTransmitter() {
    context.Unregister(this);
}

bool ELOTransmitter::HasExternalPa() const {
    return context.Spec().HasDesignFlag(DesignSpecification::ExternalPa);
}

void ELOTransmitter::Recompute(YARecalcManager* run, int forced) {
    // Warnings are rebuilt from scratch on each run.
    warnings = 0;
    const DesignSpecification& spec = context.Spec();
    if (linkmodel::ReloadRequested(spec) || forced) {
        // The mode must be set before the tables and the labels, which depend on it.
        // DetectPAOutputVariants also reloads the tables.
        SetPAMode();
        DetectPAOutputVariants();
        UpdateExternalPAState();
        UpdateParameterStates();
    }
    // The previous channel frequency is kept when the context gives none.
    channelFrequency =
        linkmodel::NumberOr(context, DesignContext::Model::Frequency, "Frequency", channelFrequency);

    if (paMode == kAskMode) {
        ELOWizData* wiz = context.WizData();
        // The wizard's desired depth wins over the design record's, and the achieved depth is
        // written back to the wizard.
        const double depth = wiz ? wiz->desiredDepth.value : spec.desiredDepth;
        const AskLevels a = ChooseAskLowLevel(paLevelLow, paLevel.value, depth);
        paLevelLow.SetValue(a.low, 1);
        achievedDepth = a.achievedDepth;
        if (wiz) wiz->actualDepth.SetValue(achievedDepth, 1);
        if (!a.reachable) warnings |= kDepthUnreachable;
    }
    const int code = spec.modulation;
    // Codes 9, 11 and 12 with the alternating pattern raise a warning.
    if ((code == 9 || code == 11 || code == 12) && dataPattern.GetSelectedId() == kAlternatingPattern)
        warnings |= kPatternNotBinary;
    if (warnings && run) run->AddWarningSource(this);

    // The ramp is recomputed on every run from the PA level's list index.
    ramp.paSetting = paLevel.GetDiscreteIndex();
    ComputePaRamp(spec.chipCode, static_cast<int>(paRamp.value), spec.dataRate, ramp);
}

bool ELOTransmitter::SetPAMode() {
    const int code = context.Spec().modulation;
    int mode = paMode;
    // Codes outside 0..12 keep the current mode.
    if (code == 0)
        mode = kAskMode;
    else if (code == 1 || code == 2)
        mode = kOokMode;
    else if (code >= 3 && code <= 11)
        mode = kFskMode;
    else if (code == 12)
        mode = kDsssMode;
    const bool changed = mode != paMode;
    paMode = mode;
    return changed;
}

void ELOTransmitter::DetectPAOutputVariants() {
    Vector<double> probe;
    const LibraryObject* aux = context.ChipAuxData();
    // Bit 1 is set when the chip data has a non-empty "Ic_Single" vector.
    outputVariants = aux && aux->GetDoubleVector("Ic_Single", probe) > 0 ? 1 : 0;
    LoadPATables();
}

void ELOTransmitter::LoadPATables() {
    const LibraryObject* aux = context.ChipAuxData();
    std::string icName = "Ic", poutName = "Pout";
    // The plain table names remain unless the chip has output variants and output 1 or 2 is
    // selected.
    if (outputVariants & 1) {
        const int id = paOutput.GetSelectedId();
        if (id == 1) {
            icName = "Ic_Single";
            poutName = "Pout_Single";
        } else if (id == 2) {
            icName = "Ic_Diff";
            poutName = "Pout_Diff";
        }
    }
    Vector<double> pout, levels, rampTable, measured;
    supplyCurrent.Clear();
    if (aux) {
        aux->GetDoubleVector(icName, supplyCurrent);
        aux->GetDoubleVector(poutName, pout);
        aux->GetDoubleVector("PA_Ramp", rampTable);
        aux->GetDoubleVector("FreqPull", measured);
    }
    // With fewer than two power points, the level list stays empty and the levels become free
    // values.
    if (pout.Size() >= 2) ResampleToUnitGrid(pout, levels);
    paLevel.SetDiscreteList(levels);
    paLevelLow.SetDiscreteList(levels);
    if (levels.Size() > 0) {
        // A level that is not on the chip's list moves to the nearest one;
        // one the user set says so.
        for (ELDouble* level : {&paLevel, &paLevelLow}) {
            const double nearest = level->NearestDiscreteValue(level->value);
            if (nearest != level->value)
                level->ReplaceUserValue(nearest, "The PA levels of this output do not include " +
                                                     level->FormatTypedNumber(level->value));
        }
    } else {
        // Without a table the levels are free values.
        paLevel.flags &= ~ELDouble::HasList;
        paLevelLow.flags &= ~ELDouble::HasList;
    }
    paLevel.format = kTwoDecimals;
    paLevelLow.format = kTwoDecimals;
    paLevel.SetValue(paLevel.value, 1);
    paLevelLow.SetValue(paLevelLow.value, 1);

    // The ramp is marked off here, and ComputePaRamp switches it on again in Recompute.
    ramp.tablePresent = rampTable.Size() > 0 ? 1 : 0;
    ramp.active = 0;
    if (rampTable.Size() > 0) {
        paRamp.SetDiscreteList(rampTable);
        paRamp.SetValue(paRamp.NearestDiscreteValue(paRamp.value), 1);
    }
    ramp.amplitudes.dimension(levels.Size());
    // Each level becomes a linear amplitude: 0 dBm gives 1, and 20 dBm gives 10.
    for (int i = 0; i < levels.Size(); ++i) ramp.amplitudes[i] = std::pow(10.0, levels[i] / 20.0);
    Vector<double> pulledTable;
    if (measured.Size() >= 2) ResampleToUnitGrid(measured, pulledTable);
    // For the fixed-pulling chips, the pulling table is sized to the level count.
    BuildPullingTable(context.Spec().chipCode, ramp.amplitudes.Size(), pulledTable, ramp.pulling);
}

void ELOTransmitter::UpdateExternalPAState() {
    const bool on = HasExternalPa();
    bool changed = linkmodel::ShowRow(*this, "External PA", on);
    changed |= linkmodel::ShowRow(extPaGain, on);
    changed |= linkmodel::ShowRow(extPaCurrent, on);
    // The gain always follows the design record. It is not editable, and UpdateFromView refuses
    // its id.
    if (on) extPaGain.SetValue(context.Spec().extPaGain, 1);
    if (changed) linkmodel::RelayoutRows(*this);
}

void ELOTransmitter::ApplyRowStates() {
    const bool lowShown = paMode == kAskMode;
    bool changed = linkmodel::ShowRow(paLevelLow, lowShown);
    changed |= linkmodel::ShowRow(paOutput, (outputVariants & 1) != 0);
    changed |= linkmodel::ShowRow(paRamp, ramp.tablePresent != 0);
    const bool ext = HasExternalPa();
    changed |= linkmodel::ShowRow(*this, "External PA", ext);
    changed |= linkmodel::ShowRow(extPaGain, ext);
    changed |= linkmodel::ShowRow(extPaCurrent, ext);
    // The rows are laid out again when any row's visibility changed or the low row's state differs
    // from the last run.
    if (changed || lowShown != lowRowShown) linkmodel::RelayoutRows(*this);
    lowRowShown = lowShown;
}

void ELOTransmitter::UpdateParameterStates() {
    switch (paMode) {
    case kAskMode:
        paLevel.SetLabel("PA Level (High)");
        paLevelLow.SetLabel("PA Level (Low)");
        paLevelLow.SetEditable(false);
        break;
    case kOokMode:
        paLevel.SetLabel("PA Level (Peak)");
        break;
    default:
        paLevel.SetLabel("PA Level");
        break;
    }
    extPaGain.SetEditable(false);
    ApplyRowStates();
}

void ELOTransmitter::OnListViewAttached(EdListModel* view) {
    if (view) ApplyRowStates();
}

int ELOTransmitter::UpdateFromView(int id) {
    if (id == kExtPaGain) return 0; // follows the design record
    // Changing the output selects other table names, so the tables are reloaded before notifying.
    if (id == kPaOutput) {
        LoadPATables();
    } else if (id <= 0 || (id > kPaOutput && id <= linkmodel::kTemplateIds)) {
        return 0;
    }
    NotifyChanged(1);
    return 1;
}

int ELOTransmitter::ReportStandingWarnings() {
    if (warnings & kDepthUnreachable) linkmodel::ReportWarning(*this, msg::kAskDepthUnreachable);
    if (warnings & kPatternNotBinary) linkmodel::ReportWarning(*this, msg::kPatternNotBinary);
    return warnings != 0 ? 1 : 0;
}

double ELOTransmitter::GetOutputPower() {
    // The gain counts only when the design has an external PA.
    const double g = HasExternalPa() ? extPaGain.value : 0.0;
    return AverageOutputPower(context.Spec().modulation, paLevel.value, paLevelLow.value, filterLoss.value,
                              g);
}

double ELOTransmitter::GetRadiatedPower() {
    const double g = HasExternalPa() ? extPaGain.value : 0.0;
    // Only the high or peak level counts. The sum is converted from dBm to watts: 20 dB in total
    // gives 10^(2 - 3) = 0.1 W.
    return std::pow(10.0, (g + paLevel.value - filterLoss.value + antennaGain.value) / 10.0 - 3.0);
}

double ELOTransmitter::GetSupplyCurrent() {
    // The value interpolated from the supply-current table at the PA level is scaled by 0.001
    // before the external PA current is added.
    double current = InterpolateClamped(paLevel.value, supplyCurrent) * 0.001;
    if (HasExternalPa()) current += extPaCurrent.value;
    return current;
}

std::string ELOTransmitter::GetParameterText(int which) {
    switch (which) {
    case 1:
        return antennaGain.text;
    case 2:
        return filterLoss.text;
    case 3:
        return HasExternalPa() ? extPaGain.text : std::string("N/A");
    case 4:
        return extPaCurrent.text;
    default:
        return {};
    }
}

double ELOTransmitter::GetAskFrequencyPull() {
    // The settings nearest to the two levels (0 without a list).
    const int sh = paLevel.NearestDiscreteIndex();
    const int sl = paLevelLow.NearestDiscreteIndex();
    // Example: settings 63 and 0 at 1e9 Hz give -265000 - 0 = -265000 Hz.
    return channelFrequency * PaSettingPulling(sl) - channelFrequency * PaSettingPulling(sh);
}

void ELOTransmitter::WriteProgrammingIni(SimpleIniFile& ini) {
    ini.SetSection("Tx");
    ini.SetInt("PALevel", paLevel.GetDiscreteIndex());
    // Levels are written as list indexes, and the low level only in ASK mode.
    if (paMode == kAskMode) ini.SetInt("PALevelLow", paLevelLow.GetDiscreteIndex());
    ini.ClearCurrentSection();
}

void ELOTransmitter::Serialize(qw::Archive& ar) {
    int version = kRecordVersion;
    if (ar.IsStoring()) {
        ar.WriteUInt16(kRecordVersion);
        ar.WriteInt32(paMode);
        ar.WriteDouble(achievedDepth);
        ar.WriteInt32(reserved);
        ar.WriteInt32(outputVariants);
    } else {
        version = ar.ReadUInt16();
        paMode = ar.ReadInt32();
        achievedDepth = ar.ReadDouble();
        reserved = ar.ReadInt32();
        // A version 1 record has no output-variant field and ends after the data pattern. The
        // later four parameters then keep their current values.
        outputVariants = version >= 2 ? ar.ReadInt32() : 0;
    }
    paLevel.Serialize(ar);
    paLevelLow.Serialize(ar);
    antennaGain.Serialize(ar);
    filterLoss.Serialize(ar);
    dataPattern.Serialize(ar);
    // The PA output, ramp and external PA came with record version 2.
    if (version < 2) return;
    paOutput.Serialize(ar);
    paRamp.Serialize(ar);
    extPaGain.Serialize(ar);
    extPaCurrent.Serialize(ar);
}
