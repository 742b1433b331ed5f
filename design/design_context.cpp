/*
 * Keeps a design's specification, the frequency plan or divider record built from it, and the
 * chip's auxiliary data, and answers the models' design-rule questions from them.
 * ApplySpecification swaps a pending specification in for the current one, reloads the auxiliary
 * data and either keeps the plan or solves it again, opening the wizard when solving fails. The
 * queries for channel step, rounding, PLL set-up, loop gain and bandwidths read the current
 * specification together with the plan, or the divider record when UsesDividerRecord() holds.
 * Setters change the current specification and ask for a full recalculation, which is posted to a
 * view or run at once. Warnings noted while reading or applying register this object as a warning
 * source, and ReportStandingWarnings says each one once and then clears it.
 */
#include "design/design_context.h"

#include "design/design_ui.h"
#include "elements/app_folders.h"
#include "elements/template_library.h"
#include "framework/command_ids.h"
#include "framework/message_texts.h"
#include "framework/recalc_manager.h"
#include "platform/archive.h"
#include "platform/messages.h"
#include "platform/ui_services.h"
#include "pll/modulation_codes.h"
#include "pll/pll_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

// The buffer holds the format, the name and a terminator, which is enough when the format's only
// conversion is one %s, because those two characters are replaced; snprintf truncates to the
// buffer rather than writing past it.
std::string WithName(const char* format, const std::string& name) {
    std::vector<char> buffer(std::char_traits<char>::length(format) + name.size() + 1);
    std::snprintf(buffer.data(), buffer.size(), format, name.c_str());
    return buffer.data();
}

// Serialises the record so two records can be compared by content. A null record gives no bytes,
// so two null records compare equal.
std::vector<std::uint8_t> RecordBytes(SynthChipContext* record) {
    if (!record) return {};
    qw::Archive ar;
    record->Serialize(ar);
    return ar.TakeBytes();
}

// True when `after` asks the frequency plan for nothing `before` did not:
// the same chip and record, channels, dividers, modulation, data rate and
// crystal.
bool SamePlanInputs(const DesignSpecification& before, const DesignSpecification& after) {
    // Of designFlags, only the crystal and divider-record-path bits matter to the plan; other
    // flags may differ without forcing a new plan.
    const std::int32_t planFlags =
        DesignSpecification::CrystalSpecified | DesignSpecification::DividerRecordPath;
    if (before.chipCode != after.chipCode || before.chipName != after.chipName ||
        before.firstChannel != after.firstChannel || before.lastChannel != after.lastChannel ||
        before.vcoDivider != after.vcoDivider || before.vcoMultiplier != after.vcoMultiplier ||
        before.counterSeesVco != after.counterSeesVco || before.fracModulus != after.fracModulus ||
        before.modulation != after.modulation || before.dataRate != after.dataRate ||
        before.optionPdFrequency != after.optionPdFrequency ||
        (before.designFlags & planFlags) != (after.designFlags & planFlags))
        return false;
    // The flags already match at this point, so both specifications either have a crystal or lack
    // one; the frequency is compared only when there is one.
    if (before.HasDesignFlag(DesignSpecification::CrystalSpecified) &&
        before.crystalFrequency != after.crystalFrequency)
        return false;
    // Records loaded separately but with equal contents count as the same, because the comparison
    // is of serialised bytes rather than pointers.
    return RecordBytes(before.chipRecord.get()) == RecordBytes(after.chipRecord.get());
}

// A model without a node gives null and its link is skipped, so linking also works on designs that
// lack some models. The first argument is the user and the second its source.
void Connect(YADataSource* user, YADataSource* source, std::uint32_t mask = 0xFFFFFFFFu,
             std::uint32_t flag = 1) {
    if (user && source) YADataLink::Connect(user, source, mask, flag);
}

} // namespace

// An empty path falls back to auxData.ldr in the resource folder. A library that fails to open is
// reported, but the context is still built, and chip data then fails to load per chip.
QorDesignContext::QorDesignContext(YAWorkbookDocObject* document, std::string auxDataPath)
    : LinkDesignContext(document), chipDataLibrary(std::make_unique<ELTemplateLibrary>("ChipData")),
      current(std::make_unique<DesignSpecification>()) {
    if (auxDataPath.empty())
        auxDataPath = (std::filesystem::path(GetAppFolder(AppFolderRes)) / "auxData.ldr").string();
    if (!chipDataLibrary->Open(auxDataPath)) Report(kMissingAuxDataFile);
}

QorDesignContext::~QorDesignContext() = default;

void QorDesignContext::Report(const std::string& text) {
    qw::MessageBox(text);
}

// Empty when the library was not indexed, even though a path was given.
std::string QorDesignContext::AuxDataPath() const {
    return chipDataLibrary->indexed ? chipDataLibrary->path : "";
}

// Without a UI this returns false, which callers treat the same as a cancelled wizard.
bool QorDesignContext::RunWizardDialog() {
    return ui_ && ui_->RunFrequencyWizard(*this);
}

// --- Set-up.

void QorDesignContext::LoadChipAuxData() {
    // Cleared first, so a failed load leaves no auxiliary data from the previous chip behind.
    chipAuxData.reset();
    auto object = chipDataLibrary->NewObject();
    if (!chipDataLibrary->LoadModel(object.get(), current->chipName)) {
        Report(WithName(kMissingAuxData, current->chipName));
        return;
    }
    chipAuxData = std::move(object);
}

void QorDesignContext::LinkModelObjects() {
    // node gives a model's graph node, or null; connectSources lets a model link its own inputs
    // through its hook when it has one.
    auto node = [this](Model kind) { return LinksOf(kind).node; };
    auto connectSources = [this](Model kind) {
        if (LinksOf(kind).connectSources) LinksOf(kind).connectSources();
    };
    Connect(node(Model::WizData), this);
    connectSources(Model::RadioLink);
    Connect(node(Model::CrystalOsc), this);
    Connect(node(Model::PLL), this);
    Connect(node(Model::LoopFilterManager), this);
    connectSources(Model::LoopFilterManager);
    Connect(node(Model::LockDetect), this);
    Connect(node(Model::VCO), this);
    // Besides this context, the VCO also reads the Frequency model, and the Transmitter and
    // Receiver also read WizData.
    Connect(node(Model::VCO), node(Model::Frequency));
    Connect(node(Model::Transmitter), this);
    Connect(node(Model::Transmitter), node(Model::WizData));
    Connect(node(Model::Transmitter), node(Model::Frequency));
    Connect(node(Model::Receiver), this);
    Connect(node(Model::Receiver), node(Model::WizData));
    connectSources(Model::PacketFormat);
    connectSources(Model::PowerCons);
    connectSources(Model::FreqDomain);
    connectSources(Model::TimeDomain);
    connectSources(Model::SpectrumAnalyser);
    // The report's links to the frequency- and time-domain models carry flags 2 and 4 instead of
    // the default 1, so the two inputs stay distinct.
    Connect(node(Model::Report), node(Model::FreqDomain), 0xFFFFFFFFu, 2);
    Connect(node(Model::Report), node(Model::TimeDomain), 0xFFFFFFFFu, 4);
    // The loop gain changes with the VCO's Kv, the PLL's charge pump and
    // dividers, and the design itself.
    Connect(&LoopGainNode(), node(Model::VCO), 2, 1);
    Connect(&LoopGainNode(), node(Model::PLL), 5, 1);
    Connect(&LoopGainNode(), this);
}

// The divider-record path takes everything from the specification and cannot fail. The plan path
// needs the chip record for its limits and reports its absence.
bool QorDesignContext::RefreshPlanFromSpecification() {
    if (UsesDividerRecord()) {
        dividerRecord.SetFromSpecification(*current);
        return true;
    }
    if (!current->chipRecord) {
        Report(WithName(kNoChipRecord, current->chipName));
        return false;
    }
    plan.SetChip(current->chipRecord.get(), current->chipCode);
    plan.SetFromSpecification(current->firstChannel, current->lastChannel, current->vcoDivider,
                              current->modulation);
    return true;
}

// Returns 0 and drops the pending specification when apply is 0, when there is nothing pending, or
// when the pending one has no chip or no chip record; in each case the current design stays as it
// is.
int QorDesignContext::ApplySpecification(int apply) {
    if (!apply || !pending) {
        pending.reset();
        return 0;
    }
    if (pending->chipCode == 0) {
        Report(kNoChip);
        pending.reset();
        return 0;
    }
    if (!pending->chipRecord) {
        // Nothing can be planned without the chip's limits; keep the design
        // that is there.
        Report(WithName(kNoChipRecord, pending->chipName));
        pending.reset();
        return 0;
    }
    // The old specification is kept until the end so SamePlanInputs can compare against it.
    std::unique_ptr<DesignSpecification> old = std::move(current);
    current = std::move(pending);
    // Design Properties that changed nothing the plan reads keeps the plan the
    // design has, with what the Frequency Worksheet or an earlier plan chose.
    // (A plan left from a design it could not plan was made for another rate.)
    const bool keepPlan = !current->HasChangeFlag(DesignSpecification::NewDesign) && plan.planValid &&
                          plan.planDataRate == old->dataRate && SamePlanInputs(*old, *current);
    LoadChipAuxData();

    const DesignSpecification& spec = *current;
    // Chips flagged NoTransientSimulation switch the transient analysis off; other chips switch it
    // back on.
    if (TimeHooks().setDisabled)
        TimeHooks().setDisabled(
            (spec.chipRecord->featureFlags & SynthChipContext::NoTransientSimulation) ? 1 : 0);
    RefreshPlanFromSpecification();
    // The stored bandwidth is cleared so that only a new design's template value, set below, can
    // put one back.
    if (FilterManagerHooks().setStoredBandwidth) FilterManagerHooks().setStoredBandwidth(0.0);

    // The crystal to plan around (x) and the PD frequency to aim for (y).
    double x = spec.optionPdFrequency;
    double y = spec.optionPdFrequency;
    // A new design plans around its given crystal and takes the loop bandwidth and PA level from
    // its template defaults.
    if (spec.HasChangeFlag(DesignSpecification::NewDesign)) {
        if (spec.HasDesignFlag(DesignSpecification::CrystalSpecified)) x = spec.crystalFrequency;
        if (spec.templateDefaults) {
            double value = 0.0;
            if (spec.templateDefaults->GetDouble("loopBW", value) && FilterManagerHooks().setStoredBandwidth)
                FilterManagerHooks().setStoredBandwidth(value);
            if (spec.templateDefaults->GetDouble("paLevel", value) && TxHooks().setPaLevel)
                TxHooks().setPaLevel(value);
        }
    } else if (spec.HasDesignFlag(DesignSpecification::CrystalSpecified)) {
        // For example, if the crystal is still the 26 MHz the oscillator model holds, y becomes
        // the PLL's present PD frequency and the user's choice survives the re-plan.
        x = spec.crystalFrequency;
        // The same crystal as before keeps the PD frequency the user had.
        if (CrystalOscHooks().frequency && PllHooks().pdFrequency && x == CrystalOscHooks().frequency())
            y = PllHooks().pdFrequency();
    }

    // Solved only when a plan is in use and could not be kept.
    if (!UsesDividerRecord() && !keepPlan) {
        // The saved inputs let a cancelled or failed wizard put the earlier plan back.
        FreqPlan::StoredResults saved;
        plan.SaveInputs(saved);
        crystalNote_.clear();
        if (plan.SolveDataRateMode(spec.dataRate, x)) {
            plan.StepPDFrequency(3, y);
            // A crystal the user gave that the plan could not take is said,
            // with the reason, in the log of the recalculation that follows.
            if (spec.HasDesignFlag(DesignSpecification::CrystalSpecified)) {
                crystalNote_ = plan.CrystalNote(x);
                if (!crystalNote_.empty() && manager) manager->AddWarningSource(this);
            }
        } else {
            Report(kNoPlan);
            // The wizard opens on the design's own rate and crystal.
            const std::string why = plan.errorText;
            plan.planDataRate = spec.dataRate;
            plan.crystal = x;
            plan.pdFrequency = y;
            // The design never goes on with a plan that the wizard left unusable.
            if (!RunWizardDialog() || !plan.planValid) {
                Report(kError801);
                plan.RestoreInputs(saved);
                // A crystal that is not above zero after the restore, NaN included, means there
                // was no earlier plan to return to.
                if (!(plan.crystal > 0.0)) {
                    // A new design has no earlier plan: it keeps its own rate
                    // and crystal, marked unusable with the reason.
                    plan.planDataRate = spec.dataRate;
                    plan.crystal = x;
                    plan.pdFrequency = 0.0;
                    plan.ChooseHighestPD();
                    plan.errorText = why;
                    plan.planValid = 0;
                }
            }
        }
    }
    old.reset();
    if (FilterManagerHooks().setFilterType) FilterManagerHooks().setFilterType(spec.loopFilterType, 1);
    if (updateSchematic) updateSchematic(spec);
    // Returns 1 even when the plan is left marked unusable; it is the plan's planValid that
    // records this.
    return 1;
}

// Returns 0 without recalculating when there is no UI, when the dialog is cancelled, or when the
// bits come back unchanged.
int QorDesignContext::EditOptions() {
    std::int32_t word = options.optionBits;
    if (!ui_ || !ui_->EditOptions(word) || word == options.optionBits) return 0;
    options.optionBits = word;
    RequestRecalcAll();
    return 1;
}

// --- Design rules.

std::string QorDesignContext::GetFrequencyText() const {
    return FreqHooks().frequencyText ? FreqHooks().frequencyText() : std::string();
}

// These are the same two chips whose rate SetDataRate accepts.
bool QorDesignContext::IsDataRateQuantised() const {
    return current->chipCode == ChipCode::ZR414 || current->chipCode == ChipCode::ZR421;
}

// Both ends of the channel range count as in band.
bool QorDesignContext::IsFrequencyInBand(double f) const {
    return current->firstChannel <= f && f <= current->lastChannel;
}

// The divider counts only when the counter sees the VCO and the divider is positive. For example,
// a 1 MHz PD with a divider of 2 and a modulus of 1024 gives 1e6 / (2 * 1024) ≈ 488.3 Hz. A PD
// frequency that is not positive gives 0.
double QorDesignContext::GetChannelStep() const {
    const DesignSpecification& spec = *current;
    const double pd = UsesDividerRecord() ? dividerRecord.pdFrequency : plan.pdFrequency;
    const double divider = spec.counterSeesVco && spec.vcoDivider > 0 ? spec.vcoDivider : 1.0;
    // A modulus of 0 or less is an integer-N synthesiser: one step per N.
    const double modulus = spec.fracModulus > 0 ? spec.fracModulus : 1.0;
    return pd > 0.0 ? pd / (divider * modulus) : 0.0;
}

double QorDesignContext::RoundToChannel(double f) const {
    const double lower = current->bandLower;
    const double upper = std::max(current->bandLower, current->bandUpper);
    f = std::min(std::max(f, lower), upper);
    const double s = GetChannelStep();
    if (!(s > 0.0)) return f;
    double g = std::floor(f / s + 0.5) * s;
    if (g < lower) g += s;
    if (g > upper) g -= s;
    return g;
}

// The setup is reset first. The output frequency is set even when the reference failed, and the
// result is true only if both steps succeed.
bool QorDesignContext::GetPLLSetup(double f, PLLSetup& setup) const {
    const DesignSpecification& spec = *current;
    setup = PLLSetup();
    bool ok = UsesDividerRecord() ? setup.SetReference(dividerRecord.reference, dividerRecord.pdFrequency)
                                  : setup.SetReference(plan.crystal, plan.pdFrequency);
    setup.vcoDivider = spec.vcoDivider;
    setup.counterSeesVco = spec.counterSeesVco;
    // The VCO divider goes on the step when the counter sees the VCO, and on N otherwise.
    setup.stepDivisor = spec.counterSeesVco ? spec.vcoDivider : 1.0;
    setup.nDivisor = spec.counterSeesVco ? 1.0 : spec.vcoDivider;
    setup.vcoMultiplier = spec.vcoMultiplier;
    setup.fracModulus = spec.fracModulus;
    ok = setup.SetOutputFrequency(f) && ok;
    return ok;
}

// Returns the phase detector gain times Kv over N times the offset, as a negative imaginary value.
// For example, g = 1e-3, Kv = 40e6, N = 868.3 and 1 kHz give -j0.0461. Returns zero for an offset
// that is not positive, a missing hook, or a set-up without a PD frequency.
std::complex<double> QorDesignContext::LoopGainTerm(double offsetHz) const {
    const PLLHooks& pllCalls = PllHooks();
    if (!(offsetHz > 0.0) || !pllCalls.designFrequency || !pllCalls.phaseDetectorGain || !VcoHooks().kv)
        return {};
    PLLSetup setup;
    if (!GetPLLSetup(pllCalls.designFrequency(), setup) || !(setup.pdFrequency > 0.0)) return {};
    const double n = setup.vcoFrequency / setup.pdFrequency;
    if (!(n > 0.0)) return {};
    const double kv = VcoHooks().kv(setup.vcoFrequency);
    const double g = pllCalls.phaseDetectorGain();
    return {0.0, -g * kv / (n * offsetHz)};
}

// The chip range comes first, then the modulation. For two-level FSK, 10 kb/s gives max(15 kHz, 30
// kHz) = 30 kHz, while 38.4 kb/s gives 57.6 kHz.
double QorDesignContext::DefaultLoopBandwidth() const {
    const DesignSpecification& spec = *current;
    if (spec.chipCode >= ChipCode::ZR412 && spec.chipCode <= ChipCode::ZR412_V) return 100e3;
    const int m = spec.modulation;
    if (m == ModulationCode::ASK || m == ModulationCode::OOK) return 200e3;
    if (m == ModulationCode::GOOK) return 100e3;
    if (ModulationCode::IsTwoLevelFsk(m)) return std::max(1.5 * spec.dataRate, 30e3);
    if (ModulationCode::IsThreeLevelFsk(m)) return 1.5 * spec.dataRate;
    if (ModulationCode::IsFourLevelFsk(m)) return spec.dataRate;
    return 1e3;
}

// For example, 433 to 868 MHz has a ratio of about 2.0, so the centre is sqrt(433 * 868) ≈ 613 MHz
// instead of the 650.5 MHz midpoint. A first channel that is not positive always takes the
// midpoint.
double QorDesignContext::GetBandCentre() const {
    const double first = current->firstChannel, last = current->lastChannel;
    // A wide band is centred on the logarithmic scale the VCO tunes over.
    if (first > 0.0 && last / first > 1.3) return std::sqrt(first * last);
    return (first + last) / 2.0;
}

// The VCO frequency is the top channel times the divider and the multiplier. An integrated VCO is
// used unless the VCO is external; an external one comes from vcoSource 1 (custom) or 0 (library).
// Any other source, or a voltage the VCO cannot give, returns 0.
double QorDesignContext::TuningVoltageAtMaxFrequency() const {
    const DesignSpecification& spec = *current;
    const double f = static_cast<double>(spec.vcoDivider) * spec.vcoMultiplier * spec.lastChannel;
    const VCOContext* vco = nullptr;
    if (!spec.HasDesignFlag(DesignSpecification::ExternalVco))
        vco = spec.chipRecord ? spec.chipRecord->integratedVCO.get() : nullptr;
    else if (spec.vcoSource == 1)
        vco = spec.customVco.get();
    else if (spec.vcoSource == 0)
        vco = spec.libraryVco.get();
    double v = 0.0;
    if (!vco || !vco->TuningVoltageAt(f, v)) return 0.0;
    return v;
}

double QorDesignContext::QuantiseDeviation(double deviation, int direction) {
    // The divider record takes the direction first, unlike the plan.
    if (UsesDividerRecord()) return dividerRecord.QuantiseDeviation(direction, deviation);
    return plan.QuantiseDeviation(deviation, direction);
}

// Zero means the rate is rejected, and SetDataRate treats it that way.
double QorDesignContext::QuantiseDataRate(double rate, int direction) {
    if (UsesDividerRecord()) return dividerRecord.QuantiseDataRate(direction, rate);
    // The other chip whose rate the list edits has no rate grid: its
    // demodulator and CDR dividers are chosen for whatever rate is set (the
    // plan reports how far the CDR clock lands from 32 times the rate), so
    // it takes any rate inside its window for the modulation.
    if (direction == 0 && current->chipCode == ChipCode::ZR421 && plan.maxRate > 0.0 && rate > 0.0)
        return std::min(std::max(rate, plan.minRate), plan.maxRate);
    return 0.0;
}

// For example, two-level FSK at 10 kb/s with a 20 kHz deviation gives 2 * (10k + 20k) = 60 kHz.
// Amplitude modulation gives four times the rate.
double QorDesignContext::SignalBandwidth() const {
    const DesignSpecification& spec = *current;
    const int m = spec.modulation;
    if (ModulationCode::IsAmplitude(m)) return 4.0 * spec.dataRate;
    if (ModulationCode::IsFourLevelFsk(m)) return 2.0 * (spec.dataRate + 3.0 * spec.desiredDeviation);
    return 2.0 * (spec.dataRate + spec.desiredDeviation);
}

double QorDesignContext::ReceiverBandwidth() const {
    const DesignSpecification& spec = *current;
    // Without a coding hook, coding 1 is assumed. Coding 2 doubles the rate used for amplitude and
    // two-level FSK, but not for the other branches.
    const int coding = WizHooks().basebandCoding ? WizHooks().basebandCoding() : 1;
    const double r = coding == 2 ? 2.0 * spec.dataRate : spec.dataRate;
    const int m = spec.modulation;
    if (ModulationCode::IsAmplitude(m)) return 2.0 * r;
    if (ModulationCode::IsTwoLevelFsk(m)) return 2.0 * (r + spec.desiredDeviation);
    if (ModulationCode::IsFourLevelFsk(m)) return 6.0 * spec.desiredDeviation + spec.dataRate / 2.0;
    return 2.0 * (spec.dataRate + spec.desiredDeviation);
}

// --- Setters.

void QorDesignContext::SetLockDetectType(int type) {
    // Runs the recalculation at once rather than posting it, and sets PropertiesEdited only for
    // the length of that run.
    DesignSpecification& spec = *current;
    spec.lockDetectType = type;
    if (updateSchematic) updateSchematic(spec);
    spec.changeFlags |= DesignSpecification::PropertiesEdited;
    manager->RecalcAll(1);
    if (document) document->SetModifiedFlag(1);
    spec.changeFlags &= ~DesignSpecification::PropertiesEdited;
}

void QorDesignContext::SetDesiredDepth(double percent) {
    current->desiredDepth = percent;
    RequestRecalcAll();
}

void QorDesignContext::SetDesiredDeviation(double hz) {
    current->desiredDeviation = hz;
    RequestRecalcAll();
}

// Only a rate already on the chip's grid or inside its window is taken. For example, with a ZR421
// window ending at 100 kb/s, 250 kb/s is quantised to 100 kb/s, does not match, and returns 0. An
// unchanged rate returns 1 without a recalculation.
int QorDesignContext::SetDataRate(double rate) {
    if (current->chipCode != ChipCode::ZR414 && current->chipCode != ChipCode::ZR421) return 0;
    const double q = QuantiseDataRate(rate, 0);
    if (!(q > 0.0) || rate != q) return 0;
    if (current->dataRate != rate) {
        current->dataRate = rate;
        if (!UsesDividerRecord()) plan.planDataRate = rate;
        RequestRecalcAll();
    }
    return 1;
}

void QorDesignContext::SetModulationByName(const std::string& name) {
    current->SetModulationByName(name);
    // The plan is refreshed before the recalculation so the models read the new modulation's plan.
    RefreshPlanFromSpecification();
    RequestRecalcAll();
}

void QorDesignContext::RequestRecalcAll() {
    // A non-zero result from PostToView means a view will run the recalculation later.
    if (document && document->PostToView(qw::WM_COMMAND_POST, cmd::kRecalcAll, 0)) return;
    // Without a view the run happens at once, flagged as a Recalc All so that
    // every model reloads from the design record.
    current->changeFlags |= DesignSpecification::RecalcAll;
    manager->RecalcAll(1);
    // Keeps only the change flags in kClearAfterRecalc, the new RecalcAll bit among the cleared
    // ones.
    current->changeFlags &= DesignSpecification::kClearAfterRecalc;
}

// The wizard starts from the design's rate, the oscillator's crystal and the PLL's PD frequency.
// It returns 1 whether it ends in cancel or OK; a cancel restores both the plan inputs and the
// divider record.
int QorDesignContext::RunFrequencyWizard() {
    FreqPlan::StoredResults saved;
    plan.SaveInputs(saved);
    const DividerRecord savedDivider = dividerRecord;
    plan.planDataRate = current->dataRate;
    if (CrystalOscHooks().frequency) plan.crystal = CrystalOscHooks().frequency();
    if (PllHooks().pdFrequency) plan.pdFrequency = PllHooks().pdFrequency();
    // OK on a plan that the last solve could not fill would carry its
    // placeholders into the design: such an end counts as cancelled.
    if (!RunWizardDialog() || !plan.planValid) {
        plan.RestoreInputs(saved);
        dividerRecord = savedDivider;
        return 1;
    }
    // The accepted plan is pushed into the design and the models before the recalculation reads
    // them.
    current->dataRate = plan.planDataRate;
    // The divider record takes its reference from the design's crystal when
    // it is set up again.
    if (UsesDividerRecord()) current->crystalFrequency = dividerRecord.reference;
    if (WizHooks().setDataRate) WizHooks().setDataRate(current->dataRate);
    if (CrystalOscHooks().setFrequency)
        CrystalOscHooks().setFrequency(UsesDividerRecord() ? dividerRecord.reference : plan.crystal);
    if (PllHooks().updateCounters) PllHooks().updateCounters();
    RequestRecalcAll();
    return 1;
}

// ---------------------------------------------------------------------------
// Repairs made while reading the design file

void QorDesignContext::NoteRepairs(const std::vector<std::string>& texts) {
    // Repairs gather across calls until they are reported.
    if (texts.empty()) return;
    repairs_.insert(repairs_.end(), texts.begin(), texts.end());
    if (manager) manager->AddWarningSource(this);
}

// Replaces any earlier moved values instead of adding to them.
void QorDesignContext::NoteMovedValues(std::vector<MovedValue> values, std::string cause) {
    movedValues_ = std::move(values);
    moveCause_ = std::move(cause);
    if (!movedValues_.empty() && manager) manager->AddWarningSource(this);
}

void QorDesignContext::NoteVcoReach(std::function<std::string()> problem, std::string cause) {
    vcoReach_ = std::move(problem);
    reachCause_ = std::move(cause);
    if (vcoReach_ && manager) manager->AddWarningSource(this);
}

// Said as every model message is: in the log, else in a box.
void QorDesignContext::SayWarning(int messageId, const std::string& detail) {
    // With a manager, the message is counted and logged; without one, it goes to a box at once.
    if (manager) {
        ++manager->warningCount;
        manager->LogMessage(messageId, detail);
    } else {
        qw::MessageBox(MessageLine(ProgramMessages().GetString(messageId), detail), qw::MsgButtons::Ok,
                       qw::MsgIcon::Warning);
    }
}

// Each standing warning is said once and then cleared. Moved values appear only where the present
// text differs, as in "... moved VCO Kv 40MHz/V -> 38MHz/V". The result is always 0.
int QorDesignContext::ReportStandingWarnings() {
    if (!movedValues_.empty()) {
        std::string moved;
        for (const MovedValue& v : movedValues_) {
            const std::string now = v.now ? v.now() : v.before;
            if (now == v.before) continue;
            moved += (moved.empty() ? "" : ", ") + v.label + " " + v.before + " -> " + now;
        }
        movedValues_.clear();
        if (!moved.empty()) {
            SayWarning(msg::kValuesMoved, moveCause_ + " moved " + moved);
        }
    }
    if (vcoReach_) {
        const std::string problem = vcoReach_();
        vcoReach_ = nullptr;
        if (!problem.empty()) SayWarning(msg::kVcoOutOfReach, reachCause_ + ": " + problem);
    }
    if (!crystalNote_.empty()) {
        SayWarning(msg::kCrystalNotUsed, crystalNote_);
        crystalNote_.clear();
    }
    if (repairs_.empty()) return 0;
    // Repairs are written straight to the log view as lines; the log is shown once after all of
    // them.
    for (const std::string& text : repairs_) {
        if (manager) ++manager->warningCount;
        if (manager && manager->logView) {
            manager->logView->WriteLine("\tWarning: " + text);
        } else {
            qw::MessageBox("Warning: " + text, qw::MsgButtons::Ok, qw::MsgIcon::Warning);
        }
    }
    if (manager && manager->logView) manager->logView->ShowLog();
    repairs_.clear();
    return 0;
}
