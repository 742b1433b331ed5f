// The analyser's results and measurements: every result filled (or said to
// have no data) by signal mode, the measurement text, known signals measured,
// and the limit lines of every mask kind checked against hand-made traces.

#include "analyser_fixture.h"
#include "link/analyser_mask_check.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using analysertest::AnalyserDesign;
using analysertest::Real;
using K = ELOSpectrumAnalyser;

TEST(AnalyserResults, FilledByMode) {
    AnalyserDesign d;
    ELOSpectrumAnalyser& a = d.A();
    a.numTraces.SetValue(4, 0);
    d.Recalc();
    a.worker.RunFrames(10);
    const int continuous[] = {K::kSpectrum, K::kWindowRes, K::kData,
                              K::kDataEye,  K::kTxDataEye, K::kPLLResponse};
    for (int kind : continuous) {
        YARealResult* r = Real(a, kind);
        ASSERT_NE(r, nullptr) << kind;
        EXPECT_EQ(a.FillResult(r, 0), 1) << kind;
        EXPECT_GT(r->samples.Size(), 0) << kind;
        EXPECT_EQ(r->GetRange()->GetCount() > 0, true);
    }
    // The eyes are two symbols wide; TxDataEye shows the deviation in hertz.
    YARealResult* eye = Real(a, K::kTxDataEye);
    const double dt = 1.0 / (a.SamplesPerSymbol() * a.SymbolRate());
    EXPECT_NEAR(eye->GetRange()->GetStop(), (2 * a.SamplesPerSymbol() - 1) * dt, 1e-15);
    EXPECT_EQ(eye->auxiliary, a.SamplesPerSymbol());
    EXPECT_EQ(eye->yUnits, "Hz");
    double peak = 0;
    for (double v : eye->samples) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 20e3, 2e3); // the 20 kHz deviation
    // Without a loop analysis the response is flat: 0 dB at every frequency.
    YARealResult* response = Real(a, K::kPLLResponse);
    EXPECT_NEAR(response->samples[0], 0.0, 1e-6);
    EXPECT_NEAR(response->GetRange()->GetStop() / (response->samples.Size() - 1), a.SymbolRate() / 1024,
                1e-9);

    // No burst results in continuous mode.
    for (int kind : {K::kBurstAmp, K::kBurstRamp, K::kBurstFreq}) {
        YARealResult* r = Real(a, kind);
        EXPECT_EQ(a.FillResult(r, 0), 0) << kind;
        EXPECT_TRUE(r->plotFlags & K::kNoData);
    }
    // The phase-noise density, when the loop analysis gave one, is shown in dBc/Hz.
    YARealResult* noise = Real(a, K::kPLLNoise);
    EXPECT_EQ(a.FillResult(noise, 0), 0);
    a.noiseDensity.dimension(3);
    a.noiseDensity[0] = 1e-9f;
    a.noiseDensity[1] = 1e-10f;
    a.noiseDensity[2] = 0.0f;
    a.noiseStep = 100.0;
    ASSERT_EQ(a.FillResult(noise, 0), 1);
    EXPECT_NEAR(noise->samples[0], -90.0, 1e-4);
    EXPECT_NEAR(noise->samples[1], -100.0, 1e-4);
    EXPECT_NEAR(noise->samples[2], -300.0, 1e-3);
    EXPECT_EQ(noise->GetRange()->GetStop(), 200.0);

    // ConfigDiag names the set-up diagram of the configuration.
    EXPECT_EQ(a.FillResult(a.configDiagResult, 0), 1);
    EXPECT_EQ(a.configDiagResult->text, "SA_CondPower");
    a.configuration.SelectId(2);
    a.UpdateFromView(K::kConfiguration);
    d.Recalc();
    a.FillResult(a.configDiagResult, 0);
    EXPECT_EQ(a.configDiagResult->text, "SA_FieldStrength");
}

TEST(AnalyserResults, BurstModes) {
    AnalyserDesign d;
    ELOSpectrumAnalyser& a = d.A();
    a.numTraces.SetValue(1, 0);
    d.Recalc(); // continuous first: its waveform stays for Data
    const int dataCount = a.waveforms.data.Size();
    ASSERT_GT(dataCount, 0);
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        a.signalMode.SelectId(mode);
        a.changedAspects = K::kAspectSettings;
        d.Recalc();
        YARealResult* amp = Real(a, K::kBurstAmp);
        ASSERT_EQ(a.FillResult(amp, 0), 1);
        // c points D samples apart: the axis ends at (c - 1) D dt, not twice that.
        const int c = amp->samples.Size();
        const double dt = 1.0 / (a.SamplesPerSymbol() * a.SymbolRate());
        EXPECT_NEAR(amp->GetRange()->GetStop(), (c - 1) * a.simulator.Decimation() * dt, 1e-12);
        EXPECT_EQ(a.FillResult(Real(a, K::kBurstRamp), 0), 1);
        EXPECT_EQ(a.FillResult(Real(a, K::kBurstFreq), 0), mode == 3 ? 1 : 0);
        EXPECT_EQ(a.FillResult(Real(a, K::kTxDataEye), 0), 0);
        ASSERT_EQ(a.FillResult(Real(a, K::kData), 0), 1);
        EXPECT_EQ(Real(a, K::kData)->samples.Size(), dataCount);
    }
}

TEST(AnalyserResults, OffMeansNoDataAnywhere) {
    AnalyserDesign d;
    ELOSpectrumAnalyser& a = d.A();
    d.Recalc();
    a.analyserOn.SelectId(0);
    d.Recalc();
    for (int kind : {K::kSpectrum, K::kWindowRes, K::kData, K::kDataEye, K::kTxDataEye, K::kPLLResponse,
                     K::kPLLNoise, K::kBurstAmp, K::kBurstRamp, K::kBurstFreq})
        EXPECT_EQ(a.FillResult(Real(a, kind), 0), 0) << kind;
    EXPECT_EQ(a.FillResult(a.configDiagResult, 0), 0);
    EXPECT_TRUE(a.textResults->plotFlags & K::kNoData);
    for (const YATextLine& line : a.textResults->lines) EXPECT_TRUE(line.text.empty());
}

TEST(AnalyserMeasurement, CarrierReadsItsPowerAndTheText) {
    AnalyserDesign d;
    ELOSpectrumAnalyser& a = d.A();
    // No deviation: an unmodulated carrier at the centre bin.
    d.wiz.actualDeviation.SetValue(0.0, 0);
    d.tx.paLevel.SetValue(5.0, 0);
    d.tx.filterLoss.SetValue(1.5, 0);
    a.measurement.SelectId(4);
    a.detector.SelectId(1);
    a.numTraces.SetValue(8, 0);
    d.Recalc();
    a.worker.RunFrames(2); // 3 of 8 traces
    YARealResult* spectrum = Real(a, K::kSpectrum);
    ASSERT_EQ(a.FillResult(spectrum, 0), 1);
    // The peak is the carrier level: 5 dBm PA level less 1.5 dB filter loss.
    EXPECT_EQ(a.measuredValid, 1);
    EXPECT_NEAR(a.measured[0], 3.5, 0.01);
    const auto& lines = a.textResults->lines;
    EXPECT_EQ(lines[0].text, "Centre Frequency: 433.920MHz");
    EXPECT_EQ(lines[1].text.rfind("RBW = 1kHz    Span = ", 0), 0u) << lines[1].text;
    EXPECT_EQ(lines[2].text, "Detector: Peak");
    EXPECT_EQ(lines[3].text, "Max Hold over 3 of 8 traces");
    // A frequency of three digits comes with the list's column pad; after
    // the label it reads with one space.
    d.context.rules.frequencyText = " 115MHz";
    ASSERT_EQ(a.FillResult(spectrum, 0), 1);
    EXPECT_EQ(a.textResults->lines[0].text, "Centre Frequency: 115MHz");
    EXPECT_EQ(lines[4].text.rfind("Peak Value: 3.5", 0), 0u) << lines[4].text;

    // Average detector; a bandwidth at -20 dB relative that the span cannot hold is said with its remedy.
    a.detector.SelectId(2);
    a.measurement.SelectId(1);
    a.relLevel.SetValue(-400.0, 0);
    d.Recalc();
    a.worker.RunFrames(10);
    a.FillResult(spectrum, 0);
    EXPECT_EQ(lines[2].text, "Detector: Sample");
    EXPECT_EQ(lines[3].text, "Average over 8 traces");
    EXPECT_EQ(a.measuredValid, 0);
    EXPECT_NE(lines[4].text.find("Bandwidth"), std::string::npos);
    EXPECT_EQ(lines[4].text.rfind("Increase Span to measure ", 0), 0u) << lines[4].text;
}

TEST(AnalyserMeasurement, OccupiedBandwidthOfTwoLevelFskAgainstCarson) {
    AnalyserDesign d;
    ELOSpectrumAnalyser& a = d.A();
    // 2-FSK, 9600 bit/s, 20 kHz deviation. Carson's rule: B = 2 (df + fm) with
    // fm = Rb / 2 the fundamental of alternating data: 2 (20 + 4.8) kHz = 49.6 kHz.
    d.context.spec.modulation = 3;
    d.context.spec.dataRate = 9600;
    d.wiz.actualDeviation.SetValue(20e3, 0);
    ASSERT_TRUE(d.MeasureOccupiedBandwidth(1000, 200e3)) << a.measuredHint;
    const double carson = 2.0 * (20e3 + 4.8e3);
    // Carson's rule holds about 98 % of the power of a smoothly modulated
    // carrier; rectangular-pulse FSK spreads further (its sidelobes fall off
    // as 1 / f^2), so its 99 % bandwidth lies above the rule: we accept up to
    // 30 % above it.
    EXPECT_GE(a.measured[0], carson);
    EXPECT_LE(a.measured[0], 1.3 * carson);
    EXPECT_GT(a.measured[0], 2 * 20e3); // never inside the two tones
    EXPECT_EQ(a.textResults->lines[4].text.rfind("99", 0), 0u) << a.textResults->lines[4].text;
}

// --- Masks -------------------------------------------------------------------

struct MaskCase {
    const char* model; // the mask's text
    double first, last;
    double carrier, reference;
    double pass, fail; // a flat trace level that passes; a spur level that fails
    double spurAt;     // offset of the spur
};

TEST(AnalyserMasks, EveryKindAgainstHandMadeTraces) {
    AnalyserDesign d;
    const MaskCase cases[] = {
        // Table kind, absolute frequencies: each level holds from its frequency on, so around
        // 433.92 MHz the -36 dBm of 74 MHz applies (470 MHz lies beyond the span).
        {".model T\ntype = 1\ndata = {25M, -36, 47M, -54, 74M, -36, 470M, -54}\noptions = 4\n.endmodel\n",
         -1e6, 1e6, 433.92e6, 0, -40, -30, 3e5},
        // The same table at 469.9 MHz: the line steps down to -54 dBm 100 kHz above the carrier.
        {".model T\ntype = 1\ndata = {25M, -36, 47M, -54, 74M, -36, 470M, -54}\noptions = 4\n.endmodel\n",
         -1e6, 1e6, 469.9e6, 0, -60, -50, 3e5},
        // Band kind: 11 mV/m within +-0.54 MHz of 433.92 MHz, 1.1 mV/m outside (-20 dB).
        {".model B\ntype = 3\nlevel = -20\ndata = {433.05M, 434.79M, 11m, 11m}\noptions = 8\ndistance = 3\n"
         ".endmodel\n",
         -2e6, 2e6, 433.92e6, 0, 1e-3, 2e-3, 1.5e6},
        // Trapezoid: the carrier level 10 dBm to 12.5 kHz, 40 dB down from 100 kHz.
        {".model Z\ntype = 4\ndata = {12.5k, -10, 100k, -40, -60}\noptions = 4\n.endmodel\n", -200e3, 200e3,
         433.92e6, 10, -31, -25, 150e3},
        // Mirrored: 0 dB to 8.5 kHz, -37 dB beyond.
        {".model M\ntype = 5\ndata = {0, 0, 0, 8.5k, 0, -37, 25k, -37, -37}\noptions = 4\n.endmodel\n", -25e3,
         25e3, 433.92e6, 0, -40, -30, -20e3},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.model);
        LibSpecAnMask mask;
        mask.BindTemplate(nullptr);
        std::string text = c.model, errors;
        ASSERT_TRUE(mask.ParseModel(&text, errors)) << errors;
        mask.carrierFrequency = c.carrier;
        mask.referenceLevel = c.reference;
        std::vector<double> line;
        ASSERT_TRUE(BuildAnalyserLimitLine(mask, c.first, c.last, line));
        EXPECT_EQ(line.front(), c.first);
        EXPECT_EQ(line[line.size() - 3], c.last);

        TraceData trace;
        trace.first = c.first;
        trace.last = c.last;
        trace.count = 401;
        trace.values.dimension(trace.count);
        for (double& v : trace.values) v = c.pass;
        EXPECT_EQ(CountMaskViolations(trace, line), 0);
        const int spur = static_cast<int>(std::lround((c.spurAt - c.first) / trace.Step()));
        trace.values[spur] = c.fail;
        EXPECT_EQ(CountMaskViolations(trace, line), 1);
    }
}

} // namespace
