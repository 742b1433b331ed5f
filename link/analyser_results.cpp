// The analyser's published results: the trace with its measurement markers
// and limit line, the window response, the simulated waveforms and eyes, the
// burst envelopes, the loop's modulation response and phase noise, the
// measurement text and the name of the measurement set-up diagram.

#include "link/spectrum_analyser.h"

#include "framework/eng_numbers.h"
#include "framework/ranges.h"
#include "framework/recalc_manager.h"
#include "framework/shared_constants.h"
#include "link/analyser_mask_check.h"
#include "link/link_design_context.h"
#include "link/transmitter.h"
#include "pll/design_spec.h"
#include "pll/modulation_codes.h"

#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

// The text result has twelve lines; add() still counts lines beyond them but does not write them.
constexpr int kTextLines = 12;

std::string Eng(double x, const char* unit, int flags, int digits) {
    return EngineeringText(x, unit, flags, digits);
}

// printf with one %s argument; the format is one of our own texts.
std::string WithName(const std::string& format, const std::string& name) {
    // Only the first "%s" is replaced, and a format without one comes back unchanged. For example,
    // "%s: no data" with "Peak" gives "Peak: no data".
    std::string out;
    const std::size_t at = format.find("%s");
    if (at == std::string::npos) return format;
    out = format.substr(0, at) + name + format.substr(at + 2);
    return out;
}

} // namespace

// Shown in place of the detector and measurement lines when the modulation had no simulation
// chain.
std::string ELOSpectrumAnalyser::UnsimulatedText(int modulationCode) {
    return "The analyser does not simulate " + ModulationCode::Name(modulationCode);
}

namespace {

// Gives each result kind the analyser can create its default title. CreateResult returns null for
// any kind not listed here.
const struct {
    int kind;
    const char* title;
} kTitles[] = {{ELOSpectrumAnalyser::kSpectrum, "Spectrum"},
               {ELOSpectrumAnalyser::kWindowRes, "Window"},
               {ELOSpectrumAnalyser::kData, "Data"},
               {ELOSpectrumAnalyser::kDataEye, "Data Eye Diagram"},
               {ELOSpectrumAnalyser::kPLLResponse, "PLL Response"},
               {ELOSpectrumAnalyser::kTxDataEye, "Tx Data Eye Diagram"},
               {ELOSpectrumAnalyser::kPLLNoise, "PLL Noise"},
               {ELOSpectrumAnalyser::kBurstAmp, "Burst Amp"},
               {ELOSpectrumAnalyser::kBurstRamp, "Ramping"},
               {ELOSpectrumAnalyser::kBurstFreq, "Burst Freq"}};

void SetAxes(YARealResult& r, const char* xTitle, const char* yTitle, const char* xUnit, const char* yUnit) {
    r.xTitle = xTitle;
    r.yTitle = yTitle;
    r.xUnits = xUnit;
    r.yUnits = yUnit;
}

// Reinitialises an existing linear range in place, replaces a range of any other kind, and always
// resizes samples to count.
void SetRange(YARealResult& r, double first, double last, int count) {
    if (auto* linear = dynamic_cast<YALinearRange*>(r.range.get())) {
        linear->Init(first, last, count, 0);
    } else {
        r.range = std::make_unique<YALinearRange>(first, last, count);
    }
    r.samples.dimension(count);
}

// An eye diagram of `count` samples: the plot folds them in steps of L
// samples onto a window two symbols (2 L dt) wide.
void SetEyeRange(YARealResult& r, int L, double dt, int count) {
    // The range has 2 L points from 0 to (2 L - 1) dt. The samples are then resized to the full
    // count, so with L = 64 the range holds 128 points while samples may hold thousands. auxiliary
    // carries L and xMax closes the window at 2 L dt.
    SetRange(r, 0.0, (2 * L - 1) * dt, 2 * L);
    r.samples.dimension(count);
    r.auxiliary = L;
    r.xMin = 0.0;
    r.xMax = 2 * L * dt;
}

} // namespace

// Keeps one result per kind in created_ and returns that same object on later calls. A child
// symbol reporting this kind lends its name; otherwise the title is used. The spectrum gets Meas
// and Mask companions, linked to it and chained through nextCompanion, and all three are
// remembered for CopySpectrum. The new result is recomputed at once and reported changed.
YAResult* ELOSpectrumAnalyser::CreateResult(int kind, const YARange*) {
    for (const auto& r : created_)
        if (r->kind == kind) return r.get();
    const char* title = nullptr;
    const char* name = nullptr;
    for (const auto& t : kTitles)
        if (t.kind == kind) title = t.title;
    if (!title) return nullptr;
    for (YASymbol* c = FirstChild(); c; c = NextChild(c))
        if (c->GetResultKind() == kind) name = c->name.c_str();
    auto made = std::make_unique<YARealResult>(this, name ? name : title, kind, 0xFFFFFFFFu);
    YARealResult* r = made.get();
    r->title = title;
    r->autoFill = 1;
    r->range = std::make_unique<YALinearRange>(-100000.0, 100000.0, 200);
    if (kind == kPLLResponse || kind == kPLLNoise) r->plotFlags |= 0x20;
    if (kind == kSpectrum) {
        auto* meas = new YARealResult(this, "", kMeasKind, 0xFFFFFFFFu);
        meas->title = "Meas";
        meas->linkSource = r;
        auto* maskLine = new YARealResult(this, "", kMaskKind, 0xFFFFFFFFu);
        maskLine->title = "Mask";
        maskLine->linkSource = r;
        r->nextCompanion = meas;
        meas->nextCompanion = maskLine;
        spectrumResult = r;
        measCompanion = meas;
        maskCompanion = maskLine;
    }
    r->parent = this;
    created_.push_back(std::move(made));
    r->Recompute(manager, 1);
    if (manager) manager->AddChanged(r);
    return r;
}

// A null result, or any result while the analyser is off, is marked invalid. valid then mirrors
// whether the fill succeeded.
int ELOSpectrumAnalyser::FillResult(YAResult* result, int) {
    if (!result || !IsOn()) {
        if (result) result->valid = 0;
        return 0;
    }
    if (result->kind == kConfigDiag) {
        if (auto* s = dynamic_cast<YAStringResult*>(result)) s->text = configDiag;
        return 1;
    }
    auto* r = dynamic_cast<YARealResult*>(result);
    if (!r) return 0;
    int filled = 0;
    switch (r->kind) {
    case kSpectrum:
        filled = CopySpectrum(r);
        break;
    case kWindowRes: {
        TraceData data;
        // The window response is read under the worker lock, since the averaging worker uses the
        // same engine.
        std::lock_guard<std::mutex> guard(worker.lock);
        filled = engine.FillWindowResult(data) ? 1 : 0;
        if (filled) FillTrace(*r, data);
        break;
    }
    default:
        filled = FillWaveform(*r, r->kind);
        break;
    }
    r->valid = filled ? 1 : 0;
    return filled;
}

// Flags are ORed in, so flags already set on the result stay.
void ELOSpectrumAnalyser::FillTrace(YARealResult& r, const TraceData& trace) {
    SetRange(r, trace.first, trace.last, trace.count);
    for (int i = 0; i < trace.count; ++i) r.samples[i] = trace.values[i];
    r.plotFlags |= trace.flags;
    r.xTitle = trace.xTitle;
    r.yTitle = trace.yTitle;
    r.xUnits = trace.xUnit;
    r.yUnits = trace.yUnit;
}

int ELOSpectrumAnalyser::CopySpectrum(YARealResult* spectrum) {
    int filled = 0;
    {
        // The lock is held through the whole copy, so the trace, markers, frame count and measured
        // values all come from the same engine state. framesShown_ is what OnWorkbookEvent
        // compares later.
        std::lock_guard<std::mutex> guard(worker.lock);
        TraceData trace;
        MeasurementMarkers markers;
        if (measCompanion) markers.flags = measCompanion->plotFlags;
        filled = engine.ComputeTrace(trace, markers) ? 1 : 0;
        framesShown_ = worker.framesDone;
        // A modulation that was not simulated leaves accumulators without a signal. The spectrum,
        // markers and measured values are cleared so no stale measurement is shown.
        if (unsimulatedModulation >= 0) {
            // Accumulators without a signal are no measurement.
            filled = 0;
            markers.hasData = 0;
            engine.valid = 0;
            engine.hint.clear();
            engine.r1 = engine.r2 = engine.r3 = 0.0;
        }
        if (spectrum) {
            if (filled) {
                FillTrace(*spectrum, trace);
            } else {
                spectrum->samples.Clear();
            }
        }
        if (measCompanion) {
            measCompanion->plotFlags = markers.flags;
            measCompanion->auxiliary = markers.kind;
            measCompanion->samples = markers.values;
            measCompanion->valid = markers.hasData;
        }
        if (maskCompanion) {
            std::vector<double> line;
            // The mask line is drawn only over a filled spectrum, and only across that trace's own
            // first .. last range.
            if (!maskNone && filled && BuildAnalyserLimitLine(mask, trace.first, trace.last, line)) {
                maskCompanion->plotFlags &= ~YAResult::kTraceHidden;
                maskCompanion->plotFlags |= YAResult::kOverlayMode;
                maskCompanion->auxiliary = 1;
                maskCompanion->samples.dimension(static_cast<int>(line.size()));
                for (std::size_t i = 0; i < line.size(); ++i)
                    maskCompanion->samples[static_cast<int>(i)] = line[i];
                maskCompanion->valid = 1;
            } else {
                maskCompanion->valid = 0;
            }
        }
        // The measured values are copied while still under the lock, so FillTextResults reads a
        // matching set.
        measured[0] = engine.r1;
        measured[1] = engine.r2;
        measured[2] = engine.r3;
        measuredHint = engine.hint;
        measuredValid = engine.valid;
        FillTextResults();
    }
    return filled;
}

void ELOSpectrumAnalyser::OnWorkbookEvent(std::intptr_t value) {
    // Reacts only to the worker's progress event.
    if (value != kProgressEvent) return;
    {
        // The results may already show every frame this message reports
        // (the recalculation waited for a short average): nothing to redraw.
        std::lock_guard<std::mutex> guard(worker.lock);
        // The lock is released before CopySpectrum, which takes the same non-recursive mutex
        // again; holding it here would deadlock.
        if (worker.framesDone == framesShown_) return;
    }
    CopySpectrum(spectrumResult);
    // The plots and frames redraw without a recalculation of the design.
    for (YAResult* r : {static_cast<YAResult*>(spectrumResult), static_cast<YAResult*>(textResults)}) {
        if (!r) continue;
        for (YADataLink* link = r->outputs; link; link = link->nextInSource)
            if (link->user) link->user->Recompute(manager, 1);
    }
}

// ---------------------------------------------------------------------------
// Waveform results

int ELOSpectrumAnalyser::FillWaveform(YARealResult& r, int kind) {
    // L and dt come from the last plan; before any plan L is 0 and the waveform kinds fill
    // nothing.
    const int L = samplesPerSymbol;
    const double dt = samplePeriod;
    const int mode = signalMode.GetSelectedId();
    const double A = burst.fullAmplitude;
    auto noData = [&r] {
        r.plotFlags |= kNoData;
        return 0;
    };
    switch (kind) {
    case kData: {
        const int n = waveforms.data.Size();
        // Returning 0 here leaves plotFlags untouched. noData also sets kNoData, for a signal mode
        // in which the plot has no meaning.
        if (n <= 0 || L <= 0) return 0;
        SetRange(r, 0.0, (n - 1) * dt, n);
        for (int i = 0; i < n; ++i) r.samples[i] = waveforms.data[i];
        // plotFlags is replaced outright rather than ORed, unlike FillTrace.
        r.plotFlags = 0x100003;
        SetAxes(r, "Time", "Amp", "s", "");
        return 1;
    }
    case kDataEye: {
        const int n = waveforms.data.Size();
        if (n <= 0 || L <= 0) return 0;
        SetEyeRange(r, L, dt, n);
        for (int i = 0; i < n; ++i) r.samples[i] = waveforms.data[i];
        r.plotFlags = 0x240005;
        SetAxes(r, "Time", "Amp", "s", "");
        return 1;
    }
    case kTxDataEye: {
        const int m = waveforms.tx.Size();
        const int code = context.Spec().modulation;
        if (mode != 1) return noData();
        r.plotFlags &= ~kNoData;
        // These modulation codes, and an empty tx waveform, give an empty plot without the kNoData
        // flag.
        if ((code >= 0 && code <= 2) || code == 12 || m <= 0 || L <= 0) return 0;
        SetEyeRange(r, L, dt, m / 2);
        // Only the middle half of the tx waveform is shown, scaled by txScale. For m = 4096 that
        // is samples 1024 .. 3071.
        for (int i = 0; i < m / 2; ++i) r.samples[i] = waveforms.tx[m / 4 + i] * waveforms.txScale;
        r.plotFlags = 0x40005;
        SetAxes(r, "Time", "Deviation", "s", "Hz");
        return 1;
    }
    case kBurstAmp: {
        if (mode == 1) return noData();
        r.plotFlags &= ~kNoData;
        const int c = burst.amplitude.Size();
        if (c <= 0 || L <= 0 || symbolRate <= 0.0) return 0;
        // c decimated values, D samples apart.
        const double D = simulator.Decimation();
        // The decimated values are D samples of dt = 1 / (L Rs) apart, so c values span (c - 1) D
        // / (L Rs) seconds.
        SetRange(r, 0.0, D / (L * symbolRate) * (c - 1), c);
        for (int i = 0; i < c; ++i)
            r.samples[i] = 20.0 * std::log10(std::fabs(burst.amplitude[i] * A) + 1e-30);
        r.plotFlags = 0x200001;
        SetAxes(r, "Time", "Pwr", "s", "dBm");
        return 1;
    }
    case kBurstRamp:
    case kBurstFreq: {
        // The ramp shows in both burst modes; the frequency plot shows only in mode 3.
        if (mode == 1 || (kind == kBurstFreq && mode != 3)) return noData();
        r.plotFlags &= ~kNoData;
        const Vector<float>& v = kind == kBurstRamp ? burst.ramp : burst.frequency;
        const int c = v.Size();
        if (c <= 0) return 0;
        const int pre = simulator.PreTrigger();
        // The time axis starts pre samples before the trigger, at -pre dt.
        SetRange(r, -dt * pre, dt * (c - pre), c);
        for (int i = 0; i < c; ++i)
            r.samples[i] = kind == kBurstRamp ? 20.0 * std::log10(std::fabs(v[i] * A) + 1e-30) : v[i];
        r.plotFlags = 0x200001;
        if (kind == kBurstRamp) {
            SetAxes(r, "Time", "Pwr", "s", "dBm");
        } else {
            SetAxes(r, "Time", "Deviation", "s", "Hz");
        }
        return 1;
    }
    case kPLLResponse: {
        const int c = response.Size();
        if (c <= 0 || symbolRate <= 0.0) return 0;
        // The response's own spacing: Rs / 1024 per value (also when no
        // continuous waveform exists yet).
        const double step = symbolRate / ModSim::kSymbols;
        SetRange(r, 0.0, (c - 1) * step, c);
        // std::norm gives |H| squared, so 10 log10 is the gain in dB.
        for (int i = 0; i < c; ++i) r.samples[i] = 10.0f * std::log10(std::norm(response[i]));
        r.plotFlags = 0x200025;
        // The two loop plots open on 10 Hz .. 1 MHz, whatever span the data covers.
        r.xMin = 10.0;
        r.xMax = 1e6;
        SetAxes(r, "Frequency", "Gain", "Hz", "dB");
        return 1;
    }
    case kPLLNoise: {
        const int c = noiseDensity.Size();
        if (c <= 0 || !(noiseStep > 0.0)) return 0;
        SetRange(r, 0.0, (c - 1) * noiseStep, c);
        // The same 1e-30 floor as the burst plots, in single precision.
        for (int i = 0; i < c; ++i) r.samples[i] = 10.0f * std::log10(noiseDensity[i] + 1e-30f);
        r.plotFlags = 0x200025;
        r.xMin = 10.0;
        r.xMax = 1e6;
        SetAxes(r, "Frequency", "Phase Noise", "Hz", "dBc/Hz");
        return 1;
    }
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Measurement text

std::string ELOSpectrumAnalyser::PresetName() {
    // Preset types 8 and 14 .. 19, no preset, and a preset named "none" get no bold heading.
    if (presetType == 0 || presetTest.text == "none") return {};
    if (presetType == 8 || (presetType >= 14 && presetType <= 19)) return {};
    return presetTest.text;
}

std::string ELOSpectrumAnalyser::TracedRbwText() {
    // Before any plan the selected choice's text is shown. Afterwards the engine's rbw is matched
    // exactly against the table's labels, with engineering text as the fallback.
    if (samplesPerSymbol <= 0) return WithoutPad(rbwChoice.text);
    for (const RBW& row : RBWTable())
        if (row.hz == engine.rbw) return row.label;
    return Eng(engine.rbw, "Hz", 1, 3);
}

std::string ELOSpectrumAnalyser::TracedSpanText() {
    return WithoutPad(span.FormatNumber(samplesPerSymbol > 0 ? engine.span : span.value));
}

void ELOSpectrumAnalyser::FillTextResults() {
    if (!textResults) return;
    // All twelve lines are blanked on every call, so a shorter text leaves no stale lines behind.
    textResults->lines.dimension(kTextLines);
    for (auto& line : textResults->lines) line = YATextLine{};
    if (!IsOn()) return;
    int L0 = 0;
    auto add = [this, &L0](const std::string& text) {
        if (L0 < kTextLines) textResults->SetLine(text, 0.0, L0);
        ++L0;
    };
    const std::string name = PresetName();
    if (!name.empty()) {
        textResults->SetBoldLine(name, 0.3, 0);
        L0 = 1;
    }
    add("Centre Frequency: " + WithoutPad(context.GetFrequencyText()));
    // The trace's own settings: a change not yet recalculated does not
    // relabel the trace computed before it.
    add("RBW = " + TracedRbwText() + "    Span = " + TracedSpanText());
    const int det = detector.GetSelectedId();
    const int done = worker.framesDone;
    const int requested = worker.tracesRequested;
    // Example: 3 of 10 frames gives "Average over 3 of 10 traces"; when all 10 are done it gives
    // "Average over 10 traces".
    auto count = [done, requested](const char* what) {
        char text[96];
        if (done == requested) {
            std::snprintf(text, sizeof text, "%s over %d traces", what, requested);
        } else {
            std::snprintf(text, sizeof text, "%s over %d of %d traces", what, done, requested);
        }
        return std::string(text);
    };
    // Once this line is shown, no detector, measurement or preset lines follow.
    if (unsimulatedModulation >= 0) {
        add(UnsimulatedText(unsimulatedModulation));
        return;
    }
    if (det == 1) {
        add("Detector: Peak");
        add(count("Max Hold"));
    } else if (det == 2) {
        add("Detector: Sample");
        add(count("Average"));
    }

    const int config = configuration.GetSelectedId();
    // While bit 1 of presetFlags is set, the measurement lines are left out and only the preset
    // text follows.
    if (!(presetFlags & 1)) {
        const double r1 = measured[0], r2 = measured[1], r3 = measured[2];
        switch (measurement.GetSelectedId()) {
        case 1:
        case 2:
        case 3: {
            const int id = measurement.GetSelectedId();
            const ELDouble& p = id == 1 ? relLevel : id == 2 ? signalLevel : containing;
            const std::string label = WithoutPad(p.FormatNumber(p.value));
            // An empty label skips the line rather than showing a bare " Bandwidth".
            if (label.empty()) break;
            if (measuredValid) {
                add(label + " Bandwidth = " + Eng(r1, "Hz", 1, 3));
            } else {
                // An invalid result shows the engine's hint with "%s" replaced by the label, e.g.
                // "-20 dB Bandwidth".
                add(WithName(measuredHint, label + " Bandwidth"));
            }
            break;
        }
        case 4:
            if (measuredValid) {
                add("Peak Value: " + (config == 2 ? Eng(r1, "V/m", 1, 3) : Eng(r1, "dBm", 0x20, 2)) + " ");
            } else {
                add(WithName(measuredHint, "Peak"));
            }
            break;
        case 5:
            if (measuredValid) {
                add("ACP: " + Eng(r1, "dBm", 0, 3) + " Below,  " + Eng(r3, "dBm", 0, 3) + " Above");
                if (config == 1) {
                    ELOTransmitter* tx = context.Transmitter();
                    const double P = tx ? tx->GetOutputPower() : 0.0;
                    // The second line gives the same powers relative to the transmitter's output
                    // power, in conducted configuration only.
                    add("ACP: " + Eng(r1 - P, "dBc", 0, 3) + " Below,  " + Eng(r3 - P, "dBc", 0, 3) +
                        " Above");
                }
            } else {
                add(WithName(measuredHint, "ACP"));
            }
            break;
        case 6:
            if (measuredValid) {
                const bool fs = config == 2;
                const std::string what = fs ? "FS" : "Power";
                auto level = [fs](double x) { return fs ? Eng(x, "V/m", 1, 3) : Eng(x, "dBm", 0, 3); };
                // Each channel line is written only when its value is below 1e100.
                if (r1 < 1e100)
                    add(what + " in channel " + WithoutPad(lowerChannel.FormatNumber(lowerChannel.value)) +
                        " below is " + level(r1));
                if (r2 < 1e100)
                    add(what + " in channel " + WithoutPad(upperChannel.FormatNumber(upperChannel.value)) +
                        " above is " + level(r2));
            } else {
                add(WithName(measuredHint, "Transient Power"));
            }
            break;
        default:
            break;
        }
    }
    // The preset text continues from the line counter reached so far.
    if (presetType != 0) FillPresetTypeText(L0);
}

// line is shared by reference, so these lines follow the ones already written and the count stays
// correct.
void ELOSpectrumAnalyser::FillPresetTypeText(int& line) {
    auto add = [this, &line](const std::string& text) {
        if (line < kTextLines) textResults->SetLine(text, 0.0, line);
        ++line;
    };
    const std::string name = presetTest.text;
    const bool ok = measuredValid != 0;
    const std::string bw = Eng(measured[0], "Hz", 1, 3);
    switch (presetType) {
    case 1:
        add(name);
        add(ok ? "Modulation Bandwidth = " + bw : "Modulation Bandwidth: Measurement Error");
        break;
    case 2:
    case 20:
    case 21:
        add(name);
        add(ok ? "Occupied Bandwidth = " + bw : "Occupied Bandwidth: Measurement Error");
        break;
    case 3:
        add(name);
        add(ok ? "ACP: " + Eng(measured[0], "dBm", 0, 3) + " Below,  " + Eng(measured[2], "dBm", 0, 3) +
                     " Above"
               : "Adjacent Channel Power: Meas Error");
        break;
    case 4:
        add(ok ? "FCC 15.231  -20dB BW = " + bw : "-20dB Bandwidth: Measurement Error");
        break;
    case 5:
        add(ok ? "FCC 15.247  -20dB BW = " + bw : "-20dB Bandwidth: Measurement Error");
        break;
    case 6:
        add(ok ? "FCC 15.247  -6dB BW = " + bw : "-6dB Bandwidth: Measurement Error");
        break;
    case 7:
        add(ok ? "Peak PSD in " + TracedRbwText() + ": " +
                     (configuration.GetSelectedId() == 2 ? Eng(measured[0], "V/m", 1, 3)
                                                         : Eng(measured[0], "dBm", 0, 3)) +
                     " "
               : "Peak PSD: Measurement Error");
        break;
    case 9:
        add(ok ? "FCC 15.249  -20dB BW = " + bw : "-20dB Bandwidth: Measurement Error");
        break;
    case 10:
    case 11:
    case 12: {
        std::string description;
        // Types 10 .. 12 show the mask's own description, or the preset name when the mask has
        // none.
        mask.GetString("description", description);
        add(description.empty() ? name : description);
        break;
    }
    default:
        break;
    }
}
