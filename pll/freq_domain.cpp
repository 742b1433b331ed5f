/*
 * Runs the frequency-domain analysis of a PLL design and serves its plots and report figures.
 * ELOFreqDomain holds three sweep parameters (Fmin, Fmax, Pts/Decade) and one result per kind in
 * kResults. On recalculation it checks the sweep, builds loop values and parts from the design,
 * runs ComputeLoopSweep into `sweep`, finds the loop crossing and updates the report statistics.
 * The results are filled afterwards from that stored sweep, or show axis limits only when no sweep
 * is available. ContextFreqDomainDesign reads the design through a DesignContext and optional
 * callbacks in `readings`, each with a fixed fallback when the callback is absent.
 */
#include "pll/freq_domain.h"

#include "framework/message_texts.h"
#include "framework/numeric_helpers.h"
#include "framework/recalc_manager.h"
#include "framework/shared_constants.h"
#include "platform/archive.h"
#include "platform/record_version.h"
#include "pll/design_spec.h"
#include "pll/freq_plan.h"
#include "pll/pll_setup.h"

#include <cmath>
#include <numbers>

namespace {

// Radians to degrees, applied to the phase companions in FillGain.
constexpr double kDegrees = 180.0 / qw::kPi;

// Result option bits (read by the plots).
constexpr std::uint32_t kLogX = 0x20000;
// ORed into a gain result's plot flags by FillGain (not into the modulation response's);
// kPhaseFill goes onto the matching phase companion.
constexpr std::uint32_t kGainFill = 0x1600001;
constexpr std::uint32_t kPhaseFill = 0x9;

// Plot name and title prefix of one result kind; FillResult appends the channel frequency text to
// the prefix.
struct ResultSpec {
    const char* name;
    const char* titlePrefix;
};
// Indexed directly by result kind, so the entries must stay in kind order from kLoopGain to
// kModulationResponse; the constructor and CreateResult both look names up here.
const ResultSpec kResults[] = {
    {"LoopGain", "Open Loop Gain at "},      {"VCOToOutput", ""},
    {"RefToOutput", "Closed Loop Gain at "}, {"OutputPhaseNoise", "Phase Noise at "},
    {"ReferenceSpurs", "Leakage Spurs at "}, {"ModulationResponse", "FM Response at "},
};

// Walks the companion chain starting after `result` and returns the first companion of `kind`, or
// null when none matches or the match is not a real-valued result.
YARealResult* FindCompanion(YARealResult& result, int kind) {
    for (YAResult* c = result.nextCompanion; c; c = c->nextCompanion)
        if (c->kind == kind) return dynamic_cast<YARealResult*>(c);
    return nullptr;
}

// Reuses the result's range object when AssignFrom accepts the sweep's range and clones it
// otherwise, then sizes the samples to the range's point count.
void SizeLike(YARealResult& result, const YARange& range) {
    if (!result.range || !result.range->AssignFrom(range)) result.range = range.Clone();
    result.samples.dimension(range.GetCount());
}

} // namespace

// The design is only referenced here; the two constructors below keep it alive or tie it to a
// context.
ELOFreqDomain::ELOFreqDomain(YAWorkbookDocObject* document, FreqDomainDesign& design)
    : ELObject("FREQ_DOMAIN", document), design(design), sweepRange(1.0, 10.0, 10.0) {
    DeclareParameter(fmin, "Fmin", kFmin);
    DeclareParameter(fmax, "Fmax", kFmax);
    DeclareParameter(pointsPerDecade, "Pts/Decade", kPointsPerDecade);
    // Fmin and Fmax step by decades in the list.
    for (ELDouble* p : {&fmin, &fmax}) {
        p->incrementMethod = ELDouble::StepMultiply;
        p->factor = 10.0f;
    }
    // One placeholder child per kind 0..5, named from kResults; CreateResult later builds the real
    // result objects.
    for (int id = kLoopGain; id <= kModulationResponse; ++id)
        AddChild(new YAResult(this, kResults[id].name, id, 0));
}

// The delegated constructor binds `design` to *owned before the pointer moves into ownedDesign_;
// the object itself does not move, so the reference stays valid for this model's lifetime.
ELOFreqDomain::ELOFreqDomain(YAWorkbookDocObject* document, std::unique_ptr<ContextFreqDomainDesign> owned)
    : ELOFreqDomain(document, *owned) {
    ownedDesign_ = std::move(owned);
}

// The context calls ConnectSources and Serialize through these lambdas, which capture `this`; the
// destructor unregisters, so the context stops calling them once this model is destroyed.
ELOFreqDomain::ELOFreqDomain(YAWorkbookDocObject* document, DesignContext& ctx)
    : ELOFreqDomain(document, std::make_unique<ContextFreqDomainDesign>(ctx)) {
    context = &ctx;
    DesignContext::ModelLinks links;
    links.node = this;
    links.connectSources = [this] { ConnectSources(); };
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    ctx.Register(this, std::move(links));
}

ELOFreqDomain::~ELOFreqDomain() {
    if (context) context->Unregister(this);
}

// Does nothing without a context. The context is linked with tag 1 and every other model the
// context holds with tag 2; absent models and an absent filter node are skipped.
void ELOFreqDomain::ConnectSources() {
    if (!context) return;
    YADataLink::Connect(this, context, 0xFFFFFFFFu, 1);
    using Model = DesignContext::Model;
    auto connect = [this](YADataSource* source) {
        if (source) YADataLink::Connect(this, source, 0xFFFFFFFFu, 2);
    };
    connect(context->LinksOf(Model::VCO).node);
    connect(context->LinksOf(Model::CrystalOsc).node);
    connect(context->LinksOf(Model::PLL).node);
    const LoopFilterReadings& filter = ownedDesign_->readings.filter;
    if (filter.node) connect(filter.node());
    connect(context->LinksOf(Model::Frequency).node);
}

// ---------------------------------------------------------------------------
// The design through its context.

bool ContextFreqDomainDesign::DesignChanged() const {
    // True while any of NewDesign, PropertiesEdited or RecalcAll is set (mask 0x10000003), which
    // forces Recompute to run even when it is not forced.
    return context.Spec().HasChangeFlag(DesignSpecification::kReloadMask);
}

// Zero when there is no filter or the filter offers no bandwidth reading; SetSweepDefaults derives
// the default sweep from this value.
double ContextFreqDomainDesign::LoopBandwidth() const {
    return HasFilter() && readings.filter.loopBandwidth ? readings.filter.loopBandwidth() : 0.0;
}

// The channel comes from the channel reading when one exists, else from the spec's first channel.
// When GetPLLSetup fails, the default-constructed LoopValues are returned unchanged. Kv is
// evaluated at the setup's VCO frequency, and the output scale is multiplier x divider (2 x 1 = 2
// for a chip whose VCO runs at twice the output).
LoopValues ContextFreqDomainDesign::GetLoopValues() const {
    LoopValues v;
    const double channel =
        readings.channelFrequency ? readings.channelFrequency() : context.Spec().firstChannel;
    PLLSetup setup;
    if (!context.GetPLLSetup(channel, setup)) return v; // no PD frequency: refused by the sweep
    v.pdFrequency = setup.pdFrequency;
    v.vcoFrequency = setup.vcoFrequency;
    v.totalRatio = setup.totalRatio;
    v.referenceDivision = setup.referenceDivision;
    v.outputScale = setup.vcoMultiplier * setup.vcoDivider;
    const auto& vco = context.VcoHooks();
    v.kv = vco.kv ? vco.kv(setup.vcoFrequency) : 0.0;
    // The pump's gain Icp / 2 pi comes from the PLL; the kernels want Icp.
    const auto& pll = context.PllHooks();
    v.icp = pll.phaseDetectorGain ? qw::kTwoPi * pll.phaseDetectorGain() : 0.0;
    v.leakage = readings.leakageCurrent ? readings.leakageCurrent() : 0.0;
    v.fom = readings.phaseNoiseFom ? readings.phaseNoiseFom() : -300.0;
    return v;
}

// The comparison frequency comes from the divider record when DividerRecordPath is set (chip 4140)
// and from the frequency plan otherwise. vcoDividerEnabled is 1 only for a divider above 1.
ReportDesignInputs ContextFreqDomainDesign::GetReportInputs() const {
    ReportDesignInputs r;
    const DesignSpecification& spec = context.Spec();
    r.carrierFrequency = readings.channelFrequency ? readings.channelFrequency() : spec.firstChannel;
    r.fracValue = readings.fracValue ? readings.fracValue() : 0.0;
    r.modulus = spec.fracModulus;
    r.vcoDividerEnabled = spec.vcoDivider > 1 ? 1 : 0;
    r.vcoDivider = spec.vcoDivider;
    r.comparisonFrequency = spec.HasDesignFlag(DesignSpecification::DividerRecordPath)
                                ? context.Divider().pdFrequency
                                : context.Plan().pdFrequency;
    return r;
}

// Null when the context has no report; RunSweep then skips the statistics update.
PLLReportStatistics* ContextFreqDomainDesign::GetReportStatistics() {
    PLLReport* report = context.Report();
    return report ? &report->stats : nullptr;
}

// A filter counts as present when it has an impedance callback and either has no presence callback
// or that callback returns true.
bool ContextFreqDomainDesign::HasFilter() const {
    const LoopFilterReadings& f = readings.filter;
    return f.impedance && (!f.present || f.present());
}

// Without a filter the loop sees a unit, purely real impedance.
ComplexD ContextFreqDomainDesign::FilterImpedance(double f) const {
    return HasFilter() ? readings.filter.impedance(f) : ComplexD(1.0, 0.0);
}

// Without a filter or its fill callback, LoopParts::FillFilterImpedance supplies the values.
void ContextFreqDomainDesign::FillFilterImpedance(const YARange& range, Vector<ComplexD>& out) const {
    if (HasFilter() && readings.filter.fillImpedance) {
        readings.filter.fillImpedance(range, out);
    } else {
        LoopParts::FillFilterImpedance(range, out);
    }
}

double ContextFreqDomainDesign::FilterNoiseDensity(double f) const {
    return HasFilter() && readings.filter.noiseDensity ? readings.filter.noiseDensity(f) : 0.0;
}

double ContextFreqDomainDesign::OpAmpOffset() const {
    return HasFilter() && readings.filter.opAmpOffset ? readings.filter.opAmpOffset() : 0.0;
}

// VCO noise counts as off when there is no point-noise reading at all, or when the off reading
// exists and returns true.
bool ContextFreqDomainDesign::VcoNoiseOff() const {
    return !readings.vcoNoiseAt || (readings.vcoNoiseOff && readings.vcoNoiseOff());
}

// -300 when no reading exists; VcoFloor and ReferenceNoiseAt use the same fallback.
double ContextFreqDomainDesign::VcoNoiseAt(double f) const {
    return readings.vcoNoiseAt ? readings.vcoNoiseAt(f) : -300.0;
}

void ContextFreqDomainDesign::FillVcoNoise(const YARange& range, Vector<double>& dBc) const {
    if (readings.vcoNoiseCurve) {
        readings.vcoNoiseCurve(range, dBc);
    } else {
        LoopParts::FillVcoNoise(range, dBc);
    }
}

double ContextFreqDomainDesign::VcoFloor() const {
    return readings.vcoFloor ? readings.vcoFloor() : -300.0;
}

double ContextFreqDomainDesign::ReferenceNoiseAt(double f) const {
    return readings.crystalNoiseAt ? readings.crystalNoiseAt(f) : -300.0;
}

void ContextFreqDomainDesign::FillReferenceNoise(const YARange& range, Vector<double>& dBc) const {
    if (readings.crystalNoiseCurve) {
        readings.crystalNoiseCurve(range, dBc);
    } else {
        LoopParts::FillReferenceNoise(range, dBc);
    }
}

// Marks all three sweep parameters linkable and refreshes how each is shown.
void ELOFreqDomain::UpdateParameterStates() {
    for (ELDouble* p : {&fmin, &fmax, &pointsPerDecade}) {
        p->flags |= ELDouble::Linkable;
        p->RefreshState();
    }
}

// Ids other than the three sweep parameters, and values that fail validation, return 0 without any
// recalculation.
int ELOFreqDomain::UpdateFromView(int id) {
    if (id < kFmin || id > kPointsPerDecade) return 0;
    if (!Validate(id)) return 0;
    // A new sweep changes every result of the analysis and what the report
    // integrates: the whole design is recalculated.
    if (manager) manager->RecalcAll(1);
    if (document) document->SetModifiedFlag(1);
    return 1;
}

// Rounds b/50 down to a decade and b*50 up to one. For b = 1 kHz: log10(20.01) = 1.30 gives Fmin
// 10 Hz, and log10(50000.01) = 4.70 gives Fmax 100 kHz. For b = 0 both come out as 0.01 Hz, which
// RunSweep refuses unless the user set the values.
double ELOFreqDomain::DefaultFmin(double b) {
    return std::pow(10.0, std::floor(std::log10(std::fabs(b / 50.0) + 0.01)));
}

double ELOFreqDomain::DefaultFmax(double b) {
    return std::pow(10.0, std::ceil(std::log10(std::fabs(50.0 * b) + 0.01)));
}

// Only parameters without a user value are changed, so the calculated sweep follows the loop
// bandwidth on every run.
void ELOFreqDomain::SetSweepDefaults() {
    const double b = design.LoopBandwidth();
    if (!fmin.Has(ELDouble::UserValue)) fmin.SetCalculatedValue(DefaultFmin(b));
    if (!fmax.Has(ELDouble::UserValue)) fmax.SetCalculatedValue(DefaultFmax(b));
    if (!pointsPerDecade.Has(ELDouble::UserValue)) pointsPerDecade.SetCalculatedValue(10.0);
}

// Fills every created result in no-run mode so it shows limits only, then marks the result and all
// its companions invalid.
void ELOFreqDomain::ShowNoRun() {
    SetSweepDefaults();
    noRun_ = true;
    for (const auto& r : created_) {
        FillResult(r.get(), 1);
        r->valid = 0;
        for (YAResult* c = r->nextCompanion; c; c = c->nextCompanion) c->valid = 0;
    }
}

namespace {

// The y limits a result shows without a sweep, and those of its phase: wide
// enough for a loop over the default sweep (a fiftieth of the loop bandwidth
// to fifty times it). Phase noise and spurs keep the limits they always ask for.
struct NoRunRange {
    double gainMin, gainMax, phaseMin, phaseMax;
};

NoRunRange NoRunRangeOf(int kind) {
    switch (kind) {
    case ELOFreqDomain::kLoopGain:
        return {-100.0, 100.0, -180.0, 0.0};
    case ELOFreqDomain::kRefToOutput:
        return {-100.0, 20.0, -180.0, 0.0};
    case ELOFreqDomain::kModulationResponse:
        return {-100.0, 20.0, -180.0, 180.0};
    default:
        return {0.0, 0.0, 0.0, 0.0};
    }
}

} // namespace

// The x axis spans Fmin to Fmax, except for spurs, which span plus or minus kSpurCount times the
// PD frequency. Phase noise keeps its own y limits. The gain kinds take the table's limits, and
// their phase companion is emptied and told to use its limits. Every companion's samples are
// cleared before the empty axes are shown.
void ELOFreqDomain::SetNoRunLimits(YARealResult& r) {
    double x0 = fmin.value, x1 = fmax.value;
    double y0 = r.yMin, y1 = r.yMax;
    if (r.kind == kReferenceSpurs) {
        const double fs = LoopSweepState::kSpurCount * design.GetLoopValues().pdFrequency;
        x0 = -fs;
        x1 = fs;
    } else if (r.kind != kOutputPhaseNoise) {
        const NoRunRange range = NoRunRangeOf(r.kind);
        y0 = range.gainMin;
        y1 = range.gainMax;
        if (YARealResult* phase = FindCompanion(r, 0)) {
            phase->samples.Clear();
            phase->yMin = range.phaseMin;
            phase->yMax = range.phaseMax;
            phase->plotFlags |= YAResult::kTakeYLimits;
        }
    }
    for (YAResult* c = r.nextCompanion; c; c = c->nextCompanion)
        if (auto* trace = dynamic_cast<YARealResult*>(c)) trace->samples.Clear();
    r.ShowLimitsWithoutData(x0, x1, y0, y1);
}

// Skipped unless forced, flagged by a data link, or the design has a reload bit set. On any
// failure the no-run display is set up and the exception is rethrown to the manager; noRun_ is
// cleared only after a successful sweep.
void ELOFreqDomain::Recompute(YARecalcManager* context, int forced) {
    if (!forced && YADataUser::flags == 0 && !design.DesignChanged()) return;
    try {
        RunSweep(context);
    } catch (...) {
        ShowNoRun();
        throw;
    }
    noRun_ = false;
}

// Defaults first, so unset parameters have values before they are checked.
void ELOFreqDomain::RunSweep(YARecalcManager* context) {
    SetSweepDefaults();

    const double lo = fmin.value;
    const double hi = fmax.value;
    const double ppd = pointsPerDecade.value;
    if (!(hi > lo)) throw XRecalc(msg::kBadFreqDomainData, " Fmin must be < Fmax");
    // A sweep must start above 0 Hz and hold at least one point per decade;
    // the checks below would otherwise take logarithms of nothing.
    if (!(lo > 0.0)) throw XRecalc(msg::kBadFreqDomainData, " Fmin must be > 0");
    if (!(ppd >= 1.0)) throw XRecalc(msg::kBadFreqDomainData, " Pts/Decade must be at least 1");
    // The point count uses the unrounded Pts/Decade. For example, 10 Hz to 100 kHz at 10 per
    // decade gives log10(1e4) x 10 = 40 points.
    if (std::log10(hi / lo) * ppd > kMaxPoints)
        throw XRecalc(msg::kBadFreqDomainData, " Too many points, reduce points/decade or frequency range");

    // Truncated: 10.7 points per decade sweeps at 10.
    const int perDecade = static_cast<int>(ppd);
    const LoopParts& parts = design.GetLoopParts();
    ComputeLoopSweep(sweep, design.GetLoopValues(), parts, lo, hi, perDecade);
    sweepRange.Init(lo, hi, perDecade, 1);
    // The prescaler trace stays hidden in FillPhaseNoise while this is 0.
    prescalerShown = 0;

    std::vector<StatisticsWarning> warnings;
    // The crossing is found before the statistics are updated because its validity, frequency and
    // margin are copied into them; warnings from both checks are collected and logged together at
    // the end.
    loopCrossing = FindLoopCrossing(sweep.values, parts);
    CheckAnalysedLoop(loopCrossing, sweep.values.pdFrequency, warnings);
    if (PLLReportStatistics* stats = design.GetReportStatistics()) {
        UpdateReportStatistics(*stats, sweep, parts, design.GetReportInputs(), warnings);
        stats->loopValid = loopCrossing.valid ? 1 : 0;
        stats->loopCrossover = loopCrossing.frequency;
        stats->loopPhaseMargin = loopCrossing.phaseMargin;
    }
    LogWarnings(context, warnings);
}

// Each warning raises the manager's count even when there is no log view; the message is logged
// and the log shown only when a view exists.
void ELOFreqDomain::LogWarnings(YARecalcManager* context, const std::vector<StatisticsWarning>& warnings) {
    if (!context) return;
    for (const StatisticsWarning& w : warnings) {
        ++context->warningCount;
        if (context->logView) {
            context->logView->LogMessage(w.id, w.detail);
            context->logView->ShowLog();
        }
    }
}

// A companion curve of `primary`, filled only by the primary's fill and
// drawn over the primary's range. Filled on its own it would be taken for a
// result of its kind (the phase has the loop gain's kind 0) and keep a copy
// of the sweep as it was then, which the next change of the sweep leaves
// behind.
YARealResult* ELOFreqDomain::NewCompanion(YARealResult& primary, const char* name, int kind) {
    auto* companion = new YARealResult(this, name, kind, 0);
    companion->linkSource = &primary;
    companion->autoFill = 0;
    return companion;
}

// Clamped so a range can be built from unset or zero parameters: Fmin 0 gives a start of 1e-6 Hz,
// and Pts/Decade 0 gives 1.
YARealResult* ELOFreqDomain::MakeLogResult(const char* name, int kind) {
    auto* r = new YARealResult(this, name, kind, 0xFFFFFFFFu);
    r->range = std::make_unique<YALogarithmicRange>(std::max(fmin.value, 1e-6), std::max(fmax.value, 2e-6),
                                                    std::max(pointsPerDecade.value, 1.0));
    r->xTitle = "Frequency";
    r->xUnits = "Hz";
    return r;
}

// Keeps at most one result per kind and returns the existing one on a repeat request; unknown
// kinds return null.
YAResult* ELOFreqDomain::CreateResult(int kind, const YARange*) {
    for (const auto& r : created_)
        if (r->kind == kind) return r.get();
    std::unique_ptr<YAResult> made;
    switch (kind) {
    case kLoopGain:
    case kRefToOutput:
    case kModulationResponse: {
        YARealResult* r = MakeLogResult(kResults[kind].name, kind);
        made.reset(r);
        r->displayName = "Amplitude";
        r->plotFlags |= kLogX;
        r->yTitle = kind == kModulationResponse ? "Modulation Response" : "Gain";
        r->yUnits = "dB";
        auto* phase = NewCompanion(*r, "Phase", 0);
        phase->displayName = "Phase";
        phase->yTitle = "Phase";
        phase->yUnits = "deg";
        // The phase uses the second y axis; the modulation response's phase keeps its default
        // limits.
        phase->y2 = 1;
        if (kind != kModulationResponse) {
            phase->yMin = -180.0;
            phase->yMax = 0.0;
        }
        r->nextCompanion = phase;
        r->styleCode = 1;
        break;
    }
    case kVcoToOutput: {
        auto* r = new YADualRealResult(this);
        r->name = kResults[kind].name;
        r->kind = kind;
        r->range = std::make_unique<YALogarithmicRange>(
            std::max(fmin.value, 1e-6), std::max(fmax.value, 2e-6), std::max(pointsPerDecade.value, 1.0));
        made.reset(r);
        break;
    }
    case kOutputPhaseNoise: {
        YARealResult* r = MakeLogResult(kResults[kind].name, kind);
        made.reset(r);
        r->displayName = "Total";
        r->plotFlags |= 0x220008;
        r->yTitle = "Phase Noise";
        r->yUnits = "dBc/Hz";
        r->yMin = -160.0;
        r->yMax = -60.0;
        r->styleCode = 3;
        const struct {
            int kind;
            const char* name;
        } companions[] = {{kVcoKind, "VCO"},
                          {kRefKind, "Ref"},
                          {kChipKind, "Chip"},
                          {kLoopFilterKind, "Loop Filter"},
                          {kPrescalerKind, "Prescaler"}};
        for (const auto& c : companions) {
            auto* trace = NewCompanion(*r, c.name, c.kind);
            trace->displayName = c.name;
            // Each trace is pushed to the head of the chain, so after the loop the chain runs
            // Prescaler, Loop Filter, Chip, Ref, VCO.
            trace->nextCompanion = r->nextCompanion;
            r->nextCompanion = trace;
        }
        break;
    }
    case kReferenceSpurs: {
        auto* r = new YARealResult(this, kResults[kind].name, kind, 0xFFFFFFFFu);
        made.reset(r);
        // Placeholder range: FillSpurs re-initialises it from the sweep and refuses a logarithmic
        // or vector range, so it must stay linear.
        r->range = std::make_unique<YALinearRange>(-10.0, 10.0, 21);
        r->plotFlags |= 0x200008;
        r->xTitle = "Offset Frequency";
        r->xUnits = "Hz";
        r->yTitle = "Spur Level";
        r->yUnits = "dBc";
        r->yMin = -100.0;
        r->yMax = 0.0;
        break;
    }
    default:
        return nullptr;
    }
    YAResult* result = made.get();
    result->parent = this;
    created_.push_back(std::move(made));
    // Fill at once when a sweep exists; the next run refreshes it anyway.
    result->Recompute(manager, 1);
    if (manager) manager->AddChanged(result);
    return result;
}

// Without a usable sweep (fewer than 2 points) nothing is filled. Only in no-run mode does a real
// result other than VCOToOutput get its title and empty axis limits.
int ELOFreqDomain::FillResult(YAResult* result, int) {
    if (!result) return 0;
    auto* real = dynamic_cast<YARealResult*>(result);
    if (noRun_ || sweep.count < 2) {
        if (!noRun_ || !real || real->kind == kVcoToOutput) return 0;
        if (result->kind >= 0 && result->kind <= kModulationResponse)
            result->title = kResults[result->kind].titlePrefix + design.ChannelFrequencyText();
        SetNoRunLimits(*real);
        return 0;
    }
    const std::string channel = design.ChannelFrequencyText();
    if (result->kind >= 0 && result->kind <= kModulationResponse && result->kind != kVcoToOutput)
        result->title = kResults[result->kind].titlePrefix + channel;
    // A sweep's curves are scaled to as they are (the limits of a result
    // without a sweep are not kept); phase noise and spurs always take their
    // y limits.
    result->plotFlags &= ~YAResult::kTakeXLimits;
    if (result->kind != kOutputPhaseNoise && result->kind != kReferenceSpurs) {
        result->plotFlags &= ~YAResult::kTakeYLimits;
        if (real)
            if (YARealResult* phase = FindCompanion(*real, 0)) phase->plotFlags &= ~YAResult::kTakeYLimits;
    }
    switch (result->kind) {
    case kLoopGain:
    case kRefToOutput:
    case kModulationResponse:
        return real ? FillGain(*real, result->kind) : 0;
    case kOutputPhaseNoise:
        return real ? FillPhaseNoise(*real) : 0;
    case kReferenceSpurs:
        return real ? FillSpurs(*real) : 0;
    default:
        return 0; // "VCOToOutput" has no content
    }
}

// From the open-loop gain g: loop gain g, reference-to-output g/(1+g), modulation response
// 1/(1+g), each in dB as 10 log10 |x|^2. For g = 1, both closed-loop forms give 0.5, or -6.02 dB.
// The added 1e-20 floors the modulation response at -200 dB; the gains' 1e-200 floors them at
// -2000 dB.
int ELOFreqDomain::FillGain(YARealResult& r, int which) {
    SizeLike(r, sweep.range);
    YARealResult* phase = FindCompanion(r, 0);
    // The phase is sized straight from the sweep count, since it is drawn over the primary's
    // range.
    if (phase) phase->samples.dimension(sweep.count);
    for (int i = 0; i < sweep.count; ++i) {
        const ComplexD g = sweep.loop[i];
        ComplexD x;
        if (which == kLoopGain) {
            x = g;
            r.samples[i] = 10.0 * std::log10(std::norm(x) + 1e-200);
        } else if (which == kRefToOutput) {
            x = g / (1.0 + g);
            r.samples[i] = 10.0 * std::log10(std::norm(x) + 1e-200);
        } else {
            x = 1.0 / (1.0 + g);
            r.samples[i] = 10.0 * std::log10(std::norm(x) + 1e-20);
        }
        if (phase) phase->samples[i] = std::arg(x) * kDegrees;
    }
    if (which == kModulationResponse) {
        r.plotFlags |= 0x1000000 | 0x200000;
        if (phase) phase->plotFlags |= 1;
    } else {
        r.plotFlags |= kGainFill;
        if (phase) {
            // Only the two gain kinds pass their phase through UnwrapPhase.
            UnwrapPhase(phase->samples);
            phase->plotFlags |= kPhaseFill;
        }
    }
    if (phase) {
        phase->plotFlags &= ~YAResult::kTraceHidden;
        phase->valid = 1;
    }
    return 1;
}

// Contributor c of the sweep goes to the companion of kinds[c], so this order must match the order
// of sweep.contributors. Companions missing from the chain are skipped.
int ELOFreqDomain::FillPhaseNoise(YARealResult& r) {
    SizeLike(r, sweep.range);
    for (int i = 0; i < sweep.count; ++i) r.samples[i] = DensityToDb(sweep.total[i]);
    const int kinds[] = {kVcoKind, kRefKind, kChipKind, kLoopFilterKind, kPrescalerKind};
    for (int c = 0; c < LoopSweepState::kContributorCount; ++c) {
        YARealResult* trace = FindCompanion(r, kinds[c]);
        if (!trace) continue;
        if (kinds[c] == kPrescalerKind && !prescalerShown) {
            trace->plotFlags |= YAResult::kTraceHidden;
            trace->valid = 0;
            continue;
        }
        trace->plotFlags &= ~YAResult::kTraceHidden;
        trace->samples.dimension(sweep.count);
        for (int i = 0; i < sweep.count; ++i) trace->samples[i] = DensityToDb(sweep.contributors[c][i]);
        trace->valid = 1;
    }
    r.plotFlags |= 0x1000000;
    r.plotFlags |= 0x200001;
    return 1;
}

// Builds a symmetric spectrum of 2n+1 points from -fs to fs with the carrier at 0 dBc in the
// centre. Spur k is mirrored to both sides: for n = 3 there are 7 points, the carrier sits at
// index 3 and spur 1 at indices 2 and 4. Spurs beyond spurPower's size show -300.
int ELOFreqDomain::FillSpurs(YARealResult& r) {
    if (!r.range || r.range->IsLogarithmic() || r.range->IsVector()) return 0;
    const int n = sweep.spurRange.GetCount();
    const double fs = sweep.spurRange.GetStop();
    r.range->Init(-fs, fs, 2 * n + 1, 0);
    r.samples.dimension(2 * n + 1);
    r.samples[n] = 0.0; // the carrier
    for (int k = 1; k <= n; ++k) {
        const double level = k - 1 < sweep.spurPower.size ? DensityToDb(sweep.spurPower[k - 1]) : -300.0;
        r.samples[n + k] = level;
        r.samples[n - k] = level;
    }
    r.plotFlags = (r.plotFlags | 0x1000 | 0x4000) & ~std::uint32_t(0x2000 | 0x8000);
    r.plotFlags |= 0x1000000 | 0x200000;
    return 1;
}

// Record version 1. Load checks the version before reading, and the four fields must be read in
// the same order they are written.
void ELOFreqDomain::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(1);
    } else {
        qw::ReadRecordVersion(ar, 1, "frequency-domain analysis record");
    }
    fmin.Serialize(ar);
    fmax.Serialize(ar);
    pointsPerDecade.Serialize(ar);
    sweepRange.Serialize(ar);
}

// Copies start, stop and count into `out`.
void ELOFreqDomain::CopySweepRange(YALogarithmicRange& out) const {
    out.Init(sweepRange.start, sweepRange.stop, sweepRange.count, 0);
}

// This and the following forwards read the stored sweep, so they reflect whatever RunSweep last
// computed, not the current parameters.
void ELOFreqDomain::PhaseNoiseAt(double record[6]) const {
    ::PhaseNoiseAt(sweep.values, design.GetLoopParts(), record);
}

double ELOFreqDomain::IntegratePhaseNoise(double a, double b, int& status) const {
    return ::IntegratePhaseNoise(sweep, a, b, status);
}

double ELOFreqDomain::IntegrateResidualFM(double a, double b, int& status) const {
    return ::IntegrateResidualFM(sweep, a, b, status);
}

double ELOFreqDomain::CarrierRecoveryJitter(int order, double bandwidth, double zeta, double dataCorner,
                                            int& status) const {
    return ::CarrierRecoveryJitter(sweep, order, bandwidth, zeta, dataCorner, status);
}

void ELOFreqDomain::FillModulationResponse(Vector<std::complex<float>>& out, int n, double df) const {
    ::FillModulationResponse(sweep, out, n, df);
}

void ELOFreqDomain::FillPhaseNoiseDensity(Vector<float>& out, int n, double df) const {
    ::FillPhaseNoiseDensity(sweep, out, n, df);
}
