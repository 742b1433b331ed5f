/*
 * Models the design's crystal oscillator as a workbook element. The constructor registers it with
 * the DesignContext: callbacks for serialization and programming-file output, plus hooks to read
 * and set its frequency. The destructor unregisters it. On a reload change, Recompute runs
 * RefreshFromDesign, which takes the noise model from the chip's auxiliary data and the frequency
 * from the design. UpdateParameterStates then makes the frequency read-only.
 */
#include "pll/crystal_object.h"

#include "elements/library_object.h"
#include "framework/command_ids.h"
#include "framework/ini_text.h"
#include "framework/ranges.h"
#include "platform/archive.h"
#include "platform/messages.h"
#include "pll/design_context.h"
#include "pll/design_spec.h"
#include "pll/freq_plan.h"

#include <cmath>

namespace {

// The command posted to the view when the frequency's owner icon is clicked.
constexpr int kFrequencyWorksheetCommand = 33043;
constexpr std::uint32_t kCrystalFormat = 0x2000073; // 3 to 7 significant digits

} // namespace

// Returns dB: 10*log10((1+f0/(2*QL*f))^exponent * (1+corner/f)) + floor. For f0 = 10 MHz, QL =
// 1e4, exponent 2, corner 1000 at f = 500, this gives 10*log10(4*3) ≈ 10.8 above the floor.
double CrystalNoiseAt(double f, double f0, double QL, double exponent, double corner, double floor) {
    const double resonator = std::pow(1.0 + f0 / (2.0 * QL * f), exponent);
    return 10.0 * std::log10(resonator * (1.0 + corner / f)) + floor;
}

ELOCrystalOsc::ELOCrystalOsc(YAWorkbookDocObject* document, DesignContext& context)
    : ELObject("CRYSTAL_OSC", document), context_(context) {
    DeclareParameter(frequency, "Frequency", kFrequency);
    DeclareParameter(stability, "Stability", kStability);
    DeclareParameter(startupTime, "Startup Time", kStartupTime);
    // The registered callbacks capture `this`, so the destructor's Unregister keeps the context
    // from calling into a destroyed object.
    YADataLink::Connect(this, &context_);
    DesignContext::ModelLinks links;
    links.node = this;
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    links.writeProgrammingIni = [this](SimpleIniFile& ini) { WriteProgrammingIni(ini); };
    DesignContext::CrystalHooks hooks;
    hooks.frequency = [this] { return frequency.value; };
    hooks.setFrequency = [this](double hz) { frequency.SetValue(hz, 1); };
    context_.Register(this, std::move(links), std::move(hooks));
}

ELOCrystalOsc::~ELOCrystalOsc() {
    context_.Unregister(this);
}

double ELOCrystalOsc::NoiseAt(double f) const {
    if (!noiseValid) return kNoModel;
    return CrystalNoiseAt(f, frequency.value, QL, exponent, flickerCorner, floor);
}

void ELOCrystalOsc::FillCurve(const YARange& offsets, Vector<double>& out) const {
    const int n = offsets.GetCount();
    out.dimension(n);
    // With no model, each point gets -300 instead of NoiseAt's kNoModel.
    for (int i = 0; i < n; ++i) out[i] = noiseValid ? NoiseAt(offsets.PointValue(i)) : -300.0;
}

void ELOCrystalOsc::WriteProgrammingIni(SimpleIniFile& ini) const {
    ini.SetSection("PLL");
    // Written in MHz: a 10e6 Hz crystal is stored as 10.
    ini.SetDouble("CrystalFreq", frequency.value / 1e6);
    ini.ClearCurrentSection();
}

void ELOCrystalOsc::RefreshFromDesign() {
    // The three figures are read in turn, each only while those before it
    // were given; the model needs all three. A loaded Q that is not positive
    // would divide by zero, so it counts as not given.
    noiseValid = 0;
    if (const LibraryObject* aux = context_.ChipAuxData()) {
        double x = 0.0;
        if (aux->GetDouble("xtalQL", x) && x > 0.0) {
            QL = x;
            if (aux->GetDouble("xtal1onFcnr", x)) {
                flickerCorner = x;
                if (aux->GetDouble("xtalPNFloor", x)) {
                    floor = x;
                    noiseValid = 1;
                }
            }
        }
        // The exponent is read independently of the other three figures, so it is set even when
        // the model stays invalid, and it defaults to 2.
        exponent = aux->GetDouble("xtalExp", x) ? x : 2.0;
    } else {
        exponent = 2.0;
    }
    const DesignSpecification& spec = context_.Spec();
    const bool dividerPath = spec.HasDesignFlag(DesignSpecification::DividerRecordPath);
    // On the divider record path the frequency comes from the divider's reference; otherwise it
    // comes from the frequency plan's crystal.
    frequency.SetValue(dividerPath ? context_.Divider().reference : context_.Plan().crystal, 1);
    // The crystal in the design schematic carries its frequency.
    if (bindSchematicLabels) bindSchematicLabels({{"Crystal", &frequency}});
}

void ELOCrystalOsc::UpdateParameterStates() {
    frequency.SetEditable(false);
    frequency.flags &= ~(ELDouble::Linkable | ELDouble::Editable);
    frequency.format = kCrystalFormat;
    if (context_.Spec().HasDesignFlag(DesignSpecification::DividerRecordPath))
        frequency.viewFlags &= ~ELDouble::IconOwner;
    else
        frequency.viewFlags |= ELDouble::IconOwner;
    frequency.SetValue(frequency.value, 1);
    frequency.RefreshState();
}

int ELOCrystalOsc::UpdateFromView(int id) {
    // IDs from kFrequency through kStartupTime, or any above 0x10000, mark the element changed.
    if ((id >= kFrequency && id <= kStartupTime) || id > 0x10000) {
        NotifyChanged(1);
        return 1;
    }
    return 0;
}

int ELOCrystalOsc::HandleViewEvent(int id, int kind, int) {
    if (id != kFrequency || kind != ELDouble::kEventOwnerIcon) return 0;
    // Returns 1 for the icon event even when there is no host to post to.
    if (qw::WorkbookHost* host = document)
        host->PostToView(qw::WM_COMMAND_POST, kFrequencyWorksheetCommand, 0);
    return 1;
}

void ELOCrystalOsc::Recompute(YARecalcManager*, int) {
    if (context_.Spec().HasChangeFlag(DesignSpecification::kReloadMask)) {
        // The refresh comes first so the state update formats the newly set value.
        RefreshFromDesign();
        UpdateParameterStates();
    }
}

void ELOCrystalOsc::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(kRecordVersion);
        ar.WriteInt32(noiseValid);
        ar.WriteDouble(QL);
        ar.WriteDouble(exponent);
        ar.WriteDouble(flickerCorner);
        ar.WriteDouble(floor);
        frequency.Serialize(ar);
        stability.Serialize(ar);
        startupTime.Serialize(ar);
        return;
    }
    const std::uint16_t version = ar.ReadUInt16();
    int valid = 0;
    double q = 0.0, e = 2.0, c = 0.0, fl = 0.0;
    // Records before version 2 have no model fields and load as an invalid model with exponent 2.
    if (version >= 2) {
        valid = ar.ReadInt32();
        q = ar.ReadDouble();
        e = ar.ReadDouble();
        c = ar.ReadDouble();
        fl = ar.ReadDouble();
        // A model marked valid needs a positive Q, since NoiseAt divides by it, and finite
        // figures.
        if (valid && !(q > 0.0 && std::isfinite(e) && std::isfinite(c) && std::isfinite(fl)))
            ar.Malformed("crystal noise model");
    }
    frequency.Serialize(ar);
    stability.Serialize(ar);
    startupTime.Serialize(ar);
    // Members are assigned only after every field has been read.
    noiseValid = valid ? 1 : 0;
    QL = q;
    exponent = e;
    flickerCorner = c;
    floor = fl;
}
