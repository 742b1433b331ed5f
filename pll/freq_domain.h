#pragma once
// The frequency-domain analysis of the designed PLL: the model object
// "FREQ_DOMAIN" with its sweep parameters, the loop sweep of loop_kernels.h,
// and its named results (open-loop gain, closed-loop response, output phase
// noise by contributor, leakage spurs, FM response). Its recomputation also
// refreshes the PLL report's statistics; the spectrum analyser asks it for the
// modulation response and the noise density on its own grid.

#include "elements/el_double.h"
#include "elements/el_object.h"
#include "pll/design_context.h"
#include "pll/loop_kernels.h"
#include "pll/pll_report.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qw {
class Archive;
}

// What the analysis reads of the rest of the design: the loop filter, the
// PLL, the VCO, the crystal and the channel. The design context answers it;
// tests give a fake.
class FreqDomainDesign {
public:
    virtual ~FreqDomainDesign() = default;
    // The specification's change flags hold NewDesign, PropertiesEdited or
    // RecalcAll (any of 0x10000003).
    virtual bool DesignChanged() const = 0;
    // The Loop Bandwidth of the current loop filter, Hz; 0 without a filter.
    virtual double LoopBandwidth() const = 0;
    // The loop's scalars at the channel frequency: the divider solution
    // (fPD, fVCO, N, R, D), Kv at fVCO, Icp, leakage and the chip's FOM.
    virtual LoopValues GetLoopValues() const = 0;
    // The loop's curves (filter impedance and noise, VCO and crystal noise).
    virtual const LoopParts& GetLoopParts() const = 0;
    // The channel frequency as result titles show it ("868.3MHz").
    virtual std::string ChannelFrequencyText() const = 0;
    // What the report statistics need besides the sweep.
    virtual ReportDesignInputs GetReportInputs() const = 0;
    // The statistics the analysis refreshes; null when the design has no report.
    virtual PLLReportStatistics* GetReportStatistics() = 0;
};

// The current loop filter as the analysis reads it. freq_domain_wiring.h
// fills it from the loop-filter manager's current filter.
struct LoopFilterReadings {
    std::function<bool()> present;                                        // a current filter exists
    std::function<YADataSource*()> node;                                  // its data-flow part
    std::function<double()> loopBandwidth;                                // its "Loop Bandwidth", Hz
    std::function<ComplexD(double f)> impedance;                          // V/A
    std::function<void(const YARange&, Vector<ComplexD>&)> fillImpedance; // the same over a range
    std::function<double(double f)> noiseDensity;                         // V^2/Hz at the VCO input
    std::function<double()> opAmpOffset;                                  // A
};

// The values and curves of the objects of the synthesiser (PLL, VCO with its
// noise model, crystal, channel frequency, loop filter) that the design
// context does not answer itself. The design document fills these from its
// objects; an empty member reads as "absent" (no filter, no noise, 0 A
// leakage, a FOM of -300 dBc/Hz).
struct SynthesiserReadings {
    LoopFilterReadings filter;
    std::function<double()> channelFrequency;        // the frequency object's "Frequency", Hz
    std::function<double()> fracValue;               // the frequency object's FRAC word
    std::function<double()> leakageCurrent;          // the PLL's leakage current, A
    std::function<double()> phaseNoiseFom;           // the PLL's "Phase Noise FOM", dBc/Hz
    std::function<bool()> vcoNoiseOff;               // the VCO's phase-noise-off flag
    std::function<double(double offset)> vcoNoiseAt; // VCO noise at the VCO, dBc/Hz
    std::function<void(const YARange&, Vector<double>&)> vcoNoiseCurve;     // the same over a range
    std::function<double()> vcoFloor;                                       // dBc/Hz
    std::function<double(double offset)> crystalNoiseAt;                    // dBc/Hz
    std::function<void(const YARange&, Vector<double>&)> crystalNoiseCurve; // the same over a range
};

// The analysis' view of a design through its design context and readings.
class ContextFreqDomainDesign : public FreqDomainDesign, public LoopParts {
public:
    explicit ContextFreqDomainDesign(DesignContext& context) : context(context) {}

    bool DesignChanged() const override;
    double LoopBandwidth() const override;
    LoopValues GetLoopValues() const override;
    const LoopParts& GetLoopParts() const override { return *this; }
    std::string ChannelFrequencyText() const override { return context.GetFrequencyText(); }
    ReportDesignInputs GetReportInputs() const override;
    PLLReportStatistics* GetReportStatistics() override;

    bool HasFilter() const override;
    ComplexD FilterImpedance(double f) const override;
    void FillFilterImpedance(const YARange& range, Vector<ComplexD>& out) const override;
    double FilterNoiseDensity(double f) const override;
    double OpAmpOffset() const override;
    bool VcoNoiseOff() const override;
    double VcoNoiseAt(double f) const override;
    void FillVcoNoise(const YARange& range, Vector<double>& dBc) const override;
    double VcoFloor() const override;
    double ReferenceNoiseAt(double f) const override;
    void FillReferenceNoise(const YARange& range, Vector<double>& dBc) const override;

    DesignContext& context;
    SynthesiserReadings readings;
};

class ELOFreqDomain : public ELObject {
public:
    enum ParamId { kFmin = 1, kFmax = 2, kPointsPerDecade = 3 };
    enum ResultId {
        kLoopGain = 0,
        kVcoToOutput = 1,
        kRefToOutput = 2,
        kOutputPhaseNoise = 3,
        kReferenceSpurs = 4,
        kModulationResponse = 5,
    };
    // Result kinds of the noise contributors (companions of the total).
    enum ContributorKind {
        kVcoKind = 6,
        kRefKind = 7,
        kChipKind = 8,
        kLoopFilterKind = 9,
        kPrescalerKind = 10
    };
    // The most points a sweep may have (decades x points per decade).
    static constexpr double kMaxPoints = 400.0;

    // The object of a design: reads the design through the context (and the
    // readings the document fills in `ContextDesign()->readings`), registers
    // itself with the context and unregisters when it goes.
    ELOFreqDomain(YAWorkbookDocObject* document, DesignContext& context);
    // An analysis over any design view (not registered anywhere).
    ELOFreqDomain(YAWorkbookDocObject* document, FreqDomainDesign& design);
    ~ELOFreqDomain() override;

    // Links the analysis to its inputs: the design context (flag 1), then with
    // flag 2 the VCO, the crystal, the PLL, the current loop filter and the
    // frequency object, those that are registered.
    void ConnectSources();
    // The context view of an object built on a context; null otherwise.
    ContextFreqDomainDesign* ContextDesign() { return ownedDesign_.get(); }

    // --- Model-object protocol.
    void UpdateParameterStates() override;
    // The states hold from the binding on, with or without a list.
    void OnTemplateBound() override { UpdateParameterStates(); }
    int UpdateFromView(int parameterId) override;
    void Recompute(YARecalcManager* context, int forced) override;
    YAResult* CreateResult(int kind, const YARange* context) override;
    int FillResult(YAResult* result, int context) override;
    // An object the analysis reads could not be computed: no sweep of the
    // design as it is can be shown (see ShowNoRun).
    void OnInputFailed() override { ShowNoRun(); }

    // The design-file record: version 1, Fmin, Fmax, Pts/Decade, the sweep range.
    void Serialize(qw::Archive& ar);

    // --- What other objects ask of the analysis.
    void CopySweepRange(YALogarithmicRange& out) const;
    // record[0] is the offset (Hz); record[1..5] receive the total, VCO, Ref,
    // Chip and Loop Filter densities (dBc/Hz; exactly 0 for "none").
    void PhaseNoiseAt(double record[6]) const;
    double IntegratePhaseNoise(double a, double b, int& status) const;
    double IntegrateResidualFM(double a, double b, int& status) const;
    double CarrierRecoveryJitter(int order, double bandwidth, double zeta, double dataCorner,
                                 int& status) const;
    // The analyser's grids (see loop_kernels.h): response[k] = H(k df),
    // density[i] = L((i + 1) df).
    void FillModulationResponse(Vector<std::complex<float>>& out, int n, double df) const;
    void FillPhaseNoiseDensity(Vector<float>& out, int n, double df) const;

    const LoopSweepState& Sweep() const { return sweep; }

    // The default sweep limits for a loop bandwidth B (Hz): the decade at or
    // below B / 50 and the decade at or above 50 B.
    static double DefaultFmin(double loopBandwidth);
    static double DefaultFmax(double loopBandwidth);

    FreqDomainDesign& design;
    DesignContext* context = nullptr; // set when built on a context
    YALogarithmicRange sweepRange;
    LoopSweepState sweep;
    // The 0 dB crossing of the last sweep's open-loop gain.
    LoopCrossing loopCrossing;
    int prescalerShown = 0;
    ELDouble fmin;
    ELDouble fmax;
    ELDouble pointsPerDecade;

private:
    ELOFreqDomain(YAWorkbookDocObject* document, std::unique_ptr<ContextFreqDomainDesign> owned);
    // Fmin, Fmax and Pts/Decade not set by the user follow the loop bandwidth.
    void SetSweepDefaults();
    // The sweep and what it refreshes (report statistics, warnings).
    void RunSweep(YARecalcManager* context);
    // Every result is left without samples but with the limits of the design
    // as it is, so that no plot keeps the axes of an earlier sweep; until the
    // next sweep succeeds a fill gives the same (a plot made meanwhile shows
    // no earlier curves either).
    void ShowNoRun();
    // The limits of a result (and its phase) without a sweep: x over the
    // sweep of the design as it is (the spurs over their offsets from the
    // design's phase-detector frequency), y over a range that holds any loop
    // on that sweep.
    void SetNoRunLimits(YARealResult& r);
    void LogWarnings(YARecalcManager* context, const std::vector<StatisticsWarning>& warnings);
    int FillGain(YARealResult& result, int which);
    int FillPhaseNoise(YARealResult& result);
    int FillSpurs(YARealResult& result);
    YARealResult* MakeLogResult(const char* name, int kind);
    YARealResult* NewCompanion(YARealResult& primary, const char* name, int kind);

    std::vector<std::unique_ptr<YAResult>> created_;
    // The last sweep failed, or an input of it did: the sweep held is not of
    // the design as it is.
    bool noRun_ = false;
    std::unique_ptr<ContextFreqDomainDesign> ownedDesign_;
};
