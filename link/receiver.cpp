/*
 * Models the receive side of a chip-based link. FillModeTable loads the chip's receive data,
 * modes, IF bandwidth list, degradation tables and demodulators, and ApplyRxMode turns the
 * selected mode into read-only settings and a calculated sensitivity. Recompute, the regular entry
 * point, rebuilds that table when a reload is requested or forced, then sets the IF bandwidth, the
 * default demodulator and the external-LNA benefit, and records warnings that
 * ReportStandingWarnings later reports. The chip data, mode list, defaultDemodulator and
 * calculatedSensitivity are the state these steps share.
 */
#include "link/receiver.h"

#include "elements/library_object.h"
#include "framework/ini_text.h"
#include "framework/message_texts.h"
#include "framework/numeric_helpers.h"
#include "framework/recalc_manager.h"
#include "link/link_design_context.h"
#include "link/link_model_support.h"
#include "link/wizard_data.h"
#include "platform/archive.h"
#include "pll/design_spec.h"

#include <algorithm>

// Unlike the radio link, no connectSources callback is registered; the context gets only the
// serialize and programming-INI callbacks, and the destructor unregisters them.
ELOReceiver::ELOReceiver(YAWorkbookDocObject* document, LinkDesignContext& context)
    : ELObject("RECEIVER", document), context(context) {
    DeclareParameter(heading, "Receiver", kHeading);
    DeclareParameter(antennaGain, "Antenna Gain", kAntennaGain);
    DeclareParameter(filterLoss, "Filter Loss", kFilterLoss);
    DeclareParameter(extLnaGain, "Ext LNA Gain", kExtLnaGain);
    DeclareParameter(extLnaNf, "Ext LNA NF", kExtLnaNf);
    DeclareParameter(extLnaCurrent, "Ext LNA Current", kExtLnaCurrent);
    DeclareParameter(sensBenefit, "Sens. Benefit", kSensBenefit);
    DeclareParameter(ifFrequency, "IF Frequency", kIfFrequency);
    DeclareParameter(ifBandwidth, "IF Bandwidth", kIfBandwidth);
    DeclareParameter(rxMode, "Rx Mode", kRxMode);
    DeclareParameter(lnaMode, "LNA Mode", kLnaMode);
    DeclareParameter(lnaGain, "LNA Gain", kLnaGain);
    DeclareParameter(mixerLinearity, "Mixer Linearity", kMixerLinearity);
    DeclareParameter(sensitivity, "Sensitivity", kSensitivity);
    DeclareParameter(inputIp3, "Input IP3", kInputIp3);
    DeclareParameter(rxCurrent, "Rx Current", kRxCurrent);
    DeclareParameter(demodulator, "Demodulator", kDemodulator);

    LinkDesignContext::ModelLinks links;
    links.node = this;
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    links.writeProgrammingIni = [this](SimpleIniFile& ini) { WriteProgrammingIni(ini); };
    context.Register(this, std::move(links));
}

ELOReceiver::~ELOReceiver() {
    context.Unregister(this);
}

bool ELOReceiver::HasExternalLna() const {
    return context.Spec().HasDesignFlag(DesignSpecification::ExternalLna);
}

void ELOReceiver::Recompute(YARecalcManager* run, int forced) {
    // Cleared on every pass, so only this pass's conditions are reported.
    warnings = 0;
    const DesignSpecification& spec = context.Spec();
    // A reload or forced pass re-checks the receiver, refreshes the external LNA rows and sets
    // forced so the mode table is rebuilt below.
    if (linkmodel::ReloadRequested(spec) || forced) {
        if (linkmodel::DisableWithoutReceiver(*this, heading, receiverFlags, kDisabled, spec)) return;
        UpdateExternalLNAState();
        forced = 1;
    }
    if (IsDisabled()) return;
    if (forced) FillModeTable();

    // IF bandwidth: the next list entry above what the signal needs, unless
    // the user chose one (then only a warning when it is too narrow).
    const double needed = context.ReceiverBandwidth();
    // A bandwidth the user entered is kept and only flagged when the signal needs more. Otherwise
    // the discrete search picks the entry above the need; if the need exceeds every entry there is
    // none, and the largest entry is used.
    if (ifBandwidth.Has(ELDouble::UserValue)) {
        if (needed > ifBandwidth.value) warnings |= kIfBandwidthTooNarrow;
    } else {
        double above = 0.0;
        if (!ifBandwidth.AdjacentDiscreteValue(above, needed, 1)) above = ifBandwidth.GetMaxValue();
        ifBandwidth.SetCalculatedValue(above);
    }

    // The default applies only when the user made no choice and the demodulator table gave a
    // default, an id of 0 or more.
    if (!demodulator.Has(ELModel::UserChoice) && defaultDemodulator >= 0)
        demodulator.SetCalculatedChoice(defaultDemodulator);

    const int code = spec.modulation;
    // Each pass starts from the mode's calculatedSensitivity, so the demodulator penalty is added
    // once and never accumulates. Modulation codes 3 .. 5 can take the penalty and count as FSK,
    // codes 6 .. 12 count as FSK without it, and any other code does neither.
    double s = calculatedSensitivity;
    bool fsk = false;
    if (code >= 3 && code <= 5) {
        // No demodulator on offer means no default to compare with: no penalty.
        if (defaultDemodulator >= 0 && demodulator.GetSelectedId() != defaultDemodulator)
            s += kNonDefaultDemodulatorPenalty;
        fsk = true;
    } else if (code >= 6 && code <= 12) {
        fsk = true;
    }
    linkmodel::SetCalculated(sensitivity, s);

    // The benefit, which the radio link subtracts from the sensitivity, is recomputed only while
    // the design has an external LNA. It comes from the LNA's noise figure and gain and the chip's
    // receive noise figure.
    if (HasExternalLna())
        sensBenefit.SetValue(ExternalLnaBenefit(extLnaNf.value, extLnaGain.value, chipData.nfRx), 1);

    const ELOWizData* wiz = context.WizData();
    // The low-index warning needs both an FSK code and wizard data. Any warning registers this
    // object as a warning source when a manager is given.
    if (fsk && wiz && wiz->modulationIndex.value < 0.3) warnings |= kIndexTooLow;
    if (warnings && run) run->AddWarningSource(this);
}

int ELOReceiver::FillModeTable() {
    const DesignSpecification& spec = context.Spec();
    RxChipData d;
    // Without chip receive data nothing is changed, and 1 is still returned.
    if (!GetRxChipData(spec.chipCode, d)) return 1;
    // The mode, its user state and the demodulator choice are captured before the tables are
    // replaced, so they can be selected again afterwards.
    const std::string previousMode = rxMode.text;
    const ELModel::UserState chosenMode = rxMode.SaveUser();
    const bool userDemodulator = demodulator.Has(ELModel::UserChoice);
    const int previousDemodulator = demodulator.GetSelectedId();
    // A design just read has the demodulator's name but not yet its table.
    const std::string previousDemodulatorText = demodulator.text;

    // Cleared first so that a chip without auxiliary data does not keep the previous chip's
    // tables.
    fskDegradation.Clear();
    ookDegradation.Clear();
    if (d.auxDegradation) {
        if (const LibraryObject* aux = context.ChipAuxData()) {
            aux->GetDoubleVector("FSKdegrad", fskDegradation);
            aux->GetDoubleVector("OOKdegrad", ookDegradation);
        }
        // A chip without its tables keeps constants of 0 dB.
        d.kFsk = InterpolateClamped(spec.dataRate, fskDegradation);
        d.kOok = InterpolateClamped(spec.dataRate, ookDegradation);
    }
    chipData = d;
    modes = d.modes;
    // ApplyRowStates reads this bit to show or hide the LNA gain row.
    if (d.lnaGainRow)
        receiverFlags |= kLnaGainRowShown;
    else
        receiverFlags &= ~kLnaGainRowShown;

    // FillRxModeChoice selects the first mode, and the earlier mode's name overrides that when the
    // new list has it. The user state is restored before ApplyRxMode, which here keeps a
    // user-entered sensitivity.
    FillRxModeChoice();
    // The mode in use stays in use when the chip offers it again (a Recalc All
    // after opening a design must not switch it).
    if (!previousMode.empty()) rxMode.SelectText(previousMode, 1);
    rxMode.RestoreUser(chosenMode);
    ApplyRxMode(true);

    // The chip's bandwidth list is copied into the Vector type that SetDiscreteList takes.
    Vector<double> bandwidths;
    bandwidths.dimension(static_cast<int>(d.ifBandwidths.size()));
    for (int i = 0; i < bandwidths.Size(); ++i) bandwidths[i] = d.ifBandwidths[static_cast<std::size_t>(i)];
    ifBandwidth.SetDiscreteList(bandwidths);
    ifFrequency.SetValue(d.ifFrequency, 1);

    const DemodulatorTable table = GetDemodulators(spec.chipCode, spec.modulation);
    // A pair the chip does not list has no default: none is left over from
    // the previous chip or modulation.
    defaultDemodulator = table.defaultId;
    // The user-choice and unlinked flags are captured before SetIdTable and put back only when the
    // earlier demodulator is found again.
    const std::uint32_t choiceFlags = demodulator.flags & (ELModel::UserChoice | ELModel::Unlinked);
    demodulator.SetIdTable(table.entries.data(), static_cast<int>(table.entries.size()), 0);
    // A known id is matched by id; a design just read has only the name, which is matched by text.
    const bool found = previousDemodulator >= 0 ? demodulator.SelectId(previousDemodulator) != 0
                                                : demodulator.SelectText(previousDemodulatorText, 1) != 0;
    // Without a user choice neither branch runs, and Recompute later sets the default demodulator
    // as a calculated choice.
    if (userDemodulator && found) {
        demodulator.flags |= choiceFlags;
        demodulator.RefreshState();
    } else if (userDemodulator) {
        // The chip offers other demodulators for this modulation: the user's
        // choice gives way to the default.
        demodulator.flags &= ~(ELModel::UserChoice | ELModel::Unlinked);
        demodulator.replacedNote =
            "The chip has no \"" + previousDemodulatorText + "\" demodulator for " + spec.GetModulationName();
        demodulator.RefreshState();
    }
    return 1;
}

// Names go in mode order, so the choice's selected index is also the index into modes that
// ApplyRxMode uses.
void ELOReceiver::FillRxModeChoice() {
    std::vector<std::string> names;
    for (const RxMode& m : modes) names.push_back(m.name);
    rxMode.flags |= ELModel::ListMode;
    rxMode.SetOptions(&names, 1);
    rxMode.SelectIndex(0, 1);
}

void ELOReceiver::ApplyRxMode(bool keepUserSensitivity) {
    if (modes.empty()) return;
    // An out-of-range selection is clamped: -1 takes the first mode, and 5 with three modes takes
    // the last.
    const int i = std::clamp(rxMode.selectedIndex, 0, static_cast<int>(modes.size()) - 1);
    const RxMode& m = modes[static_cast<std::size_t>(i)];
    lnaMode.SelectIndex(m.lnaMode, 1);
    lnaGain.SelectIndex(m.lnaGain, 1);
    mixerLinearity.SelectIndex(m.mixerLinearity, 1);
    inputIp3.SetValue(m.inputIp3, 1);
    rxCurrent.SetValue(m.current, 1);

    const DesignSpecification& spec = context.Spec();
    const ELOWizData* wiz = context.WizData();
    const double depth = wiz ? wiz->desiredDepth.value : spec.desiredDepth;
    bool fsk = false;
    // Sensitivity is the noise-limited figure plus the chosen mode's offset from the first mode:
    // with -105 dBm for the first and -102 dBm for the chosen mode, 3 dB is added. The depth comes
    // from the wizard when it exists, otherwise from the specification.
    double s = NoiseLimitedSensitivity(spec.modulation, spec.dataRate, depth, chipData, fsk);
    s += m.sensitivity - modes[0].sensitivity;
    if (fsk) {
        // FSK adds an index degradation, using an index of at least 0.3, or 0.7 when there is no
        // wizard.
        const double h = wiz ? wiz->modulationIndex.value : 0.7;
        s += FskIndexDegradation(spec.modulation, std::max(h, 0.3));
    }
    calculatedSensitivity = s;
    // With keepUserSensitivity false, as when the user picks a mode, a user-entered sensitivity
    // drops back to the linked value.
    if (!keepUserSensitivity) sensitivity.RevertToLinked(0);
    ApplyRowStates();
}

void ELOReceiver::UpdateExternalLNAState() {
    // While the LNA is on, its gain and noise figure are copied from the design specification.
    // Rows are laid out again only if some visibility changed.
    const bool on = HasExternalLna();
    bool changed = linkmodel::ShowRow(*this, "External LNA", on);
    for (ELDouble* p : {&extLnaGain, &extLnaNf, &extLnaCurrent, &sensBenefit})
        changed |= linkmodel::ShowRow(*p, on);
    if (on) {
        extLnaGain.SetValue(context.Spec().extLnaGain, 1);
        extLnaNf.SetValue(context.Spec().extLnaNoiseFigure, 1);
    }
    if (changed) linkmodel::RelayoutRows(*this);
}

// UpdateParameterStates, OnListViewAttached and ApplyRxMode all use this, and the LNA gain row
// follows the kLnaGainRowShown bit set from the chip data.
void ELOReceiver::ApplyRowStates() {
    bool changed = linkmodel::ShowRow(lnaGain, (receiverFlags & kLnaGainRowShown) != 0);
    changed |= linkmodel::ShowRow(heading, !IsDisabled());
    const bool ext = HasExternalLna();
    changed |= linkmodel::ShowRow(*this, "External LNA", ext);
    for (ELDouble* p : {&extLnaGain, &extLnaNf, &extLnaCurrent, &sensBenefit})
        changed |= linkmodel::ShowRow(*p, ext);
    if (changed) linkmodel::RelayoutRows(*this);
}

// Of these rows, only mode, sensitivity, IF bandwidth and demodulator are left editable or
// linkable for the user. Settings derived from the mode and the LNA figures become read-only and
// lose Linkable. Sensitivity is set to its own value again after its format changes.
void ELOReceiver::UpdateParameterStates() {
    ifFrequency.SetEditable(false);
    ifFrequency.flags &= ~ELDouble::Linkable;
    rxMode.SetEditable(true);
    lnaMode.SetEditable(false);
    lnaGain.SetEditable(false);
    mixerLinearity.SetEditable(false);
    sensitivity.flags |= ELDouble::Linkable;
    sensitivity.format = ELDouble::FormatFixed | 1u;
    sensitivity.SetValue(sensitivity.value, 1);
    for (ELDouble* p : {&inputIp3, &rxCurrent, &sensBenefit, &extLnaGain, &extLnaNf}) {
        p->SetEditable(false);
        p->flags &= ~ELDouble::Linkable;
    }
    ifBandwidth.flags |= ELDouble::Linkable;
    demodulator.flags |= ELModel::Linkable;
    for (ELDouble* p : {&sensitivity, &ifBandwidth}) p->RefreshState();
    demodulator.RefreshState();
    ApplyRowStates();
}

void ELOReceiver::OnListViewAttached(EdListModel* view) {
    if (view) ApplyRowStates();
}

// Picking a mode reapplies it without keeping a user sensitivity. The listed ids and any id above
// kTemplateIds notify a change and return 1; other ids return 0.
int ELOReceiver::UpdateFromView(int id) {
    switch (id) {
    case kRxMode:
        // A mode the user picks brings its own sensitivity.
        ApplyRxMode(false);
        NotifyChanged(1);
        return 1;
    case kAntennaGain:
    case kFilterLoss:
    case kIfFrequency:
    case kIfBandwidth:
    case kSensitivity:
    case kDemodulator:
    case kExtLnaCurrent:
        NotifyChanged(1);
        return 1;
    default:
        if (id > linkmodel::kTemplateIds) {
            NotifyChanged(1);
            return 1;
        }
        return 0;
    }
}

// Reports the bits set by the last Recompute and returns 1 when at least one was set.
int ELOReceiver::ReportStandingWarnings() {
    if (warnings & kIndexTooLow) linkmodel::ReportWarning(*this, msg::kModIndexTooLow);
    if (warnings & kIfBandwidthTooNarrow) linkmodel::ReportWarning(*this, msg::kIfBandwidthTooNarrow);
    return warnings != 0 ? 1 : 0;
}

// The radio link uses this numbering for its labels and notes: 1 antenna gain, 2 mode, 3
// sensitivity, 4 filter loss. Numbers 5 to 7 give N/A without an external LNA, 8 gives the LNA
// current regardless, and any other number gives an empty string.
std::string ELOReceiver::GetParameterText(int which) {
    const bool ext = HasExternalLna();
    switch (which) {
    case 1:
        return antennaGain.text;
    case 2:
        return rxMode.text;
    case 3:
        return sensitivity.text;
    case 4:
        return filterLoss.text;
    case 5:
        return ext ? extLnaGain.text : std::string("N/A");
    case 6:
        return ext ? extLnaNf.text : std::string("N/A");
    case 7:
        return ext ? sensBenefit.text : std::string("N/A");
    case 8:
        return extLnaCurrent.text;
    default:
        return {};
    }
}

void ELOReceiver::WriteProgrammingIni(SimpleIniFile& ini) {
    ini.SetSection("Rx");
    ini.SetInt("LNA_MODE", lnaMode.GetSelectedId());
    ini.SetInt("LNA_GAIN", lnaGain.GetSelectedId());
    ini.SetInt("MIXER_LINEARITY", mixerLinearity.GetSelectedId());
    // The IF bandwidth is written as its index in the discrete list, the other settings as
    // selected ids.
    ini.SetInt("IF_BW", ifBandwidth.GetDiscreteIndex());
    ini.SetInt("DEMOD", demodulator.GetSelectedId());
    ini.ClearCurrentSection();
}

void ELOReceiver::Serialize(qw::Archive& ar) {
    // When storing, version is kRecordVersion, so the same test below decides both what is written
    // and what is read.
    int version = kRecordVersion;
    if (ar.IsStoring()) {
        ar.WriteUInt16(kRecordVersion);
        ar.WriteInt32(receiverFlags);
        ar.WriteInt32(reservedInt);
        ar.WriteDouble(reservedDouble);
        ar.WriteDouble(calculatedSensitivity);
        ar.WriteInt32(static_cast<std::int32_t>(modes.size()));
        for (RxMode& m : modes) m.Serialize(ar);
    } else {
        // Header values and modes go into locals and are assigned only after the whole mode list
        // has been read. The count is bounded by 4096 and by the minimum record size.
        version = ar.ReadUInt16();
        const int flags = ar.ReadInt32();
        const int resInt = ar.ReadInt32();
        const double resDouble = ar.ReadDouble();
        const double calc = ar.ReadDouble();
        // A mode record takes at least 39 bytes (version, empty name, 3 ints, 3 doubles).
        const int n = ar.ReadCount(4096, 39, "receiver modes");
        std::vector<RxMode> read(static_cast<std::size_t>(n));
        for (RxMode& m : read) m.Serialize(ar);
        receiverFlags = flags;
        reservedInt = resInt;
        reservedDouble = resDouble;
        calculatedSensitivity = calc;
        modes = std::move(read);
    }
    antennaGain.Serialize(ar);
    filterLoss.Serialize(ar);
    ifFrequency.Serialize(ar);
    ifBandwidth.Serialize(ar);
    rxMode.Serialize(ar);
    lnaMode.Serialize(ar);
    lnaGain.Serialize(ar);
    mixerLinearity.Serialize(ar);
    sensitivity.Serialize(ar);
    inputIp3.Serialize(ar);
    rxCurrent.Serialize(ar);
    demodulator.Serialize(ar);
    // The external LNA came with record version 2.
    if (version >= 2) {
        extLnaGain.Serialize(ar);
        extLnaNf.Serialize(ar);
        extLnaCurrent.Serialize(ar);
        sensBenefit.Serialize(ar);
    }
}
