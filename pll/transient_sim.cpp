/*
 * Runs the event-driven transient of a charge-pump PLL. PlanTransient sizes the run, and InitState
 * lays out one state vector: the filter's states from 0, then three VCO states, then one
 * lock-detect state. Run loops until Stop Time, the iteration limit or a cancel. Each pass records
 * the traces, then heads for the nearer of the reference and divider edges: a distance above the
 * maximum step is halved into a free step, otherwise EventStep lands on the edge and switches the
 * detector. backup holds each pass's starting state, so that a rejected step retries from it with
 * ctx.retryStep, and scratch takes the trial step that estimates a divider edge.
 */
#include "pll/transient_sim.h"

#include "framework/message_texts.h"
#include "framework/recalc_manager.h"
#include "framework/shared_constants.h"
#include "pll/trace_decimation.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

// Edge types passed to EventStep; any type other than kDividerEdge is handled as a reference edge.
constexpr int kDividerEdge = 1;
constexpr int kReferenceEdge = 2;
// The decimating sampler spreads these bins over 0 to Stop Time, so a decimated run needs at most
// 2000 slots.
constexpr int kDecimatedBins = 1000; // a decimated run keeps 2 points per bin

// The state vectors are a handful of values, copied several times per step:
// a plain loop beats a call to memmove.
void CopyStates(Vector<double>& to, const Vector<double>& from) {
    // Copies from.Size() values, so `to` must be at least as long; InitState gives state, scratch
    // and backup the same dimension.
    const int n = from.Size();
    double* out = to.begin();
    const double* in = from.begin();
    for (int i = 0; i < n; ++i) out[i] = in[i];
}

// The integration context's fields that a step may change and a trial must not.
struct RangeSnapshot {
    int rangeState;
    double clampValue, lastVoltage, lowerLimit;
    bool startBelowRange;
    // Taken before a divider trial step and restored after it, so that the trial leaves the range
    // state as it found it.
    void Take(const IntegrationContext& c) {
        rangeState = c.rangeState;
        clampValue = c.clampValue;
        lastVoltage = c.lastVoltage;
        lowerLimit = c.lowerLimit;
        startBelowRange = c.startBelowRange;
    }
    void Restore(IntegrationContext& c) const {
        c.rangeState = rangeState;
        c.clampValue = clampValue;
        c.lastVoltage = lastVoltage;
        c.lowerLimit = lowerLimit;
        c.startBelowRange = startBelowRange;
    }
};

} // namespace

// Worked case: fPD 1 MHz, Stop Time 50 us and Max Timestep 200 ns give 50 cycles, largestStep 1 us
// and an iteration limit of 4 x 50 us / 1 us = 200 passes.
TransientPlan PlanTransient(double fPD, double stopTime, double maxTimestep) {
    TransientPlan p;
    p.cycles = static_cast<long long>(fPD * stopTime);
    // The sample interval is at least a tenth of a reference period and at least a thousandth of
    // the run.
    double ts = std::max(0.1 / fPD, stopTime / 1000.0);
    const double k = std::floor(ts / maxTimestep);
    // An interval of at least one Max Timestep becomes a whole multiple of 1.01 x Max Timestep,
    // e.g. 500 ns with 200 ns gives k = 2 and 404 ns.
    if (k > 0) ts = k * 1.01 * maxTimestep;
    p.sampleInterval = ts;
    const double perCycle = std::ceil(1.0 / (fPD * ts));
    // Slots are perCycle + 4 per cycle, e.g. 10 samples per cycle over 50 cycles give 700.
    double capacity = std::trunc((perCycle + 4) * static_cast<double>(p.cycles));
    // A run shorter than one reference cycle gives zero cycles and falls back to 1000 slots; the
    // cap keeps each trace at one million.
    if (capacity < 1) capacity = 1000;
    if (capacity > 1000000) capacity = 1000000;
    p.capacity = static_cast<int>(capacity);
    // Decimation starts above 2500 expected points; 10 per cycle over 50 cycles is (10 + 2) x 50 =
    // 600, so that run is sampled directly.
    p.decimate = std::trunc((perCycle + 2) * static_cast<double>(p.cycles)) > 2500;
    p.largestStep = std::min(1.0 / fPD, maxTimestep);
    p.iterationLimit = static_cast<long long>(std::trunc(4.0 * stopTime / p.largestStep));
    return p;
}

// `setup` is taken by value and moved in; a null workspace makes Run use storage local to each
// run.
TransientSimulation::TransientSimulation(TransientParticipants& participants, TransientSetup s,
                                         TransientWorkspace* w)
    : parts(participants), setup(std::move(s)), workspace(w) {}

// The order is needed: the filter takes its indices first, the vectors are sized and zeroed before
// the parts write to them, and InitVco's tuning voltage is what InitFilterStates starts from.
void TransientSimulation::InitState() {
    const double n = setup.totalRatio;
    const double fS = setup.startVcoFrequency;
    const double fT = setup.targetVcoFrequency;
    dividedFrequency = fS / n;
    vcoFrequency = fS;
    dividerPhase = 0;
    referencePhase = 0;
    // Ceiling for UpdateDivider's range check, e.g. N 100 with 200 ns gives 5e8, while fS 1 GHz
    // and fT 1.1 GHz give 6.3e9, which wins.
    vcoFrequencyLimit = std::max(n / setup.maxTimestep, 3.0 * (fS + fT));

    // A fresh context per run, so nothing from an earlier Run carries over.
    ctx = IntegrationContext();
    ctx.currentOutput = true;
    ctx.icp = setup.icp;
    ctx.leakage = setup.leakage;
    ctx.lowerLimit = setup.cpOutMin;
    ctx.upperLimit = setup.cpOutMax;
    parts.AddOpAmpOffset(ctx);

    int next = parts.AllocateFilterStates(0);
    vcoIndex = next;
    next += 3;
    lockIndex = next;
    next += 1;
    for (Vector<double>* v : {&state, &scratch, &backup}) {
        v->dimension(next);
        for (double& x : *v) x = 0;
    }

    const double v = parts.InitVco(state, vcoIndex, fS);
    const double node = parts.InitFilterStates(ctx, state, v);
    parts.InitLockDetect(state, lockIndex);
    ctx.Start(node);
    // backup starts as a copy of the initial state.
    backup = state;
}

int TransientSimulation::UpdateDivider(bool reset) {
    vcoFrequency = VcoFrequency(state);
    if (!(vcoFrequency > 0) || vcoFrequency >= vcoFrequencyLimit)
        throw XRecalc(msg::kTransientFailure, "VCO frequency out of range");
    const double n = setup.totalRatio;
    dividedFrequency = vcoFrequency / n;
    if (reset) {
        dividerPhase = 0;
        state[vcoIndex] -= qw::kTwoPi * n;
        return 0;
    }
    dividerPhase = VcoPhase(state) / n;
    if (dividerPhase >= qw::kTwoPi) {
        dividerPhase -= qw::kTwoPi;
        state[vcoIndex] -= qw::kTwoPi * n;
        return 1;
    }
    return 0;
}

// The phase grows by 2 pi fPD dt and returns 1 when it passes 2 pi, removing one period; a reset
// sets it to zero.
int TransientSimulation::AdvanceReferencePhase(double dt, bool reset) {
    if (reset) {
        referencePhase = 0;
        return 0;
    }
    referencePhase += qw::kTwoPi * setup.pdFrequency * dt;
    if (referencePhase >= qw::kTwoPi) {
        referencePhase -= qw::kTwoPi;
        return 1;
    }
    return 0;
}

// A repeated state is ignored. Otherwise the filter first copies its output into
// ctx.tuningVoltage, which the VCO then reads to set its frequency without time passing.
void TransientSimulation::ChangePFDState(int s) {
    if (s == ctx.state) return;
    ctx.SetPFDState(s);
    parts.FilterStateRecord(ctx, state);
    parts.VcoUpdateFrequency(ctx, state, vcoIndex);
}

// Filter before VCO, since the VCO reads the tuning voltage from the context. A refusal by either
// returns false and can leave `out` partly written. The lock detector's step cannot refuse.
bool TransientSimulation::StepParts(Vector<double>& out, const Vector<double>& in, bool withLockDetect) {
    if (!parts.FilterStep(ctx, out, in)) return false;
    if (!parts.VcoStep(ctx, out, in, vcoIndex)) return false;
    if (withLockDetect) parts.LockDetectStep(ctx, out, in, lockIndex);
    return true;
}

// A trial steps backup into scratch without the lock detector and returns before any phase,
// detector state or time changes. A real step writes state from backup, or copies backup when x is
// not positive, then applies the edge and advances t. Returns 0 when a part refused the step.
int TransientSimulation::EventStep(int type, double x, bool trial) {
    ctx.dt = x;
    ctx.t0 = t;
    if (x > 0) {
        if (trial) {
            CopyStates(scratch, backup);
            if (!StepParts(scratch, backup, false)) return 0;
            trialEndTime = t + x;
            return 1;
        }
        if (!StepParts(state, backup, true)) return 0;
    } else {
        if (trial) {
            trialEndTime = t + x;
            return 1;
        }
        CopyStates(state, backup);
    }
    // At a divider edge, Up ends in Idle, and Idle turns Down unless the reference wrapped during
    // the same step.
    if (type == kDividerEdge) {
        UpdateDivider(true);
        const int r = AdvanceReferencePhase(x, false);
        if (ctx.state == IntegrationContext::kUp) {
            ChangePFDState(IntegrationContext::kIdle);
        } else if (ctx.state == IntegrationContext::kIdle && r == 0) {
            ChangePFDState(IntegrationContext::kDown);
        }
    } else {
        // At a reference edge, Down ends in Idle, and Idle turns Up unless the divider wrapped
        // during the same step.
        referencePhase = 0;
        ++referenceEdges;
        const int v = UpdateDivider(false);
        if (ctx.state == IntegrationContext::kDown) {
            ChangePFDState(IntegrationContext::kIdle);
        } else if (ctx.state == IntegrationContext::kIdle && v == 0) {
            ChangePFDState(IntegrationContext::kUp);
        }
    }
    t += x;
    return 1;
}

TransientResult TransientSimulation::Run(TransientProgress* progress, std::function<double()> processorMs) {
    InitState();
    const double fPD = setup.pdFrequency;
    const double stop = setup.stopTime;
    const double maxStep = setup.maxTimestep;
    const double n = setup.totalRatio;
    const double d = setup.outputScale;
    const double fT = setup.targetVcoFrequency;
    const TransientPlan plan = PlanTransient(fPD, stop, maxStep);
    // Loop constants, computed as the loop's expressions would compute them.
    const double referenceRate = qw::kTwoPi * fPD; // rad/s
    // Converts detector phase error to output phase, e.g. N 100 and D 2 multiply it by 50.
    const double outputPhaseScale = n / d;

    // A decimated run fills exactly two slots per bin, however large its
    // capacity; a direct one up to the capacity.
    const int slots = plan.decimate ? std::min(plan.capacity, 2 * kDecimatedBins) : plan.capacity;
    TransientTraces local;
    // With a workspace, runs reuse its vectors' capacity instead of allocating new storage each
    // time.
    TransientTraces& work = workspace ? workspace->traces : local;
    std::vector<double>* traces[] = {&work.frequency, &work.pumpCurrent, &work.phaseError, &work.nodeVoltage,
                                     &work.lockDetect};
    try {
        // Every slot below the final index is written during the run, so
        // storage reused from an earlier run needs no clearing.
        work.time.resize(slots);
        for (std::vector<double>* v : traces) v->resize(slots);
    } catch (const std::bad_alloc&) {
        // An allocation failure is reported as the program's out-of-memory error.
        throw XRecalc(msg::kOutOfMemory, "Time Simulation");
    }
    VectorSampler sampler;
    // Decimating keeps a minimum and maximum per bin over 0 to Stop Time; direct sampling takes
    // points every sampleInterval.
    if (plan.decimate) {
        sampler.SetDecimating(&work.time, 0, stop, kDecimatedBins);
    } else {
        sampler.SetDirect(&work.time, plan.sampleInterval);
    }
    // Registration order: the order of the values written below.
    for (std::vector<double>* v : traces) sampler.AddYVector(v);
    // The pointers are taken after the resize, and no trace is resized again before the copies at
    // the end.
    double* const traceData[] = {work.frequency.data(), work.pumpCurrent.data(), work.phaseError.data(),
                                 work.nodeVoltage.data(), work.lockDetect.data()};

    ctx.iterations = 1;
    ctx.retries = ctx.reject ? ctx.retries + 1 : 0;
    ctx.reject = 0;
    t = 0;
    referenceEdges = 0;
    // Starts true, so the first point is recorded as an event point.
    bool eventFlag = true;
    bool boxShown = false;
    bool running = true;
    const double startMs = processorMs ? processorMs() : 0;
    int passCounter = 0;
    long long counted = 0;
    long long passes = 0;

    const LockTimeSettings& lock = setup.lockTimes;
    // A zero crossing time stands for "not crossed"; the later checks need it above zero.
    double crossF1 = 0, crossF2 = 0, crossP1 = 0, crossP2 = 0, crossLd = 0;
    double prevEf = 0, prevEp = 0, prevLd = 0;
    // True when the previous value was above the tolerance and the current one is at or below it.
    // Every new entry overwrites the time, so the last entry into the tolerance counts.
    auto crossesDown = [](bool on, double tol, double prev, double now) {
        return on && tol < prev && tol >= now;
    };

    while (t < stop && counted < plan.iterationLimit && running) {
        ++passes;
        // Checked on every 501st pass. The box appears only after a second of processor time while
        // the run is below 60 %. From then on each check calls Update, and a false return ends the
        // loop.
        if (++passCounter > 500) {
            passCounter = 0;
            const int p = static_cast<int>(100.0 * t / stop);
            if (!boxShown && progress && processorMs && processorMs() - startMs > 1000 && p < 60)
                boxShown = true;
            if (boxShown && !progress->Update(p)) running = false;
        }

        // A rejected pass records nothing and feeds nothing to the lock tracking.
        if (!ctx.reject) {
            const double fOut = vcoFrequency / d;
            double pe = (dividerPhase - referencePhase) * 180.0 / qw::kPi;
            // Folds into plus or minus 180 with at most two turns each way, e.g. 700 becomes 340,
            // then -20.
            for (int i = 0; i < 2 && pe > 180; ++i) pe -= 360;
            for (int i = 0; i < 2 && pe < -180; ++i) pe += 360;
            pe *= outputPhaseScale;
            const double ld = state[lockIndex];
            // The node-voltage trace is state variable 2, or 0 when the vector is that short.
            const double values[] = {fOut, ctx.pumpCurrent, pe, state.Size() > 2 ? state[2] : 0.0, ld};
            if (plan.decimate) {
                sampler.AddMinMaxX(t);
                for (int i = 0; i < 5; ++i) sampler.AddMinMaxY(values[i], i);
            } else {
                // Only a point the sampler actually writes gets the five values, in the slot it
                // reports through Index.
                const int written = eventFlag ? sampler.AddEventPoint(t) : sampler.AddPoint(t);
                if (written) {
                    const int at = sampler.Index();
                    for (int i = 0; i < 5; ++i) traceData[i][at] = values[i];
                }
            }
            const double ef = std::abs(fT - vcoFrequency) / d;
            if (crossesDown(lock.frequency1, lock.frequencyTolerance1, prevEf, ef)) crossF1 = t;
            if (crossesDown(lock.frequency2, lock.frequencyTolerance2, prevEf, ef)) crossF2 = t;
            prevEf = ef;
            const double ep = std::abs(pe);
            if (crossesDown(lock.phase1, lock.phaseTolerance1, prevEp, ep)) crossP1 = t;
            if (crossesDown(lock.phase2, lock.phaseTolerance2, prevEp, ep)) crossP2 = t;
            prevEp = ep;
            // The lock detector counts when its output rises through the threshold, the reverse
            // direction of the error crossings.
            if (lock.lockDetect && lock.lockDetectThreshold > prevLd && lock.lockDetectThreshold <= ld)
                crossLd = t;
            prevLd = ld;
        }

        // Times to the next edges, e.g. a reference phase of pi at fPD 1 MHz leaves 0.5 us.
        const double tRef = (qw::kTwoPi - referencePhase) / referenceRate;
        const double tDiv = (qw::kTwoPi - dividerPhase) / (qw::kTwoPi * dividedFrequency);
        // On a tie the reference edge goes first.
        const bool dividerNext = tRef > tDiv;
        double step = dividerNext ? tDiv : tRef;

        eventFlag = false;
        // A retry takes the part's retryStep and keeps the backup of the rejected pass; otherwise
        // backup becomes this pass's start.
        if (ctx.reject) {
            eventFlag = true;
            step = ctx.retryStep;
        } else {
            CopyStates(backup, state);
        }
        // More than 20 consecutive rejected passes end the run. retries counts the rejected passes
        // in a row and goes back to 0 after an accepted one.
        if (ctx.retries > 20) throw XRecalc(msg::kInternalError, "Time Simulation - Iteration Timeout");
        ++ctx.iterations;
        ctx.retries = ctx.reject ? ctx.retries + 1 : 0;
        ctx.reject = 0;

        bool freeStep = true;
        // A far edge is approached by a free step of half the distance, at most Max Timestep, e.g.
        // 1 us with 200 ns gives 200 ns. A retry step of up to Max Timestep is also taken free.
        if (step > maxStep) {
            step = std::min(step / 2, maxStep);
        } else if (!eventFlag) {
            eventFlag = true;
            freeStep = false;
            if (!dividerNext) {
                EventStep(kReferenceEdge, tRef, false);
            } else {
                // The trial steps to tDiv and extrapolates the true edge from the VCO's phase and
                // frequency there. For example, N 100, phase 620 rad and 100 MHz leave 0.083 rad
                // at 2 pi x 1 MHz, i.e. 13 ns more. If the trial is refused, its retry request is
                // dropped and tDiv stands.
                RangeSnapshot range;
                range.Take(ctx);
                double tStar = tDiv;
                if (EventStep(kDividerEdge, tDiv, true)) {
                    const double phi = VcoPhase(scratch);
                    const double f = VcoFrequency(scratch);
                    if (f > 0) tStar = (qw::kTwoPi - phi / n) / (qw::kTwoPi * f / n) + tDiv;
                } else {
                    ctx.reject = 0;
                }
                // The trial only estimates the edge: whatever it clamped or
                // saturated is undone before the real step.
                range.Restore(ctx);
                parts.RestoreTrialState();
                // If the corrected divider edge falls after the reference edge, the reference edge
                // is taken first.
                if (tStar > tRef) {
                    EventStep(kReferenceEdge, tRef, false);
                } else {
                    EventStep(kDividerEdge, tStar, false);
                }
            }
        }

        if (freeStep) {
            ctx.dt = step;
            ctx.t0 = t;
            bool accepted = true;
            // A step of zero keeps the backup state, and the phases are still updated.
            if (step <= 0) {
                CopyStates(state, backup);
            } else if (!StepParts(state, backup, true)) {
                // A refusal with a retry request leaves t alone; the next pass retries from
                // backup.
                accepted = false;
                eventFlag = false;
                // A part that refuses a step without asking for a retry would
                // otherwise repeat the same refusal until the iteration limit.
                if (!ctx.reject)
                    throw XRecalc(msg::kTransientFailure, "the loop filter cannot take a simulation step");
            }
            if (accepted) {
                // A free step can wrap the divider or reference phase without switching the
                // detector.
                UpdateDivider(false);
                AdvanceReferencePhase(step, false);
                t += step;
                eventFlag = false;
            }
        }
        // The iteration limit counts only passes that were not rejected.
        if (!ctx.reject) ++counted;
    }

    if (progress && boxShown) progress->Close();

    TransientResult result;
    result.timeReached = t;
    result.passes = passes;
    result.detectorCycles = referenceEdges;
    result.decimated = plan.decimate;
    // A cancel takes precedence; stopping short of Stop Time otherwise means the iteration limit
    // was reached.
    if (!running) {
        result.outcome = TransientOutcome::Cancelled;
    } else if (t < stop) {
        result.outcome = TransientOutcome::IterationLimit;
    }
    // Direct mode's index is the last written slot: it is kept too.
    int count = sampler.Index();
    if (!plan.decimate) count += 1;
    // At most the slots that were sized.
    count = std::min(count, slots);
    if (count > 0) {
        try {
            // The result gets copies of exactly `count` points, while the working storage keeps
            // its full size for the next run.
            auto take = [count](std::vector<double>& to, const std::vector<double>& from) {
                to.assign(from.begin(), from.begin() + count);
            };
            TransientTraces& out = result.traces;
            take(out.time, work.time);
            take(out.frequency, work.frequency);
            take(out.pumpCurrent, work.pumpCurrent);
            take(out.phaseError, work.phaseError);
            take(out.nodeVoltage, work.nodeVoltage);
            take(out.lockDetect, work.lockDetect);
        } catch (const std::bad_alloc&) {
            throw XRecalc(msg::kOutOfMemory, "Time Simulation");
        }
    }

    // The last values seen by the lock tracking decide whether the loop ended
    // inside each tolerance.
    const double lastEf = prevEf, lastEp = prevEp, lastLd = prevLd;
    const double end = t;
    // Three reference periods, e.g. 3 us at 1 MHz: a crossing this close to the end is not
    // reported.
    const double guard = 3.0 / fPD;
    auto valid = [&](bool on, double cross) { return on && cross > 0 && cross < end - guard; };
    LockTimes& lt = result.lockTimes;
    // Each lock time also needs the last value still inside the tolerance, strictly.
    if (valid(lock.frequency1, crossF1) && lock.frequencyTolerance1 > lastEf)
        lt.frequency1Valid = true, lt.frequency1 = crossF1;
    if (valid(lock.frequency2, crossF2) && lock.frequencyTolerance2 > lastEf)
        lt.frequency2Valid = true, lt.frequency2 = crossF2;
    if (valid(lock.phase1, crossP1) && lock.phaseTolerance1 > lastEp)
        lt.phase1Valid = true, lt.phase1 = crossP1;
    if (valid(lock.phase2, crossP2) && lock.phaseTolerance2 > lastEp)
        lt.phase2Valid = true, lt.phase2 = crossP2;
    // For the lock detector, the last output must end above the threshold.
    if (valid(lock.lockDetect, crossLd) && lock.lockDetectThreshold < lastLd)
        lt.lockDetectValid = true, lt.lockDetect = crossLd;
    return result;
}
