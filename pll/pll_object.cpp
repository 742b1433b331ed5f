#include "pll/pll_object.h"

#include "elements/param_value.h"
#include "framework/ini_text.h"
#include "framework/param_list.h"
#include "framework/shared_constants.h"
#include "platform/archive.h"
#include "platform/messages.h"
#include "pll/design_context.h"
#include "pll/design_spec.h"
#include "pll/pll_setup.h"

#include <cmath>
#include <numbers>

namespace {

constexpr std::uint32_t kCounterFormat = 0x2000073; // 3 to 7 significant digits

const CStringWithID kDoublerTable[] = {{0, "Off"}, {1, "On"}};

bool Given(const ParamValue& v) {
    return !v.IsNotUsed() && !v.IsDefault();
}

// The chip's largest reference division is above 1 (so the R counter is a
// setting at all).
bool HasRCounter(const SynthChipContext& chip) {
    if (chip.capabilityFlags & SynthChipContext::FixedRCounter) return chip.rMin.value > 1.0;
    if (Given(chip.rMax)) return chip.rMax.value > 1.0;
    if (chip.rCounterBits.IsDefault()) return true;
    return std::ldexp(1.0, TruncToInt(chip.rCounterBits.value)) - 1.0 > 1.0;
}

void ShowRow(ELVariable& p, bool on) {
    if (p.row) p.row->shown = on ? 1 : 0;
}

} // namespace

double ChannelRangeCentre(double first, double last) {
    if (first > 0.0 && last / first > 1.3) return std::sqrt(first * last);
    return (first + last) / 2.0;
}

ELO_PLL::ELO_PLL(YAWorkbookDocObject* document, DesignContext& context)
    : ELObject("PLL_VCO", document), context_(context) {
    DeclareParameter(header, "PLL / VCO", kHeader);
    DeclareParameter(designFreq, "Design Freq", kDesignFreq);
    DeclareParameter(rCounter, "R Counter", kRCounter);
    DeclareParameter(refDoubler, "Ref Doubler", kRefDoubler);
    DeclareParameter(pdFreq, "PD Freq", kPdFreq);
    DeclareParameter(icp, "Icp", kIcp);
    DeclareParameter(phaseNoiseFom, "Phase Noise FOM", kPhaseNoiseFom);
    DeclareParameter(leakage, "Leakage", kLeakage);
    DeclareParameter(spareChoice, "", kSpareChoice);
    DeclareParameter(band, "Band", kBand);
    DeclareParameter(vcoAdjust, "VCO Adjust", kVcoAdjust);
    header.text = "PLL / VCO";
    refDoubler.SetIdTable(kDoublerTable, 2, 0);
    rCounter.SetValue(1.0, 0);
    icp.SetValue(1e-3, 0);

    YADataLink::Connect(this, &context_);
    DesignContext::ModelLinks links;
    links.node = this;
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    links.writeProgrammingIni = [this](SimpleIniFile& ini) { WriteProgrammingIni(ini); };
    DesignContext::PLLHooks hooks;
    hooks.designFrequency = [this] { return designFreq.value; };
    hooks.pdFrequency = [this] { return pdFreq.value; };
    hooks.phaseDetectorGain = [this] { return GetPhaseDetectorGain(); };
    hooks.updateCounters = [this] { UpdateCounters(); };
    context_.Register(this, std::move(links), std::move(hooks));
}

ELO_PLL::~ELO_PLL() {
    context_.Unregister(this);
}

double ELO_PLL::GetPhaseDetectorGain() const {
    return icp.value / qw::kTwoPi;
}

int ELO_PLL::UpdateFromView(int id) {
    switch (id) {
    case kDesignFreq:
    case kPdFreq:
    case kIcp:
    case kBand:
    case kVcoAdjust:
        NotifyChanged(1);
        return 1;
    default:
        if (id > 0x10000) {
            NotifyChanged(1);
            return 1;
        }
        // The counters come from the design rules; the figure of merit from
        // the chip.
        return 0;
    }
}

int ELO_PLL::HandleViewEvent(int id, int kind, int) {
    if (id < kRCounter || id > kPdFreq || kind != ELDouble::kEventOwnerIcon) return 0;
    if (qw::WorkbookHost* host = document)
        host->PostToView(qw::WM_COMMAND_POST, kFrequencyWorksheetCommand, 0);
    return 1;
}

void ELO_PLL::UpdateParameterStates() {
    const bool dividerPath = context_.Spec().HasDesignFlag(DesignSpecification::DividerRecordPath);
    auto icon = [dividerPath](std::uint32_t& viewFlags) {
        if (dividerPath)
            viewFlags &= ~ELDouble::IconOwner;
        else
            viewFlags |= ELDouble::IconOwner;
    };
    pdFreq.SetEditable(false);
    pdFreq.flags &= ~ELDouble::Linkable;
    pdFreq.format = kCounterFormat;
    pdFreq.SetFormat(0, 1);
    icon(pdFreq.viewFlags);
    rCounter.SetEditable(false);
    rCounter.flags &= ~ELDouble::Linkable;
    icon(rCounter.viewFlags);
    refDoubler.SetEditable(false);
    if (dividerPath)
        refDoubler.flags &= ~ELModel::OwnerIcon;
    else
        refDoubler.flags |= ELModel::OwnerIcon;
    designFreq.SetEditable(true);
    designFreq.flags |= ELDouble::Linkable;
    designFreq.format = kCounterFormat;
    designFreq.SetFormat(0, 1);
    icp.SetEditable(true);
    icp.flags |= ELDouble::Linkable;
    leakage.SetEditable(true);
    leakage.flags &= ~ELDouble::Linkable;
    phaseNoiseFom.SetEditable(false);
    phaseNoiseFom.flags &= ~ELDouble::Linkable;
    ShowRows();
    for (ELDouble* p : {&pdFreq, &rCounter, &designFreq, &icp, &phaseNoiseFom}) p->RefreshState();
    refDoubler.RefreshState();
}

void ELO_PLL::ShowRows() {
    ShowRow(rCounter, rCounterShown_);
    ShowRow(refDoubler, refDoublerShown_);
}

void ELO_PLL::SetHeaderText(const std::string& text) {
    header.label = text;
    // The row's value cell shows the text too.
    if (!header.SelectText(text, true)) header.text = text;
    if (header.row) {
        header.row->caption = text;
        header.row->Invalidate();
    }
}

void ELO_PLL::ApplyChipData() {
    const DesignSpecification& spec = context_.Spec();
    SetHeaderText(spec.HasDesignFlag(DesignSpecification::ExternalVco) ? "PLL" : "PLL / VCO");
    const SynthChipContext* chip = spec.chipRecord.get();
    if (!chip) return; // a design without a chip is refused before it is planned
    phaseNoiseFom.SetFromParamValue(chip->phaseNoiseFOM);
    rsetValue = chip->rsetNominal.value;
    // The chip's currents are read again on every reload (a Recalc All, an
    // edit of the design record, the first run of an opened design); the
    // current the user chose stays while the chip offers it.
    const ELDouble::UserState userIcp = icp.SaveUser();
    const double chosen = icp.Has(ELDouble::Linkable) ? userIcp.reference : userIcp.value;
    icp.SetFromParamValue(chip->icp);
    if (icp.Has(ELDouble::HasList)) {
        icpBaseValues = icp.valueList;
    } else {
        icpBaseValues.dimension(1);
        icpBaseValues[0] = icp.value;
    }
    if (chip->icpSetType == 1) {
        // The currents scale with the set resistor: k = scale / (offset + Rset).
        const double denominator = chip->icpRsetOffset.value + rsetValue;
        const double k = denominator != 0.0 ? chip->icpRsetScale.value / denominator : 0.0;
        ParamValue scaled;
        scaled.SetFromELDouble(icp);
        if (scaled.HasTable()) {
            scaled.table.dimension(icpBaseValues.Size());
            for (int i = 0; i < icpBaseValues.Size(); ++i) scaled.table[i] = icpBaseValues[i] * k;
        } else {
            scaled.value = icpBaseValues[0] * k;
        }
        scaled.flags |= ParamValue::kDefined;
        icp.SetFromParamValue(scaled);
    }
    if (spec.HasChangeFlag(DesignSpecification::NewDesign) && icp.Has(ELDouble::HasList))
        icp.SetValue(icp.GetMaxValue(), 1);
    if (userIcp.bits & ELDouble::UserValue) {
        // A current picked from the list may have been typed as the list
        // shows it (three digits): the entry it names is the one meant.
        const double listed = icp.NearestDiscreteValue(chosen);
        if (!icp.Has(ELDouble::HasList) || std::fabs(listed - chosen) <= 0.005 * std::fabs(listed)) {
            icp.RestoreUser({chosen, chosen, userIcp.bits});
        } else {
            // Another chip: its largest current is taken, as for a new design.
            icp.SetValue(icp.GetMaxValue(), 1);
            icp.flags &= ~(ELDouble::UserValue | ELDouble::Unlinked);
            icp.replacedNote =
                "The chip does not offer " + icp.FormatTypedNumber(chosen) + "; its largest current is used";
            icp.RefreshState();
        }
    }
    cpOutMax = chip->cpOutMax.value;
    cpOutMin = chip->cpOutMin.value;
    rCounterShown_ = HasRCounter(*chip);
    refDoublerShown_ = chip->rMin.value < 1.0;
    ShowRows();
    if (listView) listView->UpdateRows();
}

void ELO_PLL::UpdateCounters() {
    PLLSetup setup;
    context_.GetPLLSetup(designFreq.value, setup);
    pdFreq.SetValue(setup.pdFrequency, 1);
    rCounter.SetValue(setup.rCounter, 1);
    refDoubler.SelectId(setup.doubler ? 1 : 0);
}

void ELO_PLL::Recompute(YARecalcManager*, int forced) {
    const DesignSpecification& spec = context_.Spec();
    const bool reload = spec.HasChangeFlag(DesignSpecification::kReloadMask);
    if (reload) ApplyChipData();
    // The counters follow the design frequency, which is settled first.
    // The user's value (kept aside while the program's is in force) stays
    // while it lies within the channels, both ends included.
    const double user = designFreq.Has(ELDouble::Linkable) ? designFreq.referenceValue : designFreq.value;
    if (designFreq.Has(ELDouble::UserValue) && spec.firstChannel <= user && user <= spec.lastChannel)
        designFreq.RestoreUserValue();
    else
        designFreq.SetCalculatedValue(ChannelRangeCentre(spec.firstChannel, spec.lastChannel));
    if (reload || forced) UpdateCounters();
    if (icp.Has(ELDouble::Linkable) && !icp.Has(ELDouble::UserValue) && icp.Has(ELDouble::HasList))
        icp.SetCalculatedValue(icp.GetMaxValue());
}

void ELO_PLL::WriteProgrammingIni(SimpleIniFile& ini) const {
    ini.SetSection("PLL");
    ini.SetInt("RefDivider", TruncToInt(rCounter.value));
    ini.SetInt("RefDoubler", const_cast<ELModel&>(refDoubler).GetSelectedId() == 1 ? 1 : 0);
    ini.SetInt("IcpIndex", icp.GetDiscreteIndex());
    const DesignSpecification& spec = context_.Spec();
    const int code = spec.chipCode;
    const SynthChipContext* chip = spec.chipRecord.get();
    if (code != 4120 && code != 4121 && code != 4122 && chip && !chip->prescaler.IsNotUsed()) {
        // The prescaler of the configuration the design was made for: the
        // option chosen for it, else the first option the chip offers.
        const ParamValue& p = chip->prescaler;
        double inUse = p.value;
        if (p.HasTable() && !p.Has(ParamValue::kChosen) && p.table.Size() > 0) inUse = p.table[0];
        ini.SetInt("Prescaler", TruncToInt(inUse));
    }
    ini.ClearCurrentSection();
}

void ELO_PLL::Serialize(qw::Archive& ar) {
    // One list for both directions, so that the order cannot drift apart.
    const auto parameters = [this, &ar] {
        header.Serialize(ar);
        designFreq.Serialize(ar);
        rCounter.Serialize(ar);
        refDoubler.Serialize(ar);
        pdFreq.Serialize(ar);
        icp.Serialize(ar);
        phaseNoiseFom.Serialize(ar);
        leakage.Serialize(ar);
        spareChoice.Serialize(ar);
        band.Serialize(ar);
        vcoAdjust.Serialize(ar);
    };
    if (ar.IsStoring()) {
        ar.WriteUInt16(kRecordVersion);
        ar.WriteInt32(auxInt);
        ar.WriteDouble(rsetValue);
        parameters();
        icpBaseValues.Serialize(ar);
        return;
    }
    const std::uint16_t version = ar.ReadUInt16();
    const std::int32_t aux = ar.ReadInt32();
    const double rset = ar.ReadDouble();
    if (version >= 2) {
        parameters();
        Vector<double> base;
        base.Serialize(ar);
        icpBaseValues = std::move(base);
    }
    auxInt = aux;
    rsetValue = rset;
}
