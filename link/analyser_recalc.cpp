// The analyser's recalculation: it pauses the averaging worker, re-plans the
// measurement, the engine and the simulated signal under the analyser lock,
// adds the first frame itself so that a spectrum exists at once, and lets the
// worker average the remaining frames.

#include "link/spectrum_analyser.h"

#include "framework/eng_numbers.h"
#include "framework/message_texts.h"
#include "framework/recalc_manager.h"
#include "link/link_design_context.h"
#include "link/link_model_support.h"
#include "link/transmitter.h"
#include "link/wizard_data.h"
#include "pll/design_options.h"
#include "pll/design_spec.h"
#include "pll/freq_domain.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Bits of the design record's change word that re-derive the span.
constexpr std::int32_t kNewDesignBits = 0x10000003;
// How long a recalculation waits for the worker's average: well within a
// frame of the screen, and longer averages go on showing as they progress.
constexpr std::chrono::milliseconds kShortAverageWait{8};

} // namespace

void ELOSpectrumAnalyser::MarkDirtyAspect() {
    const std::uint32_t arrived = YADataUser::flags & ~YADataUser::kInvalid;
    if (arrived != 0) changedAspects |= arrived;
}

double ELOSpectrumAnalyser::CarrierLevel() const {
    const ELOTransmitter* tx = context.Transmitter();
    if (!tx) return 0.0;
    const bool external = context.Spec().HasDesignFlag(DesignSpecification::ExternalPa);
    return tx->paLevel.value + (external ? tx->extPaGain.value : 0.0) - tx->filterLoss.value;
}

void ELOSpectrumAnalyser::SetUpEngineUnits() {
    switch (configuration.GetSelectedId()) {
    case 1:
        engine.level = CarrierLevel();
        engine.title = "Conducted Power";
        engine.unit = "dBm";
        engine.unitMode = FFTSpectrumAnalyser::Decibels;
        configDiag = "SA_CondPower";
        break;
    case 2: {
        // Field strength of the radiated power E (W) at distance d: sqrt(30 E) / d.
        ELOTransmitter* tx = context.Transmitter();
        const double radiated = tx ? tx->GetRadiatedPower() : 1e-3;
        const double d = distance.value > 0.0 ? distance.value : 1.0;
        engine.level = std::sqrt(30.0 * radiated) / d;
        engine.title = "Field Strength";
        engine.unit = "V/m";
        engine.unitMode = FFTSpectrumAnalyser::FieldStrength;
        configDiag = "SA_FieldStrength";
        break;
    }
    default:
        return;
    }
    if (configDiagResult) configDiagResult->text = configDiag;
}

void ELOSpectrumAnalyser::Recompute(YARecalcManager* run, int forced) {
    (void)forced;
    const std::uint32_t aspects = changedAspects;
    standingWarnings = 0;
    const DesignSpecification& spec = context.Spec();
    if ((spec.changeFlags & kNewDesignBits) && (spec.changeFlags & 0x1)) {
        AutoSpan(2.0, 0.0);
        if (span.value < 100000.0) span.SetUserValue(100000.0);
    }
    if (!IsOn()) {
        textResults->plotFlags |= kNoData;
        FillTextResults();
        return;
    }
    textResults->plotFlags &= ~kNoData;

    bool replanned = false;
    if (services_.threaded) worker.EnsureStarted();
    // The worker leaves its loop after the frame in hand. A worker that does
    // not report idle in time is said after the run; the lock below then
    // waits for its frame.
    if (!worker.Pause(services_.idleTimeout)) Say("Internal Error 031");
    {
        std::lock_guard<std::mutex> guard(worker.lock);
        const double f = linkmodel::NumberOr(context, DesignContext::Model::Frequency, "Frequency", 0.0);
        const double P = CarrierLevel();
        if (!maskNone) {
            std::string problem;
            if (!mask.CheckDistance(problem, distance.value) && run) {
                ++run->warningCount;
                run->LogMessage(msg::kMaskDistance, problem);
            }
            mask.carrierFrequency = f;
            mask.referenceLevel = P;
        }

        static const int kCodes[] = {0, 2, 3, 4, 5, 6, 7};
        const int m = measurement.GetSelectedId();
        if (m >= 0 && m <= 6) {
            engine.measurementCode = kCodes[m];
            switch (m) {
            case 1:
                engine.measureX = relLevel.value;
                break;
            case 2:
                engine.measureX = signalLevel.value;
                break;
            case 3:
                engine.measureX = containing.value;
                break;
            case 5: {
                auto automatic = [&spec](ELDouble& p) {
                    if (p.Has(ELDouble::Linkable) && !p.Has(ELDouble::UserValue))
                        p.SetValue(spec.channelWidth, 1);
                };
                automatic(channelSpacing);
                automatic(channelWidth);
                engine.channelSpacing = channelSpacing.value;
                engine.channelWidth = channelWidth.value;
                if (channelSpacing.value < channelWidth.value) {
                    standingWarnings |= kWarnChannelWidth;
                    if (run) run->AddWarningSource(this);
                }
                break;
            }
            case 6:
                engine.lowerOffset = -lowerChannel.value;
                engine.upperOffset = upperChannel.value;
                break;
            default:
                engine.measureX = 0.0;
                break;
            }
        }
        if (!deltaF.Has(ELDouble::UserValue) && deltaF.Has(ELDouble::Linkable))
            deltaF.SetValue(spec.channelWidth, 1);
        SetUpEngineUnits();

        // Only the measurement or only the mask changed: the frames so far stay.
        // The simulation and its frames wait while only hidden pages would
        // show them; the page asks for them before it is drawn.
        if (replanDeferred_ || (aspects != kAspectMeasurement && aspects != kAspectMask)) {
            if (run && FeedsOnlyHiddenDisplays()) {
                replanDeferred_ = true;
                run->Defer(this);
            } else {
                replanDeferred_ = false;
                replanned = ReplanLocked();
            }
        }
    }
    if (!replanDeferred_) worker.Resume();
    // A short average is done within a frame of the screen: waiting for it
    // lets the sheet paint the average at once, instead of the first frame
    // and then, a moment later, the average again.
    if (replanned && services_.threaded) worker.WaitUntilDone(kShortAverageWait);
    ShowQueuedMessages(run);
}

bool ELOSpectrumAnalyser::ReplanLocked() {
    const DesignSpecification& spec = context.Spec();
    const bool burstMode = signalMode.GetSelectedId() != 1;
    const int m = spec.modulation;
    const int K = (m == 9 || m == 11) ? 2 : 1;
    const double Rs = spec.dataRate / K;
    if (!(Rs > 0.0) || !std::isfinite(Rs)) {
        Say("The spectrum analyser needs a data rate above 0");
        return false;
    }

    const double A = Rs * 1024.0 / 1.5;
    if (span.value > A) {
        double reduced = kSpanTable[0];
        for (double s : kSpanTable)
            if (s < A) reduced = s;
        span.SetUserValue(reduced);
        Say("Spectrum Analyser span too high for data rate,  reduced to " +
            WithoutPad(span.FormatNumber(reduced)));
    }

    const int windowId = window.GetSelectedId();
    if (windowId >= 0 && windowId <= 4) engine.SetWindowType(windowId);
    engine.rbw = resolutionBandwidth;
    engine.span = span.value;
    worker.tracesRequested = std::max(1, static_cast<int>(numTraces.value));
    engine.detector =
        detector.GetSelectedId() == 2 ? FFTSpectrumAnalyser::Average : FFTSpectrumAnalyser::MaxHold;

    // Samples per symbol: enough for the span and for the window's record at
    // this resolution bandwidth; an exact power of two takes the next one.
    const double T = std::min(1.0 / (1.5 * span.value), 1.8 / (16.0 * resolutionBandwidth));
    const double e = std::ceil(std::log2(1.0 / (T * Rs)) + 0.00001);
    double L = std::pow(2.0, std::clamp(e, 0.0, 10.0));
    L = std::max(L, burstMode ? 512.0 : 64.0);
    L = std::min(L, 1024.0);
    const int samples = static_cast<int>(L);

    const bool coded = context.WizHooks().basebandCoding && context.WizHooks().basebandCoding() == 2;
    if (!simulator.Setup(K, Rs, samples, coded, burstMode)) {
        Say("The modulation simulator refused the plan");
        return false;
    }
    symbolRate = Rs;
    samplesPerSymbol = samples;
    samplePeriod = 1.0 / (L * Rs);
    const double df = Rs / ModSim::kSymbols;
    if (!engine.PlanRecord(samplePeriod)) {
        Say("The spectrum analyser cannot plan a record for this span and resolution bandwidth");
        return false;
    }

    const int N = ModSim::kSymbols * samples;
    const int half = N / 2 + 1;
    response.dimension(half);
    if (const ELOFreqDomain* fd = context.FreqDomain()) {
        fd->FillModulationResponse(response, half, df);
    } else {
        // Without a loop analysis the loop passes the modulation unchanged.
        for (auto& h : response) h = qw::ComplexF(1.0f, 0.0f);
    }
    waveforms.txScale = 0.0;

    int options = 0;
    if (burstMode) {
        if (pulling.GetSelectedId() != 0) options |= ModSim::PullingOption;
    } else if (context.Options().Has(DesignOptions::SimulatePullingInAsk)) {
        options |= ModSim::PullingOption;
    }
    if (const ELOTransmitter* tx = context.Transmitter()) {
        auto* pattern = const_cast<ELModel*>(&tx->dataPattern);
        if (pattern->GetSelectedId() == ELOTransmitter::kAlternatingPattern)
            options |= ModSim::AlternatingOption;
    }
    SetUpSignal(m, burstMode, options);

    engine.ResetAccumulators();
    worker.framesDone = 0;
    if (unsimulatedModulation >= 0) {
        // Nothing for the worker to average.
        worker.signal.Clear();
        worker.phasor = qw::ComplexF(1.0f, 0.0f);
        return true;
    }
    simulator.GetSignal(worker.signal, worker.phasor);
    if (engine.AccumulateFrame(worker.signal.elements, worker.signal.Size(), worker.phasor, 0))
        worker.framesDone = 1;
    return true;
}

void ELOSpectrumAnalyser::SetUpSignal(int m, bool burstMode, int options) {
    const int mode = signalMode.GetSelectedId();
    const ELOFreqDomain* fd = context.FreqDomain();
    ELOTransmitter* tx = context.Transmitter();
    if (mode == 1) {
        double step = 0.0;
        int count = 0;
        Vector<float>& density = engine.ConfigureNoise(samplesPerSymbol, samplePeriod, &step, &count);
        if (fd && count > 0) {
            fd->FillPhaseNoiseDensity(density, count, step);
            engine.Noise().Prepare();
            noiseDensity = density;
            noiseStep = step;
        } else {
            engine.DisableNoise();
            noiseDensity.Clear();
            noiseStep = 0.0;
        }
        ModulationInputs in;
        in.modulation = m;
        in.options = options;
        in.askPulling = tx ? tx->GetAskFrequencyPull() : 0.0;
        // The pulse shaping and the deviation are what the chip will be
        // programmed with: the wizard data's BT and alpha, and the deviation
        // the chip can realise rather than the one asked for; the depth is
        // the one the transmitter reaches.
        if (const ELOWizData* wiz = context.WizData()) {
            in.bt = wiz->bt.value;
            in.alpha = wiz->alpha.value;
            in.deviation = wiz->actualDeviation.value;
            in.askDepthPercent = wiz->actualDepth.value;
        } else {
            in.deviation = context.Spec().desiredDeviation;
            in.askDepthPercent = tx ? tx->achievedDepth : 100.0;
        }
        in.fskFromSpectrum = context.Options().Has(DesignOptions::Test1);
        in.response = &response;
        // A modulation without a chain has no signal at all: the previous
        // modulation's spectrum and waveforms must not stand in for it.
        if (SimulateModulation(simulator, in, waveforms)) {
            unsimulatedModulation = -1;
        } else {
            unsimulatedModulation = m;
            waveforms.data.Clear();
            waveforms.tx.Clear();
            waveforms.txScale = 0.0;
        }
        return;
    }
    (void)burstMode;
    unsimulatedModulation = -1;
    engine.DisableNoise();
    const BurstRamp ramp = tx ? tx->GetBurstRamp() : BurstRamp{};
    bool made = false;
    if (mode == 2) {
        simulator.SetUpRamp(ramp);
        made = simulator.MakePABurst(ramp, response, options, burst);
    } else if (mode == 3) {
        simulator.SetUpRamp(ramp);
        made = simulator.MakeFrequencyBurst(ramp, response, static_cast<float>(deltaF.value), deadTime.value,
                                            options, burst);
    }
    if (!made && (mode == 2 || mode == 3)) Say("The burst could not be simulated with this plan");
}
