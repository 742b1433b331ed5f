// What the analyser simulates is what the chip will send: the pulse shaping
// and deviation come from the wizard data (BT, alpha, the realisable Actual
// Dev.), a modulation without a simulation shows no measurement and no other
// modulation's signal, and the Signal Level conversions and stored records
// never hold a value that is not a number.

#include "analyser_fixture.h"
#include "elements/load_repairs.h"
#include "platform/archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using analysertest::AnalyserDesign;
using analysertest::Real;
using K = ELOSpectrumAnalyser;

// The 99 % bandwidth of the design's spectrum, averaged over 64 traces.
double OccupiedBandwidth(AnalyserDesign& d, double span) {
    EXPECT_TRUE(d.MeasureOccupiedBandwidth(300, span)) << d.A().measuredHint;
    return d.A().measured[0];
}

double EyePeak(ELOSpectrumAnalyser& a) {
    YARealResult* eye = Real(a, K::kTxDataEye);
    EXPECT_EQ(a.FillResult(eye, 0), 1);
    double peak = 0.0;
    for (double v : eye->samples) peak = std::max(peak, std::fabs(v));
    return peak;
}

// The 0.5 % and 99.5 % points of the shaped frequency waveform (in units of
// the deviation): the spread that holds 99 % of its samples.
double Spread99(ELOSpectrumAnalyser& a) {
    YARealResult* data = Real(a, K::kData);
    EXPECT_EQ(a.FillResult(data, 0), 1);
    std::vector<double> v(data->samples.begin(), data->samples.end());
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(0.995 * v.size())] - v[static_cast<std::size_t>(0.005 * v.size())];
}

// alpha is read from the wizard data. At 20 kHz deviation and 9600 bit/s
// (index 4.2) the FM is wideband, and Woodward's theorem says the spectrum
// follows the distribution of the instantaneous frequency: the 99 % bandwidth
// is the spread that holds 99 % of the frequency waveform's samples, widened
// by at most the modulating bandwidth (1 + alpha) Rs / 2. A smaller roll-off
// rings more between the symbols, so alpha 0.3 is wider than alpha 0.7.
// Neither is the spectrum of the 50 kHz deviation asked for.
TEST(AnalyserChain, AlphaOfTheWizardDataShapesTheSpectrumAsWoodwardSays) {
    const double Rs = 9600.0, deviation = 20e3;
    double bandwidth[2] = {};
    const double alphas[2] = {0.3, 0.7};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(alphas[i]);
        AnalyserDesign d;
        d.context.spec.modulation = 5;
        d.context.spec.dataRate = Rs;
        d.context.spec.desiredDeviation = 50e3; // asked for; the chip realises less
        d.wiz.actualDeviation.SetValue(deviation, 0);
        d.wiz.alpha.SetValue(alphas[i], 0);
        bandwidth[i] = OccupiedBandwidth(d, 200e3);
        const double woodward = deviation * Spread99(d.A());
        EXPECT_GE(bandwidth[i], woodward);
        EXPECT_LE(bandwidth[i], woodward + (1.0 + alphas[i]) * Rs / 2.0);
        EXPECT_LT(bandwidth[i], 2.0 * 50e3);
    }
    EXPECT_GT(bandwidth[0], bandwidth[1] + 0.3 * Rs);
}

// BT is read from the wizard data: a wider Gaussian filter passes more of the
// data's spectrum, so BT 0.7 is wider than BT 0.3.
TEST(AnalyserChain, BtOfTheWizardDataShapesTheSpectrum) {
    double bandwidth[2] = {};
    const double bts[2] = {0.3, 0.7};
    for (int i = 0; i < 2; ++i) {
        AnalyserDesign d;
        d.context.spec.modulation = 4;
        d.context.spec.dataRate = 9600;
        d.wiz.actualDeviation.SetValue(4800.0, 0);
        d.wiz.bt.SetValue(bts[i], 0);
        bandwidth[i] = OccupiedBandwidth(d, 100e3);
    }
    EXPECT_GT(bandwidth[1], bandwidth[0] + 1000.0);
}

// The transmitted eye of rectangular FSK peaks at the deviation the chip
// realises (the loop passes the modulation unchanged without a loop analysis).
TEST(AnalyserChain, TheTransmittedEyePeaksAtTheActualDeviation) {
    AnalyserDesign d;
    ELOSpectrumAnalyser& a = d.A();
    d.context.spec.desiredDeviation = 20e3;
    for (double actual : {10e3, 3.3e3}) {
        d.wiz.actualDeviation.SetValue(actual, 0);
        d.Recalc();
        EXPECT_NEAR(EyePeak(a), actual, actual * 0.005) << actual;
    }
}

// A modulation the analyser cannot simulate shows nothing measured: no trace,
// no waveforms, results not valid and a line that says why; and no earlier
// modulation's spectrum under its name.
TEST(AnalyserChain, AModulationWithoutASimulationShowsNoMeasurement) {
    for (int code : {6, 7, 8, 10, 12}) {
        SCOPED_TRACE(code);
        AnalyserDesign d;
        ELOSpectrumAnalyser& a = d.A();
        a.measurement.SelectId(4); // peak value
        // First the FSK spectrum, measured.
        d.Recalc();
        YARealResult* spectrum = Real(a, K::kSpectrum);
        ASSERT_EQ(a.FillResult(spectrum, 0), 1);
        ASSERT_EQ(a.measuredValid, 1);

        d.context.spec.modulation = code;
        d.Recalc();
        EXPECT_EQ(a.worker.RunFrames(10), 0);
        EXPECT_EQ(a.FillResult(spectrum, 0), 0);
        EXPECT_EQ(spectrum->valid, 0);
        EXPECT_EQ(spectrum->samples.Size(), 0);
        EXPECT_EQ(a.measuredValid, 0);
        EXPECT_EQ(a.measCompanion->valid, 0);
        for (int kind : {K::kData, K::kDataEye, K::kTxDataEye}) EXPECT_EQ(a.FillResult(Real(a, kind), 0), 0);
        const auto& lines = a.textResults->lines;
        EXPECT_EQ(lines[0].text, "Centre Frequency: 433.920MHz");
        EXPECT_EQ(lines[2].text, K::UnsimulatedText(code));
        EXPECT_NE(lines[2].text.find(ModulationCode::Name(code)), std::string::npos);
        for (int i = 3; i < lines.Size(); ++i) EXPECT_EQ(lines[i].text, "") << i;

        // Back to a simulated modulation: measured again.
        d.context.spec.modulation = 3;
        d.Recalc();
        EXPECT_EQ(a.FillResult(spectrum, 0), 1);
        EXPECT_EQ(a.measuredValid, 1);
    }
}

// Signal Level follows the configuration's unit. No field at all (0 V/m, which
// the parameter's limits allow) is -300 dBm, the program's "nothing", and a
// level whose field strength overflows stays at the parameter's limit: the row
// never shows a level that is not a number, so the design can be saved and
// opened again.
TEST(AnalyserConfiguration, EveryReachableSignalLevelConvertsToANumber) {
    struct Case {
        int from;     // the configuration the level is typed in
        double level; // V/m or dBm
        double expected;
    };
    // 10 log10(d^2 v^2 / 30 x 1000) at d = 3 m: 1 V/m gives 10 log10(300) dBm.
    const Case cases[] = {{2, 0.0, -300.0},
                          {2, -0.0, -300.0},
                          {2, 1.0, 10.0 * std::log10(300.0)},
                          {2, -1.0, 10.0 * std::log10(300.0)},
                          {2, 1e6, 10.0 * std::log10(9e12 / 30.0 * 1000.0)},
                          {1, 1e6, 1e6},  // 10^99997 mW overflows: the limit
                          {1, -1e6, 0.0}, // 10^-100003 mW underflows to no field
                          {1, -300.0, std::sqrt(1e-33 * 30.0) / 3.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        AnalyserDesign d;
        ELOSpectrumAnalyser& a = d.A();
        a.distance.SetValue(3.0, 0);
        a.configuration.SelectId(c.from);
        a.ApplyConfiguration();
        a.signalLevel.SetValue(c.level, 0);
        a.configuration.SelectId(3 - c.from);
        ASSERT_EQ(a.UpdateFromView(K::kConfiguration), 1);
        EXPECT_TRUE(std::isfinite(a.signalLevel.value));
        EXPECT_NEAR(a.signalLevel.value, c.expected, std::fabs(c.expected) * 1e-12 + 1e-300);
        EXPECT_EQ(a.signalLevel.text.find("inf"), std::string::npos) << a.signalLevel.text;

        // The record reads back as it was written.
        qw::Archive out;
        a.Serialize(out);
        AnalyserDesign e;
        qw::Archive in(out.Bytes());
        LoadRepairs repairs;
        ASSERT_NO_THROW(e.A().Serialize(in));
        EXPECT_TRUE(repairs.texts.empty());
        EXPECT_EQ(e.A().signalLevel.value, a.signalLevel.value);
    }
}

// Older files may hold a value that is not a number (a level converted from
// no field at all). Such a record opens with the parameter's default and says
// so; a bandwidth that is not a number or none opens as 1 kHz.
TEST(AnalyserRecord, AValueThatIsNotANumberOpensAsItsDefaultAndIsSaid) {
    AnalyserDesign d;
    qw::Archive out;
    d.A().Serialize(out);
    const std::vector<std::uint8_t> good = out.Bytes();
    for (double rbw : {std::nan(""), HUGE_VAL, 0.0, -1000.0}) {
        SCOPED_TRACE(rbw);
        std::vector<std::uint8_t> bytes = good;
        std::memcpy(bytes.data() + 2, &rbw, sizeof rbw); // after the version word
        AnalyserDesign e;
        qw::Archive in(bytes);
        LoadRepairs repairs;
        ASSERT_NO_THROW(e.A().Serialize(in));
        EXPECT_EQ(e.A().ResolutionBandwidth(), 1000.0);
        ASSERT_EQ(repairs.texts.size(), 1u);
        EXPECT_NE(repairs.texts[0].find("resolution bandwidth"), std::string::npos);
    }
    struct Case {
        ELDouble ELOSpectrumAnalyser::*p;
        double stored, opened; // the template's default
    };
    for (const Case& c : {Case{&K::span, std::nan(""), 100e3}, Case{&K::numTraces, HUGE_VAL, 16.0},
                          Case{&K::signalLevel, -HUGE_VAL, -36.0}}) {
        AnalyserDesign bad;
        (bad.A().*c.p).value = c.stored;
        qw::Archive damaged;
        bad.A().Serialize(damaged);
        AnalyserDesign e;
        qw::Archive in(damaged.Bytes());
        LoadRepairs repairs;
        ASSERT_NO_THROW(e.A().Serialize(in)) << (bad.A().*c.p).name;
        EXPECT_EQ((e.A().*c.p).value, c.opened);
        ASSERT_EQ(repairs.texts.size(), 1u);
        EXPECT_EQ(repairs.texts[0], "The stored value of SPEC_ANALYSER \"" + (bad.A().*c.p).name +
                                        "\" was not a number; its default is used");
        // Saved again, it is a sound record.
        qw::Archive again;
        e.A().Serialize(again);
        AnalyserDesign f;
        qw::Archive reread(again.Bytes());
        LoadRepairs none;
        f.A().Serialize(reread);
        EXPECT_TRUE(none.texts.empty());
    }
}

} // namespace
