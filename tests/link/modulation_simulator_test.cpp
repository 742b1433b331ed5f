#include "link/modulation_simulator.h"

#include "link/reference_bits.h"
#include "link/spectrum_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

Vector<qw::ComplexF> FlatResponse(const ModSim& sim, qw::ComplexF value = {1.0f, 0.0f}) {
    Vector<qw::ComplexF> H(sim.Length() / 2 + 1);
    for (qw::ComplexF& h : H) h = value;
    return H;
}

// The shaped waveform of the current symbols.
std::vector<float> Shaped(ModSim& sim) {
    sim.ApplyPulseShape();
    Vector<float> out;
    sim.TakeRealPart(out);
    return std::vector<float>(out.begin(), out.end());
}

// Instantaneous frequency between samples n and n + 1 of the signal, Hz
// (the phase turn over one sample period).
double InstantFrequency(const ModSim& sim, int n) {
    const qw::ComplexF a = sim.Symbols()[n], b = sim.Symbols()[n + 1];
    return std::arg(b * std::conj(a)) / (2.0 * kPi * sim.SamplePeriod());
}

TEST(ModSim, SetupRefusesBadPlans) {
    ModSim sim;
    struct Case {
        int L;
        double Rs;
        bool ok;
    } cases[] = {{1024, 1000.0, true}, {2048, 1000.0, false}, {0, 1000.0, false},
                 {-4, 1000.0, false},  {16, 0.0, false},      {16, -5.0, false}};
    for (const Case& c : cases) EXPECT_EQ(sim.Setup(1, c.Rs, c.L, false, false), c.ok) << c.L << " " << c.Rs;
    // The refusals left the first plan in force.
    EXPECT_EQ(sim.Length(), 1024 * 1024);
    EXPECT_EQ(sim.SamplesPerSymbol(), 1024);
    EXPECT_DOUBLE_EQ(sim.FrequencyStep(), 1000.0 / 1024);
}

TEST(ModSim, BurstOutputDecimationIsAPowerOfTwoUpToAThirtySecondOfL) {
    struct Case {
        int L;
        bool burst;
        int D;
    } cases[] = {{512, true, 16}, {1024, true, 32}, {64, true, 2},
                 {96, true, 2},   {32, true, 1},    {512, false, 1}};
    for (const Case& c : cases) {
        ModSim sim;
        ASSERT_TRUE(sim.Setup(1, 1000.0, c.L, false, c.burst));
        EXPECT_EQ(sim.Decimation(), c.D) << c.L;
        EXPECT_EQ(sim.OutputCount(), sim.Length() / c.D) << c.L;
    }
}

TEST(ModSim, TwoLevelFskFollowsThePrbsWithRectangularPulses) {
    // Bit 0 at +1 and bit 1 at -1 for the whole symbol (the rectangle is
    // applied exactly by the circular product of spectra).
    ModSim sim;
    const int L = 8;
    ASSERT_TRUE(sim.Setup(1, 10000.0, L, false, false));
    ASSERT_TRUE(sim.MakeFskSymbols(0, 1.0));
    EXPECT_EQ(sim.DataPeriod(), 511);
    EXPECT_FLOAT_EQ(sim.Symbols()[0].real(), -static_cast<float>(L)); // the PRBS starts with a 1
    sim.SetRectangularPulse();
    const std::vector<float> w = Shaped(sim);
    const std::vector<int> bits = Prbs9Reference(1024 + 511);
    for (int s = 0; s < 1024; ++s)
        for (int i = 0; i < L; ++i) ASSERT_NEAR(w[s * L + i], bits[s % 511] ? -1.0 : 1.0, 1e-4) << s;
}

TEST(ModSim, AlternatingPatternStartsLowAndHasPeriod512) {
    ModSim sim;
    ASSERT_TRUE(sim.Setup(1, 10000.0, 16, false, false));
    ASSERT_TRUE(sim.MakeFskSymbols(ModSim::AlternatingOption, 1.0));
    EXPECT_EQ(sim.DataPeriod(), 512);
    EXPECT_FLOAT_EQ(sim.Symbols()[0].real(), -16.0f);
    EXPECT_FLOAT_EQ(sim.Symbols()[16].real(), 16.0f);
    Vector<qw::ComplexF> stretch;
    qw::ComplexF phasor;
    ASSERT_TRUE(sim.GetSignal(stretch, phasor));
    EXPECT_EQ(stretch.Size(), 512 * 16);

    // Four levels ignore the alternating option.
    ASSERT_TRUE(sim.Setup(2, 10000.0, 16, false, false));
    ASSERT_TRUE(sim.MakeFskSymbols(ModSim::AlternatingOption, 3.0));
    EXPECT_EQ(sim.DataPeriod(), 511);
}

TEST(ModSim, FourLevelFskLevelsFromBitPairs) {
    // Values v = b0 + 2 b1 (first bit weight 1) give 3 - 2 v: 3, 1, -1, -3.
    ModSim sim;
    const int L = 8;
    ASSERT_TRUE(sim.Setup(2, 5000.0, L, false, false));
    ASSERT_TRUE(sim.MakeFskSymbols(0, 3.0));
    sim.SetRectangularPulse();
    const std::vector<float> w = Shaped(sim);
    const std::vector<int> bits = Prbs9Reference(511);
    int seen[4] = {0, 0, 0, 0};
    for (int s = 0; s < 1024; ++s) {
        const int v = bits[(2 * s) % 511] + 2 * bits[(2 * s + 1) % 511];
        ++seen[v];
        ASSERT_NEAR(w[s * L + L / 2], 3.0 - 2.0 * v, 1e-4) << s;
    }
    for (int v = 0; v < 4; ++v) EXPECT_GT(seen[v], 0);
}

TEST(ModSim, CodedSymbolsSplitIntoOppositeHalves) {
    // Two impulses L/2 apart of half height and opposite level; with the
    // half-length pulse of double height the halves read +-1 (or +-3, +-1).
    const int L = 8;
    for (int K : {1, 2}) {
        SCOPED_TRACE(K);
        const double x = K == 1 ? 1.0 : 3.0;
        ModSim sim;
        ASSERT_TRUE(sim.Setup(K, 5000.0, L, true, false));
        ASSERT_TRUE(sim.MakeFskSymbols(0, x));
        EXPECT_FLOAT_EQ(sim.Symbols()[0].real(), -sim.Symbols()[L / 2].real());
        EXPECT_FLOAT_EQ(std::fabs(sim.Symbols()[0].real()), static_cast<float>(x * L / 2));
        sim.SetRectangularPulse();
        const std::vector<float> w = Shaped(sim);
        for (int s = 0; s < 1024; ++s) {
            ASSERT_NEAR(w[s * L + 1], -w[s * L + L / 2 + 1], 1e-4) << s;
            ASSERT_LE(std::fabs(w[s * L + 1]), x + 1e-4) << s;
        }
    }
}

TEST(ModSim, OokLowLevelIsZeroAndFullDepthAskIsOok) {
    ModSim ook, ask;
    ASSERT_TRUE(ook.Setup(1, 10000.0, 16, false, false));
    ASSERT_TRUE(ask.Setup(1, 10000.0, 16, false, false));
    ook.MakeAskSymbols(0, 1.0, 1.0);
    ask.MakeAskSymbols(0, 100.0 / 100.0, 1.0);
    const std::vector<int> bits = Prbs9Reference(1024 + 511);
    for (int s = 0; s < 1024; ++s) {
        ASSERT_EQ(ook.Symbols()[s * 16].real(), bits[s % 511] ? 16.0f : 0.0f) << s;
        ASSERT_EQ(ook.Symbols()[s * 16], ask.Symbols()[s * 16]);
    }
    EXPECT_EQ(ook.PullingChannel().Size(), 0);

    // With pulling the second channel carries L during the 0 bits.
    ask.MakeAskSymbols(ModSim::PullingOption, 0.5, 1.0);
    ASSERT_EQ(ask.PullingChannel().Size(), ask.Length());
    EXPECT_EQ(ask.Symbols()[9 * 16].real(), 8.0f); // bit 9 is 0: (1 - 0.5) L
    EXPECT_EQ(ask.PullingChannel()[9 * 16].real(), 16.0f);
    EXPECT_EQ(ask.PullingChannel()[0].real(), 0.0f);
}

TEST(ModSim, ResponseOfTheWrongLengthChangesNothing) {
    ModSim sim;
    ASSERT_TRUE(sim.Setup(1, 10000.0, 8, false, false));
    ASSERT_TRUE(sim.MakeFskSymbols(0, 1.0));
    std::vector<qw::ComplexF> before(sim.Symbols().Data(), sim.Symbols().Data() + sim.Length());
    Vector<qw::ComplexF> H(sim.Length() / 2);
    EXPECT_FALSE(sim.ApplyPLLResponse(H));
    EXPECT_EQ(sim.SequenceDomain(), ModSim::TimeDomain);
    for (int i = 0; i < sim.Length(); ++i) ASSERT_EQ(sim.Symbols()[i], before[static_cast<std::size_t>(i)]);
}

TEST(ModSim, GaussianPulseIsTheRectangleSmoothedByErf) {
    // A Gaussian filter of -3 dB bandwidth B turns a rectangle of duration T
    // into (erf(a (t + T/2)) - erf(a (t - T/2))) / 2 with a = pi B sqrt(2 / ln 2).
    // The L-sample rectangle of symbol s covers samples sL .. sL + L - 1, i.e.
    // it is centred at sL + (L - 1)/2; the sequence is circular.
    ModSim sim;
    const int L = 16;
    const double Rs = 10000.0, BT = 0.5;
    ASSERT_TRUE(sim.Setup(1, Rs, L, false, false));
    ASSERT_TRUE(sim.MakeFskSymbols(0, 1.0));
    ASSERT_TRUE(sim.ApplyGaussian(BT));
    const std::vector<float> w = Shaped(sim);
    const std::vector<int> bits = Prbs9Reference(1024 + 511);
    const double dt = 1.0 / (L * Rs), T = 1.0 / Rs;
    const double a = kPi * BT * Rs * std::sqrt(2.0 / std::log(2.0));
    const int N = sim.Length();
    double worst = 0.0;
    for (int n = 0; n < N; n += 7) {
        double expected = 0.0;
        const int s0 = n / L;
        for (int s = s0 - 4; s <= s0 + 4; ++s) {
            const int sym = (s + 1024) % 1024;
            double t = (n - (s * L + (L - 1) / 2.0)) * dt;
            const double level = bits[static_cast<std::size_t>(sym % 511)] ? -1.0 : 1.0;
            expected += level * 0.5 * (std::erf(a * (t + T / 2)) - std::erf(a * (t - T / 2)));
        }
        worst = std::max(worst, std::fabs(w[static_cast<std::size_t>(n)] - expected));
    }
    EXPECT_LT(worst, 2e-3);
    EXPECT_FALSE(sim.ApplyGaussian(0.0)); // no bandwidth: the rectangle stays
}

TEST(ModSim, RaisedCosineHasNoInterferenceAtTheSymbolInstants) {
    // The full raised-cosine spectrum meets the Nyquist criterion: at each
    // symbol's own instant the waveform is that symbol's level alone.
    for (double alpha : {0.35, 0.5, 1.0}) {
        SCOPED_TRACE(alpha);
        ModSim sim;
        const int L = 16;
        ASSERT_TRUE(sim.Setup(1, 20000.0, L, false, false));
        ASSERT_TRUE(sim.MakeFskSymbols(0, 1.0));
        sim.SetRaisedCosine(alpha);
        const std::vector<float> w = Shaped(sim);
        const std::vector<int> bits = Prbs9Reference(1024 + 511);
        for (int s = 0; s < 1024; ++s) ASSERT_NEAR(w[s * L], bits[s % 511] ? -1.0 : 1.0, 1e-4) << s;
    }
}

TEST(ModSim, RaisedCosineBins) {
    // b = Rs / 2 is bin 512 (df = Rs / 1024). alpha = 0.5: bins 1 .. 256 are 1,
    // the transition runs to bin 768 with 1/2 at bin 512. alpha = 0: no
    // transition bins, a brick wall at bin 512.
    ModSim sim;
    ASSERT_TRUE(sim.Setup(1, 1024.0, 4, false, false));
    sim.SetRaisedCosine(0.5);
    const int N = sim.Length();
    EXPECT_EQ(sim.Pulse()[256].real(), 1.0f);
    EXPECT_NEAR(sim.Pulse()[512].real(), 0.5, 1e-7);
    EXPECT_NEAR(sim.Pulse()[N - 384].real(), (1.0 - std::sin(kPi * (384.0 / 512.0 - 1.0))) / 2.0, 1e-7);
    EXPECT_EQ(sim.Pulse()[769].real(), 0.0f);
    sim.SetRaisedCosine(0.0);
    EXPECT_EQ(sim.Pulse()[512].real(), 1.0f);
    EXPECT_EQ(sim.Pulse()[513].real(), 0.0f);
    EXPECT_EQ(sim.Pulse()[N - 512].real(), 1.0f);
}

TEST(ModSim, IntegratedFskHoldsTheDeviationLevelsLessTheMeanFrequency) {
    // Instantaneous frequency inside a symbol = deviation x (level - mean
    // level), since integration removes the mean frequency. 1024 symbols of
    // the PRBS hold two periods (512 ones) and the bits 1, 1 of the next:
    // 514 ones and 510 zeros, so the mean level is (510 - 514) / 1024.
    ModSim sim;
    const int L = 64;
    const double deviation = 2500.0;
    ASSERT_TRUE(sim.Setup(1, 10000.0, L, false, false));
    ModulationInputs in;
    in.modulation = ModulationCode::FSK;
    in.deviation = deviation;
    const Vector<qw::ComplexF> H = FlatResponse(sim);
    in.response = &H;
    ModulationWaveforms out;
    ASSERT_TRUE(SimulateModulation(sim, in, out));
    EXPECT_DOUBLE_EQ(out.txScale, deviation);
    EXPECT_DOUBLE_EQ(out.dt, 1.0 / (L * 10000.0));
    const std::vector<int> bits = Prbs9Reference(1024 + 511);
    int ones = 0;
    for (int s = 0; s < 1024; ++s) ones += bits[s % 511];
    ASSERT_EQ(ones, 514);
    const double mean = (1024.0 - 2.0 * ones) / 1024.0;
    // The phase is the band-limited integral of the steps, which ripples near
    // each step; over the middle half of a symbol the ripple averages out.
    for (int s = 0; s < 1023; s += 3) {
        const double level = bits[s % 511] ? -1.0 : 1.0;
        const int a = s * L + L / 4, b = s * L + 3 * L / 4;
        double turn = 0.0;
        for (int n = a; n < b; ++n) turn += InstantFrequency(sim, n);
        ASSERT_NEAR(turn / (b - a), deviation * (level - mean), 1.0) << s;
        ASSERT_NEAR(out.tx[s * L + 5], level, 1e-4);
    }
}

TEST(ModSim, TheChainKeepsItsSpectrumBetweenStepsAsTheRoundTripWouldWithinRounding) {
    // The chain hands each step the spectrum of the step before; the same
    // steps with the signal taken to time and back between them (GetSignal
    // moves it to time, the next step back to frequency) must agree to float
    // rounding: within 1e-6 of each waveform's peak.
    const int L = 32;
    const double deviation = 20000.0;
    auto setUp = [&](ModSim& sim, Vector<qw::ComplexF>& H) {
        ASSERT_TRUE(sim.Setup(1, 38400.0, L, false, false));
        // A second-order low pass at 50 kHz: H = 1 / (1 + j f / 50k)^2.
        H.dimension(sim.Length() / 2 + 1);
        for (int k = 0; k < H.Size(); ++k) {
            const std::complex<double> p(1.0, k * sim.FrequencyStep() / 50000.0);
            const std::complex<double> h = 1.0 / (p * p);
            H[k] = qw::ComplexF(static_cast<float>(h.real()), static_cast<float>(h.imag()));
        }
    };
    ModSim kept;
    Vector<qw::ComplexF> H;
    setUp(kept, H);
    ModulationInputs in;
    in.modulation = ModulationCode::GFSK;
    in.bt = 0.5;
    in.deviation = deviation;
    in.response = &H;
    ModulationWaveforms out;
    ASSERT_TRUE(SimulateModulation(kept, in, out));

    ModSim tripped;
    Vector<qw::ComplexF> H2;
    setUp(tripped, H2);
    Vector<qw::ComplexF> stretch;
    qw::ComplexF phasor;
    Vector<float> data, tx;
    ASSERT_TRUE(tripped.MakeFskSymbols(0, 1.0));
    ASSERT_TRUE(tripped.ApplyGaussian(0.5));
    tripped.ApplyPulseShape();
    tripped.TakeRealPart(data);
    tripped.GetSignal(stretch, phasor);
    ASSERT_TRUE(tripped.ApplyPLLResponse(H2));
    tripped.TakeRealPart(tx);
    tripped.GetSignal(stretch, phasor);
    tripped.IntegrateToPhase(deviation);

    auto expectClose = [](auto at, auto reference, int n, const char* what) {
        double peak = 0.0, worst = 0.0;
        for (int i = 0; i < n; ++i) peak = std::max(peak, std::abs(static_cast<double>(reference(i))));
        for (int i = 0; i < n; ++i)
            worst = std::max(worst, std::abs(static_cast<double>(at(i)) - static_cast<double>(reference(i))));
        EXPECT_GT(peak, 0.5) << what;
        EXPECT_LE(worst, 1e-6 * peak) << what;
    };
    const int N = kept.Length();
    expectClose([&](int i) { return out.data[i]; }, [&](int i) { return data[i]; }, N, "shaped data");
    expectClose([&](int i) { return out.tx[i]; }, [&](int i) { return tx[i]; }, N, "transmitted frequency");
    // The signal is exp(j phase) of a phase that runs to many turns, so its
    // rounding is that of the phase: compare the unwrapped phases.
    auto phase = [N](const ModSim& sim) {
        std::vector<double> p(N);
        for (int i = 0; i < N; ++i) {
            p[i] = std::arg(std::complex<double>(sim.Symbols()[i].real(), sim.Symbols()[i].imag()));
            if (i > 0) p[i] += 2.0 * kPi * std::round((p[i - 1] - p[i]) / (2.0 * kPi));
        }
        return p;
    };
    const std::vector<double> keptPhase = phase(kept), trippedPhase = phase(tripped);
    expectClose([&](int i) { return keptPhase[i]; }, [&](int i) { return trippedPhase[i]; }, N,
                "signal phase");
}

TEST(ModSim, FourLevelChainsShowTheirLevelsInUnitsOfTheDeviation) {
    // Shaped from the rectangle's spectrum the levels ring a little at the
    // symbol edges; mid-symbol they are 3, 1, -1, -3.
    ModSim sim;
    const int L = 64;
    ASSERT_TRUE(sim.Setup(2, 5000.0, L, false, false));
    ModulationInputs in;
    in.modulation = ModulationCode::FSK4;
    in.options = ModSim::AlternatingOption; // ignored by four levels
    in.deviation = 1000.0;
    const Vector<qw::ComplexF> H = FlatResponse(sim);
    in.response = &H;
    ModulationWaveforms out;
    ASSERT_TRUE(SimulateModulation(sim, in, out));
    EXPECT_EQ(sim.DataPeriod(), 511);
    const std::vector<int> bits = Prbs9Reference(511);
    for (int s = 0; s < 1024; ++s) {
        const int v = bits[(2 * s) % 511] + 2 * bits[(2 * s + 1) % 511];
        // Gibbs ringing of the band-limited rectangle: about 1 / (pi^2 d) of
        // each level step at d samples from it.
        ASSERT_NEAR(out.data[s * L + L / 2], 3.0 - 2.0 * v, 0.05) << s;
    }
}

TEST(ModSim, ModulationsWithoutAChainLeaveTheSignal) {
    ModSim sim;
    ASSERT_TRUE(sim.Setup(1, 10000.0, 8, false, false));
    ASSERT_TRUE(sim.MakeFskSymbols(0, 1.0));
    const qw::ComplexF before = sim.Symbols()[0];
    for (int m : {6, 7, 8, 10, 12, 13, -1}) {
        ModulationInputs in;
        in.modulation = m;
        ModulationWaveforms out;
        EXPECT_FALSE(SimulateModulation(sim, in, out)) << m;
    }
    EXPECT_EQ(sim.Symbols()[0], before);
}

// The analysed stretch through the spectrum engine (Blackman-Harris, whose
// sidelobes are below -92 dB, so lines many resolution bandwidths apart do
// not disturb each other's readings).
struct Analysed {
    Analysed(ModSim& sim, double rbw, double span) {
        engine.SetWindowType(FFTSpectrumAnalyser::BlackmanHarris);
        engine.rbw = rbw;
        engine.span = span;
        engine.detector = FFTSpectrumAnalyser::Average;
        engine.unitMode = FFTSpectrumAnalyser::Decibels;
        ok = engine.PlanRecord(sim.SamplePeriod()) && sim.GetSignal(signal, phasor);
        engine.ResetAccumulators();
        for (int f = 0; ok && f < 4; ++f)
            ok = engine.AccumulateFrame(signal.elements, signal.Size(), phasor, f * signal.Size() / 4);
        ok = ok && engine.ComputeTrace(trace, markers);
    }
    // The trace value nearest to f.
    double At(double f) const {
        return trace.values[static_cast<int>(std::lround((f - trace.first) / trace.Step()))];
    }
    FFTSpectrumAnalyser engine;
    Vector<qw::ComplexF> signal;
    qw::ComplexF phasor;
    TraceData trace;
    MeasurementMarkers markers;
    bool ok = false;
};

TEST(ModSim, AlternatingFskWithIndexOneHasItsFourierLines) {
    // Alternating symbols at -d, +d with d = Rs / 2 (index 1): the phase is a
    // triangle between 0 and -pi with period 2 T, and its Fourier series
    // (worked by hand) has |c(+-1)|^2 = 1/4 at +-Rs/2 (-6.02 dB),
    // |c0|^2 = 4 / pi^2 at 0 Hz (-3.92 dB), |c(+-2)|^2 = 4 / (9 pi^2) at +-Rs
    // (-13.46 dB) and nothing at the other odd multiples of Rs/2.
    ModSim sim;
    const double Rs = 4000.0;
    ASSERT_TRUE(sim.Setup(1, Rs, 64, false, false));
    ModulationInputs in;
    in.modulation = ModulationCode::FSK;
    in.options = ModSim::AlternatingOption;
    in.deviation = Rs / 2;
    const Vector<qw::ComplexF> H = FlatResponse(sim);
    in.response = &H;
    ModulationWaveforms out;
    ASSERT_TRUE(SimulateModulation(sim, in, out));
    Analysed a(sim, 100.0, 20000.0);
    ASSERT_TRUE(a.ok);
    EXPECT_NEAR(std::abs(a.phasor), 1.0, 1e-4);
    const double c1 = 10.0 * std::log10(0.25), c0 = 10.0 * std::log10(4.0 / (kPi * kPi)),
                 c2 = 10.0 * std::log10(4.0 / (9.0 * kPi * kPi));
    EXPECT_NEAR(a.At(Rs / 2), c1, 0.05);
    EXPECT_NEAR(a.At(-Rs / 2), c1, 0.05);
    EXPECT_NEAR(a.At(0.0), c0, 0.05);
    EXPECT_NEAR(a.At(Rs), c2, 0.05);
    EXPECT_NEAR(a.At(-Rs), c2, 0.05);
    EXPECT_LT(a.At(1.5 * Rs), -60.0);
}

TEST(ModSim, OokCarrierLineIsTheMeanAmplitudeSquared) {
    // The analysed stretch is one PRBS period (256 ones in 511 bits): with
    // unit height per 1 bit and the pulse's unit gain at 0 Hz, the carrier
    // line has amplitude 256/511, i.e. 20 log10(256/511) = -6.003 dB.
    ModSim sim;
    const double Rs = 100000.0;
    ASSERT_TRUE(sim.Setup(1, Rs, 8, false, false));
    ModulationInputs in;
    in.modulation = ModulationCode::OOK;
    ModulationWaveforms out;
    ASSERT_TRUE(SimulateModulation(sim, in, out));
    Analysed a(sim, 20.0, 4000.0);
    ASSERT_TRUE(a.ok);
    EXPECT_NEAR(a.At(0.0), 20.0 * std::log10(256.0 / 511.0), 0.02);
}

TEST(ModSim, GetSignalTakesOneDataPeriodFromTheMiddle) {
    ModSim sim;
    const int L = 8;
    ASSERT_TRUE(sim.Setup(1, 10000.0, L, false, false));
    ASSERT_TRUE(sim.MakeFskSymbols(0, 1.0));
    sim.SetRectangularPulse();
    sim.ApplyPulseShape();
    sim.IntegrateToPhase(1000.0);
    Vector<qw::ComplexF> stretch;
    qw::ComplexF phasor;
    ASSERT_TRUE(sim.GetSignal(stretch, phasor));
    const int d = 511 * L, c = d / 2;
    ASSERT_EQ(stretch.Size(), d);
    EXPECT_EQ(stretch[0], sim.Symbols()[c]);
    const qw::ComplexF ratio = sim.Symbols()[c + d] / sim.Symbols()[c];
    EXPECT_NEAR(phasor.real(), ratio.real(), 1e-5);
    EXPECT_NEAR(phasor.imag(), ratio.imag(), 1e-5);
    EXPECT_NEAR(std::abs(phasor), 1.0, 1e-4);
}

} // namespace
