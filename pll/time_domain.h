#pragma once
// The design's transient analysis: a power-on transient (the VCO starts from
// its frequency at 0 V) or a channel change, simulated cycle by cycle through
// the design's loop filter, VCO and lock detector (see pll/transient_sim.h),
// published as six traces over time, with the lock times handed to the PLL
// report.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"
#include "pll/transient_sim.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class DesignContext;
class YARealResult;
namespace qw {
class Archive;
}

class ELOTimeDomain : public ELObject {
public:
    enum Id {
        kLockTime = 1,
        kFrequency = 2,
        kOldFreq = 3,
        kNewFreq = 4,
        kMaxTimestep = 5,
        kStopTime = 6,
        kTransientSim = 7
    };
    // Results, by id.
    enum ResultId {
        kTransientResponse = 1,
        kFrequencyError = 2,
        kPhaseDetectorOutput = 3,
        kNodeOutput = 4,
        kOutputPhaseError = 5,
        kLockDetectOutput = 6,
    };
    // "Lock Time" choices.
    enum Kind { kPowerOn = 1, kChannelChange = 2 };
    static constexpr std::uint16_t kRecordVersion = 2;
    static constexpr std::uint32_t kDisabledFlag = 0x1;

    // Registers with `context`, which must outlive the object.
    ELOTimeDomain(YAWorkbookDocObject* document, DesignContext& context);
    ~ELOTimeDomain() override;

    // 1 disables the simulation (the chip cannot be simulated), 0 enables it.
    void SetDisabled(int disabled);
    bool Disabled() const { return (flags & kDisabledFlag) != 0; }
    // Links the object to the design and to the objects it simulates.
    void ConnectSources();
    void Serialize(qw::Archive& ar);

    // Where a long run shows its progress; the window layer installs a factory
    // that makes the progress box. Without one no box is shown.
    using ProgressFactory = std::function<std::unique_ptr<TransientProgress>()>;
    static void SetProgressFactory(ProgressFactory factory);
    // The processor clock in ms that decides when the box appears (tests
    // replace it).
    static void SetProcessorClock(std::function<double()> clock);

    // --- ELObject.
    YAResult* CreateResult(int id, const YARange* range) override;
    int FillResult(YAResult* result, int context) override;
    void UpdateParameterStates() override;
    // Binding the template sets the states too: a design computes without a list.
    void OnTemplateBound() override { UpdateParameterStates(); }
    int UpdateFromView(int parameterId) override;
    void Recompute(YARecalcManager* manager, int forced) override;
    // An object the transient simulates could not be computed: no run of the
    // design as it is can be shown (see ShowNoRun).
    void OnInputFailed() override;

    // The last published traces and how the last run ended.
    const TransientTraces& Traces() const { return traces; }
    TransientOutcome LastOutcome() const { return lastOutcome; }
    double LastTimeReached() const { return lastTimeReached; }

    ELModel transientSim;
    ELModel lockTime;
    ELDouble frequency;
    ELDouble oldFreq;
    ELDouble newFreq;
    ELDouble maxTimestep;
    ELDouble stopTime;
    std::uint32_t flags = 0;

private:
    double PdFrequency() const;
    // Frequency, Old Freq and New Freq not set by the user: the band's
    // centre, the first channel and the last.
    void SetChannelDefaults();
    // Defaults and the Stop Time estimate; then the run.
    void SetDefaults();
    // Old Freq and New Freq fall on the same channel.
    bool SameChannel() const;
    // The report holds no transient and no lock times; `note` says why.
    void ForgetLastTransient(const std::string& note);
    // Records the run in the report, then simulates; a failure leaves the
    // report's reason for having no lock times.
    void RunSimulation(YARecalcManager* manager);
    void Simulate(YARecalcManager* manager);
    void FillPlaceholder();
    // The traces are emptied and each result is left without samples but
    // with the limits of the design as it is, so that no plot keeps the axes
    // of an earlier run (of another design, perhaps).
    void ShowNoRun();
    // The limits of a result without a run, for the design as it is: the
    // time from 0 to the Stop Time, and the frequencies and phase errors
    // the transient would move through; the result asks its plot to take them.
    void SetNoRunLimits(YARealResult& r);
    // The output frequencies a transient of the design as it is moves
    // between: from the old channel, or from the VCO's frequency at power-on
    // brought to the output, to the target channel (Hz). False when the
    // synthesiser has no setting for the target.
    bool TransientSpan(double& from, double& to);
    void LogWarning(YARecalcManager* manager, int messageId, const std::string& detail);

    DesignContext& context_;
    TransientTraces traces;
    // The runs' working traces, kept between runs so that a recalculation
    // does not allocate them again.
    TransientWorkspace workspace_;
    TransientOutcome lastOutcome = TransientOutcome::Complete;
    double lastTimeReached = 0;
    std::unique_ptr<YARealResult> results_[7];
};
