#include "pll/time_domain.h"

#include "framework/eng_numbers.h"
#include "framework/message_texts.h"
#include "framework/ranges.h"
#include "framework/recalc_manager.h"
#include "framework/results.h"
#include "framework/shared_constants.h"
#include "platform/archive.h"
#include "pll/crystal_object.h"
#include "pll/design_context.h"
#include "pll/design_spec.h"
#include "pll/freq_plan.h"
#include "pll/lock_detect.h"
#include "pll/loop_filter.h"
#include "pll/loop_filter_manager.h"
#include "pll/pll_object.h"
#include "pll/pll_report.h"
#include "pll/pll_setup.h"
#include "pll/vco_object.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <numbers>
#include <utility>

namespace {

constexpr std::uint32_t kFrequencyFormat = 0x2000073;
// A power-on transient starts from a discharged loop filter (V).
constexpr double kPowerOnVoltage = 1e-6;

ELOTimeDomain::ProgressFactory& ProgressFactoryStore() {
    static ELOTimeDomain::ProgressFactory factory;
    return factory;
}

// Processor time in ms: the box appears only for runs that take long.
std::function<double()>& ClockStore() {
    static std::function<double()> clock = [] {
        return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
    };
    return clock;
}

bool UserSet(const ELDouble& p) {
    return (p.flags & ELDouble::UserValue) != 0;
}

// A time inside a sentence: three digits, no padding ("514ms", "1.00 s").
std::string FormatTime(double seconds) {
    return EngineeringText(seconds, "s", EngPrefix, 3);
}

// The design's loop filter, VCO and lock detector as the transient engine
// steps them. The VCO integrates its phase from the tuning voltage the filter
// leaves in the context: f = f(V), phase += 2 pi dt f.
class DesignLoopParts : public TransientParticipants {
public:
    // `powerOn`: the run starts at kPowerOnVoltage instead of at a channel.
    DesignLoopParts(ELO_LoopFilter& filter, ELO_VCO& vco, ELO_LockDetect* lockDetect, bool powerOn)
        : filter(filter), vco(vco), lockDetect(lockDetect), powerOn(powerOn) {}

    int AllocateFilterStates(int next) override {
        filter.AllocateStates(next);
        return next;
    }
    void AddOpAmpOffset(IntegrationContext& ctx) override {
        ctx.leakage = filter.AddOpAmpOffset(ctx.leakage);
    }
    double InitFilterStates(IntegrationContext& ctx, Vector<double>& s, double v) override {
        return filter.InitStates(ctx, s, v);
    }
    void FilterStateRecord(IntegrationContext& ctx, const Vector<double>& s) override {
        filter.GetStateRecord(ctx, s);
    }
    bool FilterStep(IntegrationContext& ctx, Vector<double>& out, const Vector<double>& in) override {
        filter.SaveTransientState();
        if (filter.Step(ctx, out, in)) return true;
        filter.RestoreTransientState();
        return false;
    }
    void RestoreTrialState() override { filter.RestoreTransientState(); }

    double InitVco(Vector<double>& s, int index, double fStart) override {
        linear = vco.LinearLaw(lineV0, lineKv, lineF0);
        // At power-on the VCO starts at its own frequency for the start
        // voltage, which a tuning table may extrapolate below its first
        // voltage: there is no channel to look up in its range.
        if (powerOn) return vco.InitTransientAtVoltage(&s[index], kPowerOnVoltage);
        return vco.InitTransient(&s[index], fStart);
    }
    bool VcoStep(IntegrationContext& ctx, Vector<double>& out, const Vector<double>& in, int index) override {
        const double v = ctx.tuningVoltage;
        const double f = FrequencyAt(v);
        out[index] = in[index] + qw::kTwoPi * ctx.dt * f;
        out[index + 1] = v;
        out[index + 2] = f;
        return true;
    }
    void VcoUpdateFrequency(IntegrationContext& ctx, Vector<double>& s, int index) override {
        if (ctx.tuningVoltage == s[index + 1]) return;
        s[index + 1] = ctx.tuningVoltage;
        s[index + 2] = FrequencyAt(ctx.tuningVoltage);
    }

    void InitLockDetect(Vector<double>& s, int index) override {
        if (lockDetect) lockDetect->ldStateIndex = index;
        s[index] = lockDetect ? lockDetect->InitialNodeVoltage(IntegrationContext().lockedLevel) : 0.0;
    }
    void LockDetectStep(IntegrationContext& ctx, Vector<double>& out, const Vector<double>& in,
                        int index) override {
        if (!lockDetect) {
            out[index] = in[index];
            return;
        }
        lockDetect->StepNode(ctx.dt, ctx.lockDetectLevel, ctx.state, out, in);
    }

private:
    // The VCO's law, as ELO_VCO::FrequencyAtVoltage evaluates it.
    double FrequencyAt(double v) {
        if (!linear) return vco.FrequencyAtVoltage(v);
        const double f = (v - lineV0) * lineKv + lineF0;
        return f > 0.0 ? f : 0.0;
    }

    ELO_LoopFilter& filter;
    ELO_VCO& vco;
    ELO_LockDetect* lockDetect;
    bool powerOn;
    // A straight-line law, taken at the start of the run.
    bool linear = false;
    double lineV0 = 0, lineKv = 0, lineF0 = 0;
};

struct ResultInfo {
    const char* name;
    const char* yTitle;
    const char* yUnits;
    std::uint32_t options;
};
// Every result also asks its plot to rescale on new data (bit 0x2), so that a
// run of another length or level is shown whole.
const ResultInfo kResults[7] = {
    {"", "", "", 0},
    {"TransientResponse", "Frequency", "Hz", 7},
    {"FrequencyError", "Abs Frequency Error", "Hz", 0x4f},
    {"PhaseDetectorOutput", "PD Out", "A", 7},
    {"NodeOutput", "Node Voltage", "V", 7},
    {"OutputPhaseError", "Phase Error", "deg", 0xf},
    {"LockDetectOutput", "LD Output", "V", 7},
};

// A double carries about 16 digits; after the many steps of a run, frequency
// differences below this share of the carrier are rounding, not the loop.
constexpr double kFrequencyResolution = 1e-12;

// The log axis of the frequency error for errors up to `top` (Hz): down to
// 0.1 Hz, or to a hundredth of a small top, never below the run's `floor`.
void FrequencyErrorLimits(double top, double floor, double& yMin, double& yMax) {
    yMin = std::max(top > 10 ? 0.1 : top / 100, floor);
    yMax = std::max(top, 100 * yMin);
}

} // namespace

void ELOTimeDomain::SetProgressFactory(ProgressFactory factory) {
    ProgressFactoryStore() = std::move(factory);
}

void ELOTimeDomain::SetProcessorClock(std::function<double()> clock) {
    ClockStore() = std::move(clock);
}

ELOTimeDomain::ELOTimeDomain(YAWorkbookDocObject* document, DesignContext& context)
    : ELObject("TIME_DOMAIN", document), context_(context) {
    DeclareParameter(lockTime, "Lock Time", kLockTime);
    DeclareParameter(frequency, "Frequency", kFrequency);
    DeclareParameter(oldFreq, "Old Freq", kOldFreq);
    DeclareParameter(newFreq, "New Freq", kNewFreq);
    DeclareParameter(maxTimestep, "Max Timestep", kMaxTimestep);
    DeclareParameter(stopTime, "Stop Time", kStopTime);
    DeclareParameter(transientSim, "Transient Sim.", kTransientSim);
    maxTimestep.SetValue(0.2e-6, 0);
    stopTime.SetValue(50e-6, 0);

    DesignContext::ModelLinks links;
    links.node = this;
    links.connectSources = [this] { ConnectSources(); };
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    DesignContext::TimeDomainHooks hooks;
    hooks.setDisabled = [this](int disabled) { SetDisabled(disabled); };
    context_.Register(this, std::move(links), std::move(hooks));
}

ELOTimeDomain::~ELOTimeDomain() {
    context_.Unregister(this);
    for (auto& r : results_)
        if (r) RemoveChild(r.get());
}

void ELOTimeDomain::SetDisabled(int disabled) {
    if (disabled) {
        flags |= kDisabledFlag;
    } else {
        flags &= ~kDisabledFlag;
    }
    // The list has no disabled rows: the choice stops being editable instead.
    transientSim.SetEditable(!disabled);
}

void ELOTimeDomain::ConnectSources() {
    YADataLink::Connect(this, &context_, -1, 1);
    auto link = [this](YADataSource* source, std::uint32_t mask) {
        if (source) YADataLink::Connect(this, source, mask, 2);
    };
    link(context_.VCO(), 0xFFFFFFFFu);
    link(context_.CrystalOsc(), 0xFFFFFFFFu);
    link(context_.PLL(), ~0x10u); // every aspect but the PLL's bit 4
    link(CurrentLoopFilter(context_.LoopFilterManager()), 0xFFFFFFFFu);
    link(context_.LockDetect(), 0xFFFFFFFFu);
}

void ELOTimeDomain::UpdateParameterStates() {
    const bool on = !Disabled();
    transientSim.SetEditable(on);
    const double spacing = context_.Spec().channelSpacing;
    for (ELDouble* p : {&frequency, &oldFreq, &newFreq}) {
        p->SetEditable(true);
        p->flags |= ELDouble::Linkable;
        // The values already shown take the channel form at once.
        p->format = kFrequencyFormat;
        p->SetFormat(0, 1);
        p->incrementMethod = ELDouble::StepAdd;
        if (spacing > 0) p->addStep = static_cast<float>(spacing);
    }
    for (ELDouble* p : {&stopTime, &maxTimestep}) {
        p->SetEditable(true);
        p->flags |= ELDouble::Linkable;
    }
}

int ELOTimeDomain::UpdateFromView(int id) {
    switch (id) {
    case kFrequency:
    case kOldFreq:
    case kNewFreq: {
        ELDouble& p = id == kFrequency ? frequency : id == kOldFreq ? oldFreq : newFreq;
        const double typed = p.value;
        const double made = context_.RoundToChannel(typed);
        p.SetValue(made, 1);
        if (!Validate(id)) return 0;
        // The value stays the user's; its tip (and the edit's word) says
        // where it went and why, until the user types another. A move below
        // the editor's ten digits (a frequency typed as the editor showed
        // it) is none.
        const double step = context_.GetChannelStep();
        if (std::abs(made - typed) > 1e-9 * std::abs(typed)) {
            const DesignSpecification& spec = context_.Spec();
            const bool outside = typed < spec.bandLower || typed > std::max(spec.bandLower, spec.bandUpper);
            // A value as a message quotes it, without the blank that stands
            // for no prefix ("305.2Hz").
            auto quoted = [&p](double x) {
                std::string t = p.FormatTypedNumber(x);
                const std::size_t blank = t.rfind(' ');
                if (blank != std::string::npos && blank > 0 && t[blank - 1] != ' ') t.erase(blank, 1);
                return t;
            };
            // The frequency made, with all its digits (the cell shows seven).
            std::string madeText;
            if (!p.GetEditText(madeText)) madeText = quoted(made);
            p.replacedNote = quoted(typed) + " was moved to " + madeText + ", " +
                             (outside ? "the nearest frequency of the band that the synthesiser can make"
                                      : "the nearest frequency the synthesiser can make (its step is " +
                                            quoted(step) + ")");
            editNote = p.replacedNote;
        }
        NotifyChanged(1);
        return 1;
    }
    case kMaxTimestep:
    case kStopTime:
        if (!Validate(id)) return 0;
        NotifyChanged(1);
        return 1;
    case kLockTime: {
        const int kind = lockTime.GetSelectedId();
        if (kind != kPowerOn && kind != kChannelChange) return 0;
        NotifyChanged(1);
        return 1;
    }
    case kTransientSim:
        NotifyChanged(1);
        return 1;
    default:
        return id > 0x10000 ? (NotifyChanged(1), 1) : 0;
    }
}

double ELOTimeDomain::PdFrequency() const {
    const DesignSpecification& spec = context_.Spec();
    return spec.HasDesignFlag(DesignSpecification::DividerRecordPath) ? context_.Divider().pdFrequency
                                                                      : context_.Plan().pdFrequency;
}

void ELOTimeDomain::SetChannelDefaults() {
    const DesignSpecification& spec = context_.Spec();
    if (!UserSet(frequency)) frequency.SetCalculatedValue(context_.GetBandCentre());
    if (!UserSet(oldFreq)) oldFreq.SetCalculatedValue(spec.firstChannel);
    if (!UserSet(newFreq)) newFreq.SetCalculatedValue(spec.lastChannel);
}

void ELOTimeDomain::SetDefaults() {
    SetChannelDefaults();
    // A design with one channel has no channel to change to: unless the user
    // chose the transient, it shows the power-on transient instead.
    if (!lockTime.Has(ELModel::UserChoice) && !UserSet(oldFreq) && !UserSet(newFreq))
        lockTime.SelectId(SameChannel() ? kPowerOn : kChannelChange);
    const double fPD = PdFrequency();
    if (!(fPD > 0)) return;
    if (!UserSet(maxTimestep)) maxTimestep.SetCalculatedValue(0.2 / fPD);
    if (!UserSet(stopTime)) stopTime.SetCalculatedValue(50.0 / fPD);

    // A rough settling estimate: a frequency-slew term for the jump plus five
    // loop time constants.
    const int kind = lockTime.GetSelectedId();
    if (UserSet(stopTime) || (kind != kPowerOn && kind != kChannelChange)) return;
    ELO_LoopFilter* filter = CurrentLoopFilter(context_.LoopFilterManager());
    if (!filter) return;
    const double b = std::min(filter->loopBandwidth.value, fPD);
    PLLSetup target;
    if (!(b > 0) || !context_.GetPLLSetup(newFreq.value, target)) return;
    const double fT = target.vcoFrequency;
    double fS = 0;
    if (kind == kPowerOn) {
        if (ELO_VCO* vco = context_.VCO()) fS = vco->FrequencyAtVoltage(0.0);
    } else {
        fS = oldFreq.value * target.vcoDivider * target.vcoMultiplier;
    }
    if (!(fT > 0)) return;
    double e = std::abs(fT - fS) * 0.152 * fPD / (fT * b * b);
    if (e * fPD > 1e5) e = 1e5 / fPD;
    stopTime.SetCalculatedValue(e + 5.0 / b);
}

bool ELOTimeDomain::SameChannel() const {
    return context_.RoundToChannel(oldFreq.value) == context_.RoundToChannel(newFreq.value);
}

void ELOTimeDomain::ForgetLastTransient(const std::string& note) {
    PLLReport* report = context_.Report();
    if (!report) return;
    PLLReportStatistics& s = report->stats;
    s.ClearLockTimes();
    s.lastLockTimeSelection = 0;
    s.lockTimeNote = note;
}

void ELOTimeDomain::Recompute(YARecalcManager* manager, int forced) {
    if (Disabled() || transientSim.GetSelectedId() == 0) {
        // The rows still show this design's channels, not the template's
        // 868 and 869 MHz, though no transient runs.
        SetChannelDefaults();
        // No plot shows a transient, so the report holds no lock times, and
        // says why.
        ForgetLastTransient(Disabled() ? "the transient simulation does not model this chip's loop"
                                       : "the Transient Simulation is set to Off");
        return;
    }
    if (!forced && YADataUser::flags == 0 && !context_.Spec().HasChangeFlag(DesignSpecification::kReloadMask))
        return;
    SetDefaults();
    if (CurrentLoopFilter(context_.LoopFilterManager())) {
        RunSimulation(manager);
    } else {
        FillPlaceholder();
    }
    for (auto& r : results_)
        if (r) manager ? manager->AddChanged(r.get()) : void();
}

// Without a loop filter the plots show a smooth curve instead of nothing.
void ELOTimeDomain::FillPlaceholder() {
    TransientTraces t;
    for (int i = 0; i < 10; ++i) {
        t.time.push_back(i);
        t.frequency.push_back(static_cast<float>(1.0 - std::exp(-static_cast<double>(i))));
    }
    t.pumpCurrent.assign(10, 0.0);
    t.nodeVoltage.assign(10, 0.0);
    t.phaseError.assign(10, 0.0);
    t.lockDetect.assign(10, 0.0);
    traces = std::move(t);
}

void ELOTimeDomain::LogWarning(YARecalcManager* manager, int messageId, const std::string& detail) {
    if (!manager) return;
    ++manager->warningCount;
    if (manager->logView) manager->logView->LogMessage(messageId, detail);
}

void ELOTimeDomain::RunSimulation(YARecalcManager* manager) {
    const int kind = lockTime.GetSelectedId();
    if (kind == kChannelChange && SameChannel()) {
        // Nothing to simulate: the plots are emptied so that they show no run.
        traces = TransientTraces{};
        lastOutcome = TransientOutcome::Complete;
        lastTimeReached = 0;
        const char* why = "Old Freq and New Freq are the same channel";
        ForgetLastTransient(why);
        LogWarning(manager, 0, std::string("Transient simulation not run: ") + why);
        return;
    }
    // The lock times of the report belong to this run from here on: a run
    // that fails or ends early leaves none, and says why.
    if (PLLReport* report = context_.Report()) {
        PLLReportStatistics& s = report->stats;
        s.ClearLockTimes();
        s.lastOldFrequency = oldFreq.value;
        s.lastNewFrequency = kind == kPowerOn ? frequency.value : newFreq.value;
        s.lastStopTime = stopTime.value;
        s.lastLockTimeSelection = kind;
        s.lockTimeNote.clear();
    }
    try {
        Simulate(manager);
    } catch (const XRecalc& e) {
        if (PLLReport* report = context_.Report())
            report->stats.lockTimeNote = "the simulation failed (" + e.message + ")";
        ShowNoRun();
        throw;
    } catch (...) {
        ShowNoRun();
        throw;
    }
}

void ELOTimeDomain::OnInputFailed() {
    // The channels follow the design even so (a band changed with it).
    SetChannelDefaults();
    ShowNoRun();
}

void ELOTimeDomain::ShowNoRun() {
    traces = TransientTraces{};
    for (auto& r : results_) {
        if (!r) continue;
        FillResult(r.get(), 1);
        r->valid = 0;
    }
}

bool ELOTimeDomain::TransientSpan(double& from, double& to) {
    const int kind = lockTime.GetSelectedId();
    if (kind != kPowerOn && kind != kChannelChange) return false;
    to = context_.RoundToChannel(kind == kPowerOn ? frequency.value : newFreq.value);
    PLLSetup target;
    if (!context_.GetPLLSetup(to, target)) return false;
    to = target.outputFrequency;
    if (kind == kChannelChange) {
        from = context_.RoundToChannel(oldFreq.value);
        return true;
    }
    ELO_VCO* vco = context_.VCO();
    const double scale = target.vcoMultiplier * target.vcoDivider;
    if (!vco || !(scale > 0)) return false;
    from = vco->FrequencyAtVoltage(kPowerOnVoltage) / scale;
    return true;
}

void ELOTimeDomain::SetNoRunLimits(YARealResult& r) {
    r.range.reset();
    double yMin = 0, yMax = 0;
    double from = 0, to = 0;
    if (r.kind == kOutputPhaseError) {
        yMin = -50;
        yMax = 50;
    } else if ((r.kind == kTransientResponse || r.kind == kFrequencyError) && TransientSpan(from, to)) {
        if (r.kind == kTransientResponse) {
            yMin = std::min(from, to);
            yMax = std::max(from, to);
        } else {
            FrequencyErrorLimits(std::abs(to - from), std::max(std::abs(to) * kFrequencyResolution, 1e-14),
                                 yMin, yMax);
        }
    }
    r.ShowLimitsWithoutData(0, stopTime.value > 0 ? stopTime.value : 0, yMin, yMax);
}

void ELOTimeDomain::Simulate(YARecalcManager* manager) {
    ELO_LoopFilter* filter = CurrentLoopFilter(context_.LoopFilterManager());
    ELO_VCO* vco = context_.VCO();
    ELO_PLL* pll = context_.PLL();
    if (!filter || !vco || !pll) return;
    if (!filter->SupportsTransient())
        throw XRecalc(msg::kTransientFailure, "the loop filter of this chip cannot be simulated");
    const int kind = lockTime.GetSelectedId();
    if (kind != kPowerOn && kind != kChannelChange)
        throw XRecalc(msg::kTransientFailure, "choose a Lock Time transient");

    TransientSetup setup;
    setup.pdFrequency = PdFrequency();
    setup.stopTime = stopTime.value;
    setup.maxTimestep = maxTimestep.value;
    if (!(setup.pdFrequency > 0) || !(setup.stopTime > 0) || !(setup.maxTimestep > 0))
        throw XRecalc(msg::kTransientFailure,
                      "the phase-detector frequency, Stop Time and Max Timestep must be above 0");
    const double targetChannel = context_.RoundToChannel(kind == kPowerOn ? frequency.value : newFreq.value);
    PLLSetup target;
    if (!context_.GetPLLSetup(targetChannel, target))
        throw XRecalc(msg::kTransientFailure, "no divider setting for the channel");
    setup.totalRatio = target.totalRatio;
    setup.outputScale = target.vcoMultiplier * target.vcoDivider;
    setup.targetVcoFrequency = target.vcoFrequency;
    if (kind == kPowerOn) {
        setup.startVcoFrequency = vco->FrequencyAtVoltage(kPowerOnVoltage);
    } else {
        PLLSetup start;
        if (!context_.GetPLLSetup(context_.RoundToChannel(oldFreq.value), start))
            throw XRecalc(msg::kTransientFailure, "no divider setting for the old channel");
        setup.startVcoFrequency = start.vcoFrequency;
    }
    setup.icp = pll->icp.value;
    setup.leakage = pll->leakage.value;
    setup.cpOutMin = pll->cpOutMin;
    setup.cpOutMax = pll->cpOutMax;
    PLLReport* report = context_.Report();
    if (report) {
        PLLReportStatistics& s = report->stats;
        setup.lockTimes.frequency1 = setup.lockTimes.frequency2 = s.frequencyLockEnabled != 0;
        setup.lockTimes.frequencyTolerance1 = s.frequencyTolerance1;
        setup.lockTimes.frequencyTolerance2 = s.frequencyTolerance2;
        setup.lockTimes.phase1 = setup.lockTimes.phase2 = s.phaseLockEnabled != 0;
        setup.lockTimes.phaseTolerance1 = s.phaseTolerance1;
        setup.lockTimes.phaseTolerance2 = s.phaseTolerance2;
        setup.lockTimes.lockDetect = s.lockDetectEnabled != 0;
        setup.lockTimes.lockDetectThreshold = s.lockDetectThreshold;
    }

    DesignLoopParts parts(*filter, *vco, context_.LockDetect(), kind == kPowerOn);
    TransientSimulation sim(parts, setup, &workspace_);
    std::unique_ptr<TransientProgress> box;
    if (ProgressFactoryStore()) box = ProgressFactoryStore()();
    TransientResult run = sim.Run(box.get(), ClockStore());
    lastOutcome = run.outcome;
    lastTimeReached = run.timeReached;
    // A run that ended early is shown up to where it stopped, like a whole
    // one; its lock times are not the loop's (it may not have settled yet).
    if (!run.traces.time.empty()) traces = std::move(run.traces);
    if (run.outcome != TransientOutcome::Complete) {
        // One sentence each for the report ("No lock times: ...") and the log.
        const std::string where =
            FormatTime(run.timeReached) + " of its " + FormatTime(setup.stopTime) + " Stop Time";
        std::string note, line;
        if (run.outcome == TransientOutcome::Cancelled) {
            note = "the simulation was cancelled at " + where;
            line = "Transient simulation cancelled at " + where + "; no lock times";
        } else {
            const char* const why = " after too many steps (reduce the Stop Time or raise Max Timestep)";
            note = "the simulation stopped at " + where + why;
            line = "Transient simulation stopped at " + where + why + "; no lock times";
        }
        if (report) report->stats.lockTimeNote = note;
        LogWarning(manager, 0, line);
        return;
    }
    if (report) {
        const LockTimes& lt = run.lockTimes;
        if (lt.frequency1Valid) report->SetFrequencyLock1(lt.frequency1);
        if (lt.frequency2Valid) report->SetFrequencyLock2(lt.frequency2);
        if (lt.phase1Valid) report->SetPhaseLock1(lt.phase1);
        if (lt.phase2Valid) report->SetPhaseLock2(lt.phase2);
        if (lt.lockDetectValid) report->SetLockDetect(lt.lockDetect);
    }
}

YAResult* ELOTimeDomain::CreateResult(int id, const YARange*) {
    if (id < kTransientResponse || id > kLockDetectOutput) return nullptr;
    if (results_[id]) return results_[id].get();
    auto result = std::make_unique<YARealResult>(this, kResults[id].name, id, 0xFFFFFFFFu);
    result->autoFill = 1;
    AddChildNotOwned(result.get());
    results_[id] = std::move(result);
    return results_[id].get();
}

int ELOTimeDomain::FillResult(YAResult* result, int) {
    auto* r = dynamic_cast<YARealResult*>(result);
    if (!r) return 0;
    if (Disabled()) {
        r->plotFlags |= YAResult::kFrameHidden;
        return 0;
    }
    if (transientSim.GetSelectedId() == 0) return 0;
    const int id = r->kind;
    if (id < kTransientResponse || id > kLockDetectOutput) return 0;
    const std::vector<double>* trace = nullptr;
    std::vector<double> error;
    double errorFloor = 0;
    switch (id) {
    case kTransientResponse:
        trace = &traces.frequency;
        break;
    case kFrequencyError: {
        // |f_out - fT / D| on a log axis: the offset keeps the log finite.
        PLLSetup target;
        const int kind = lockTime.GetSelectedId();
        const double ch = context_.RoundToChannel(kind == kPowerOn ? frequency.value : newFreq.value);
        const double fOut = context_.GetPLLSetup(ch, target) ? target.outputFrequency : ch;
        // The log axis reaches down to the resolution of the run, no further.
        errorFloor = std::max(std::abs(fOut) * kFrequencyResolution, 1e-14);
        for (double f : traces.frequency) error.push_back(std::max(std::abs(f - fOut), errorFloor));
        trace = &error;
        break;
    }
    case kPhaseDetectorOutput:
        trace = &traces.pumpCurrent;
        break;
    case kNodeOutput:
        trace = &traces.nodeVoltage;
        break;
    case kOutputPhaseError:
        trace = &traces.phaseError;
        break;
    case kLockDetectOutput:
        trace = &traces.lockDetect;
        break;
    }
    r->xTitle = "Time";
    r->xUnits = "s";
    r->yTitle = kResults[id].yTitle;
    r->yUnits = kResults[id].yUnits;
    r->plotFlags = (r->plotFlags & ~0xFFu) | kResults[id].options;
    if (id == kTransientResponse) {
        r->title = lockTime.GetSelectedId() == kPowerOn ? "Power-On Transient" : "Channel Change Transient";
        r->plotFlags |= YAResult::kCopyTitle;
    }
    if (id == kPhaseDetectorOutput) r->plotFlags = (r->plotFlags & ~0x6000u) | 0x9000u;
    if (traces.time.empty() || !trace || trace->empty()) {
        SetNoRunLimits(*r);
        return 0;
    }
    const int n = static_cast<int>(std::min(traces.time.size(), trace->size()));
    auto range = std::make_unique<YAVectorRange>();
    Vector<double> points(n);
    for (int i = 0; i < n; ++i) points[i] = traces.time[i];
    range->SetPoints(points);
    r->range = std::move(range);
    r->samples.dimension(n);
    for (int i = 0; i < n; ++i) r->samples[i] = (*trace)[i];
    r->xMin = traces.time.front();
    r->xMax = traces.time[n - 1];
    if (id == kFrequencyError) {
        FrequencyErrorLimits(*std::max_element(error.begin(), error.begin() + n), errorFloor, r->yMin,
                             r->yMax);
    } else if (id == kOutputPhaseError) {
        r->yMin = -50;
        r->yMax = 50;
    }
    r->valid = 1;
    return 1;
}

void ELOTimeDomain::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(kRecordVersion);
        ar.WriteInt32(static_cast<std::int32_t>(flags));
        transientSim.Serialize(ar);
        lockTime.Serialize(ar);
        for (ELDouble* p : {&frequency, &oldFreq, &newFreq, &maxTimestep, &stopTime}) p->Serialize(ar);
        return;
    }
    const std::uint16_t version = ar.ReadUInt16();
    if (version > kRecordVersion) ar.Malformed("time-domain record version");
    const std::uint32_t storedFlags = version >= 2 ? static_cast<std::uint32_t>(ar.ReadInt32()) : 0u;
    transientSim.Serialize(ar);
    lockTime.Serialize(ar);
    for (ELDouble* p : {&frequency, &oldFreq, &newFreq, &maxTimestep, &stopTime}) p->Serialize(ar);
    flags = storedFlags;
}
