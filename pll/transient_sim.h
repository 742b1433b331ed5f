#pragma once
// The event-driven transient simulation of a charge-pump PLL: the reference and
// the divided VCO signal are tracked as phases, their rising edges switch a
// tri-state phase-frequency detector, and between edges the loop filter, the
// VCO and the lock detector advance their state variables by adaptive steps.
// The run samples six traces, can be cancelled through a progress interface,
// and reports the times at which the loop settled within the lock tolerances.
//
// The engine knows the loop filter, the VCO and the lock detector only through
// TransientParticipants, so it is tested with analytic stand-ins and driven in
// the program by the design's model objects.

#include "framework/containers.h"
#include "pll/integration_context.h"

#include <functional>
#include <string>
#include <vector>

// The state-variable steps of the loop's parts. Every step reads the previous
// state `in` and writes `out` (which may be a trial copy); index arguments are
// the first state index handed out by the engine.
class TransientParticipants {
public:
    virtual ~TransientParticipants() = default;

    // Loop filter: takes consecutive state indices from `next`, returns the
    // next free index.
    virtual int AllocateFilterStates(int next) = 0;
    // Lets the filter adjust the context before the run (the active filter adds
    // its op-amp offset to the leakage).
    virtual void AddOpAmpOffset(IntegrationContext&) {}
    // Sets the filter's states for a start tuning voltage (V); returns the
    // charge-pump node voltage (V).
    virtual double InitFilterStates(IntegrationContext& ctx, Vector<double>& s, double tuningVoltage) = 0;
    // Copies the filter's output voltage from `s` into ctx.tuningVoltage.
    virtual void FilterStateRecord(IntegrationContext& ctx, const Vector<double>& s) = 0;
    // One step of ctx.dt; false when the step is rejected (ctx.reject says
    // whether a retry with ctx.retryStep is asked for).
    virtual bool FilterStep(IntegrationContext& ctx, Vector<double>& out, const Vector<double>& in) = 0;
    // Called when a trial step is abandoned, so that a filter with saturation or
    // clamp state restores it (the range state is restored by the engine).
    virtual void RestoreTrialState() {}

    // VCO, three states from `index`: phase (rad), tuning voltage (V),
    // frequency (Hz). InitVco returns the tuning voltage for `fStart` or throws
    // XRecalc 216 when the frequency is out of the VCO's range.
    virtual double InitVco(Vector<double>& s, int index, double fStart) = 0;
    // Reads ctx.tuningVoltage, advances the phase by 2 pi dt f(V).
    virtual bool VcoStep(IntegrationContext& ctx, Vector<double>& out, const Vector<double>& in,
                         int index) = 0;
    // The tuning voltage changed without time passing (a detector edge).
    virtual void VcoUpdateFrequency(IntegrationContext& ctx, Vector<double>& s, int index) = 0;

    // Lock detector, one state: its output voltage.
    virtual void InitLockDetect(Vector<double>& s, int index) = 0;
    virtual void LockDetectStep(IntegrationContext& ctx, Vector<double>& out, const Vector<double>& in,
                                int index) = 0;
};

// Shown during long runs. Update returns false when the user cancelled.
class TransientProgress {
public:
    virtual ~TransientProgress() = default;
    virtual bool Update(int percent) = 0;
    virtual void Close() {}
};

struct LockTimeSettings {
    bool frequency1 = false, frequency2 = false; // frequency-error tolerances, Hz at the output
    double frequencyTolerance1 = 1e3, frequencyTolerance2 = 10;
    bool phase1 = false, phase2 = false; // phase-error tolerances, degrees at the output
    double phaseTolerance1 = 10, phaseTolerance2 = 1;
    bool lockDetect = false; // lock-detect threshold, V
    double lockDetectThreshold = 2.5;
};

// A lock time is valid when the loop ended inside its tolerance and crossed
// into it more than three reference cycles before the end.
struct LockTimes {
    bool frequency1Valid = false, frequency2Valid = false, phase1Valid = false, phase2Valid = false;
    bool lockDetectValid = false;
    double frequency1 = 0, frequency2 = 0, phase1 = 0, phase2 = 0, lockDetect = 0; // s
};

struct TransientSetup {
    double pdFrequency = 1e6; // comparison frequency fPD, Hz
    double stopTime = 50e-6;  // s
    double maxTimestep = 200e-9;
    double totalRatio = 1;             // N: VCO frequency / fPD at the target
    double outputScale = 1;            // D: VCO frequency / output frequency
    double targetVcoFrequency = 0;     // fT, Hz
    double startVcoFrequency = 0;      // fS, Hz
    double icp = 1e-3;                 // A
    double leakage = 0;                // A
    double cpOutMin = 0, cpOutMax = 5; // pump output range, V
    LockTimeSettings lockTimes;
};

// The sampled traces, by name.
struct TransientTraces {
    std::vector<double> time;        // s
    std::vector<double> frequency;   // output frequency, Hz
    std::vector<double> pumpCurrent; // detector output, A
    std::vector<double> nodeVoltage; // state variable 2, V
    std::vector<double> phaseError;  // output phase error, degrees
    std::vector<double> lockDetect;  // lock-detect output, V
};

enum class TransientOutcome { Complete, Cancelled, IterationLimit };

struct TransientResult {
    TransientOutcome outcome = TransientOutcome::Complete;
    double timeReached = 0; // s
    TransientTraces traces;
    LockTimes lockTimes;
    bool decimated = false;
    long long passes = 0;
    long long detectorCycles = 0; // reference edges simulated
};

// The working storage of runs: the sampled traces at their full capacity,
// before the result takes its exact-size copies. A caller that runs many
// simulations keeps one, so that its runs reuse the storage instead of
// allocating and freeing it each time.
struct TransientWorkspace {
    TransientTraces traces;
};

// The sizes a run uses; exposed so that they are checked on their own.
struct TransientPlan {
    long long cycles = 0;      // fPD x Stop Time
    double sampleInterval = 0; // s
    int capacity = 0;          // slots per trace
    bool decimate = false;
    double largestStep = 0; // H = min(1 / fPD, Max Timestep)
    long long iterationLimit = 0;
};
TransientPlan PlanTransient(double pdFrequency, double stopTime, double maxTimestep);

class TransientSimulation {
public:
    // `workspace`, when given, must outlive the simulation.
    TransientSimulation(TransientParticipants& parts, TransientSetup setup,
                        TransientWorkspace* workspace = nullptr);

    // Runs to Stop Time. Throws XRecalc (212, 216, 223) on a failure. `progress`
    // may be null; `processorMs` is the processor clock in ms (injected so that
    // tests decide when the progress box would appear; null never shows it).
    TransientResult Run(TransientProgress* progress = nullptr, std::function<double()> processorMs = {});

    // The integration context of the run (for inspection by tests).
    const IntegrationContext& Context() const { return ctx; }

private:
    void InitState();
    int UpdateDivider(bool reset);
    int AdvanceReferencePhase(double dt, bool reset);
    void ChangePFDState(int s);
    int EventStep(int type, double x, bool trial);
    bool StepParts(Vector<double>& out, const Vector<double>& in, bool withLockDetect);
    double VcoPhase(const Vector<double>& s) const { return s[vcoIndex]; }
    double VcoFrequency(const Vector<double>& s) const { return s[vcoIndex + 2]; }

    TransientParticipants& parts;
    TransientSetup setup;
    TransientWorkspace* workspace;
    IntegrationContext ctx;
    Vector<double> state, scratch, backup;
    int vcoIndex = 0;
    int lockIndex = 0;
    double t = 0;
    double referencePhase = 0;
    double dividerPhase = 0;
    double vcoFrequency = 0;
    double dividedFrequency = 0;
    double vcoFrequencyLimit = 0;
    double trialEndTime = 0;
    long long referenceEdges = 0;
};
