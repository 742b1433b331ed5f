#pragma once
// The simulated spectrum analyser of a design: it looks at the designed
// transmitter as a bench analyser would. It holds the analyser settings, the
// resolution-bandwidth table, the preset measurements and the limit masks;
// it drives the FFT engine and the modulation simulator, averages frames in
// the background (AnalyserWorker) and publishes the trace, the measurement
// text and the simulated waveforms as named results.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"
#include "elements/spectrum_masks.h"
#include "elements/template_library.h"
#include "framework/containers.h"
#include "link/analyser_worker.h"
#include "link/burst_simulation.h"
#include "link/modulation_simulator.h"
#include "link/spectrum_engine.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class LinkDesignContext;
class YAFormattedTextResult;
class YAStringResult;
namespace qw {
class Archive;
class MessageTarget;
} // namespace qw

class ELOSpectrumAnalyser : public ELObject {
public:
    enum Id {
        kWindow = 1,
        kRbw = 2,
        kSpan = 3,
        kDetector = 4,
        kNumTraces = 5,
        kVideoFilter = 6,
        kConfiguration = 7,
        kDistance = 8,
        kMeasurement = 9,
        kRelLevel = 10,
        kSignalLevel = 11,
        kContaining = 12,
        kAnalyserOn = 13,
        kChannelSpacing = 14,
        kPresetTest = 15,
        kDisplayMask = 16,
        kChannelWidth = 17,
        kSignalMode = 18,
        kPulling = 19,
        kDeltaF = 21,
        kDeadTime = 23,
        kUpperChannel = 24,
        kLowerChannel = 25,
    };
    // Result kinds.
    enum ResultKind {
        kSpectrum = 1,
        kWindowRes = 2,
        kData = 3,
        kDataEye = 4,
        kPLLResponse = 5,
        kTxDataEye = 6,
        kPLLNoise = 7,
        kTextResults = 8,
        kMaskKind = 9,
        kMeasKind = 10,
        kConfigDiag = 11,
        kBurstAmp = 12,
        kBurstRamp = 13,
        kBurstFreq = 14,
    };
    // Changed-aspect bits of the edits.
    static constexpr std::uint32_t kAspectAll = 1;
    static constexpr std::uint32_t kAspectMask = 2;
    static constexpr std::uint32_t kAspectMeasurement = 4;
    static constexpr std::uint32_t kAspectSettings = 16;
    // Result flag: no data.
    static constexpr std::uint32_t kNoData = 0x2000000;
    static constexpr std::uint16_t kRecordVersion = 2;
    static constexpr int kSpanValues = 11;
    static const double kSpanTable[kSpanValues];
    // Standing warning: ACP channel spacing below the channel width.
    static constexpr int kWarnChannelWidth = 0x1;
    // The progress message's lParam.
    static constexpr int kProgressEvent = 1;

    // The injected services of the worker and the message target of its
    // progress posts (null: the document's workbook view).
    struct Services {
        AnalyserWorker::Services worker;
        qw::MessageTarget* poster = nullptr;
        std::chrono::milliseconds idleTimeout{2000};
        // False: no thread is started; the caller adds frames with
        // worker.RunFrames (tests, the bench).
        bool threaded = true;
        // The folder of the preset and mask libraries, named in full;
        // empty: the application's res folder.
        std::string libraryFolder;
    };

    ELOSpectrumAnalyser(YAWorkbookDocObject* document, LinkDesignContext& context);
    ELOSpectrumAnalyser(YAWorkbookDocObject* document, LinkDesignContext& context, Services services);
    // Stops and joins a running worker before the engine and the signal go.
    ~ELOSpectrumAnalyser() override;

    // --- Model-object protocol.
    void ConnectSources();
    void UpdateParameterStates() override;
    // Binding to the template gives the parameters their tables and states.
    void OnTemplateBound() override { UpdateParameterStates(); }
    int UpdateFromView(int id) override;
    int ReportStandingWarnings() override;
    void Recompute(YARecalcManager* run, int forced) override;
    YAResult* CreateResult(int kind, const YARange* range) override;
    int FillResult(YAResult* result, int context) override;
    void OnWorkbookEvent(std::intptr_t value) override;
    void Serialize(qw::Archive& ar);
    // Keeps the aspects of the edits (measurement 4, mask 2, settings 16) for
    // the next recomputation; an input's report counts as aspect 1.
    void MarkDirtyAspect() override;

    // --- Settings.
    void SetRBWChoices();
    // False (nothing changed) when no eligible row lies within 1e9 Hz.
    bool SelectNearestRBW(bool allowCispr, double target);
    void SelectRBWById();
    static double RBWAtOrAbove(double x);
    static double SpanAtOrAbove(double x);
    void AutoSpan(double factor, double minimum);
    void ApplyConfiguration();
    // The conversions of Signal Level between the two configurations at the
    // measuring distance d (m): dBm of the conducted power that gives the
    // field strength v (V/m), and back. No field gives kNoPowerMilliwatts.
    static constexpr double kNoPowerMilliwatts = 1e-30;
    static double FieldStrengthToDbm(double v, double d);
    static double DbmToFieldStrength(double dBm, double d);
    // A preset test other than "none" is chosen.
    bool PresetInForce();
    void RefreshMaskChoices();
    // False when a named mask did not load (said through the message queue;
    // the selection goes back to "none").
    bool LoadMask();
    // False when a named preset did not load (said; "none" is selected again).
    // `reading`: the design file is being read; the values the preset type
    // derives from the design (span, levels, channel offsets) are in the
    // file, made from the design as it was, and are not derived again.
    // A value outside the limits of its field is said and not applied.
    bool ApplyPreset(bool reading = false);
    void ApplyPresetType();
    // The parameters that ApplyPresetType sets for the preset's type.
    std::vector<ELVariable*> PresetTypeValues();
    // The fields that the preset in force fixes: those it gives a value
    // their limits accept, Channel Width (unless its own value is refused)
    // and the mask. None under "none".
    std::vector<ELVariable*> PresetFixedFields();
    // Makes the fields the preset in force fixes read-only. Every path that
    // sets the parameters' states (choosing a preset, opening a design,
    // binding the template, rebuilding the list) ends here, so that nothing
    // that rebuilds a choice's entries leaves a fixed field editable.
    void LockPresetFields();

    // --- Measurement text.
    std::string PresetName();
    // The resolution bandwidth and the span the trace was computed with, as
    // the result lines name them (the chosen ones before the first plan).
    std::string TracedRbwText();
    std::string TracedSpanText();
    // The text line that stands for the measurement of a modulation the
    // analyser does not simulate.
    static std::string UnsimulatedText(int modulationCode);
    void FillTextResults();
    void FillPresetTypeText(int& line);
    // The trace, measurement and text under the analyser lock.
    int CopySpectrum(YARealResult* spectrum);

    // Messages that a box would show, queued so that none appears while the
    // lock is held or a recalculation runs; shown or logged by the caller of
    // ShowQueuedMessages. `messageLog` keeps every text said.
    void ShowQueuedMessages(YARecalcManager* run);
    std::vector<std::string> queuedMessages;
    std::vector<std::string> messageLog;

    bool IsOn() { return analyserOn.GetSelectedId() != 0; }
    double ResolutionBandwidth() const { return resolutionBandwidth; }
    int SamplesPerSymbol() const { return samplesPerSymbol; }
    double SymbolRate() const { return symbolRate; }

    // --- Parameters.
    ELModel window, rbwChoice, detector, videoFilter, configuration, measurement, analyserOn, presetTest,
        displayMask, signalMode, pulling;
    ELDouble span, numTraces, distance, relLevel, signalLevel, containing, channelSpacing, channelWidth,
        deltaF, deadTime, upperChannel, lowerChannel;
    ELDouble rbwVersion1; // carries the resolution bandwidth of first-version records only

    // --- Libraries.
    ELTemplateLibrary measurementLibrary{"SpectrumAnalyserMeasurement"};
    LibrarySpecAnMask maskLibrary{"SpectrumAnalyserMask"};
    LibSpecAnMeas preset;
    LibSpecAnMask mask;

    int maskNone = 1;
    int presetFlags = 0;
    int presetType = 0;
    std::string presetNickname;
    double measured[3] = {0.0, 0.0, 0.0};
    int measuredValid = 0;
    std::string measuredHint;
    std::string configDiag;
    int standingWarnings = 0;
    // The modulation code of the current plan when the analyser has no
    // simulation for it (no spectrum, no waveforms, no measurement); -1
    // while the signal is simulated.
    int unsimulatedModulation = -1;

    // --- Engine, simulator, worker and the waveforms.
    FFTSpectrumAnalyser engine;
    ModSim simulator;
    ModulationWaveforms waveforms;
    BurstOutputs burst;
    Vector<qw::ComplexF> response; // the PLL's modulation response on the simulator's bins
    Vector<float> noiseDensity;    // the phase-noise density shown as PLL Noise
    double noiseStep = 0.0;
    AnalyserWorker worker;
    int registrationIndex = -1;

    YARealResult* spectrumResult = nullptr;
    YARealResult* maskCompanion = nullptr;
    YARealResult* measCompanion = nullptr;
    YAFormattedTextResult* textResults = nullptr;
    YAStringResult* configDiagResult = nullptr;

private:
    void Init(Services services);
    void SetNumTracesTable();
    // The steps of a recalculation that run under the lock.
    // Steps that re-plan the simulation under the lock; false when the plan
    // was refused (the previous signal and frames stay).
    bool ReplanLocked();
    void SetUpSignal(int modulationCode, bool burstMode, int optionBits);
    double CarrierLevel() const;
    void SetUpEngineUnits();
    bool PostProgress();
    void Say(const std::string& text);
    // Whether the field `p` takes the preset's value `v`: a number within
    // its limits, a choice's id among those the preset may select.
    bool PresetAccepts(ELVariable& p, double v);
    // The preset's value of `field` for `p` when it gives one `p` accepts.
    // With `say`, a value `p` refuses is said, naming the preset and the field.
    bool PresetValue(const char* field, ELVariable& p, double& v, bool say);
    static void FillTrace(YARealResult& result, const TraceData& trace);
    int FillWaveform(YARealResult& r, int kind);

    LinkDesignContext& context;
    Services services_;
    int framesShown_ = -1;        // the frames the results last copied (under the worker's lock)
    bool replanDeferred_ = false; // a re-plan waits until a page that shows it is seen
    double resolutionBandwidth = 1000.0;
    double symbolRate = 0.0;
    int samplesPerSymbol = 0;
    double samplePeriod = 0.0;
    std::vector<std::unique_ptr<YAResult>> created_;
};
