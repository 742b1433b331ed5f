#include "link/modulation_simulator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Four PA levels 0.1, 0.2, 0.5, 1.0 (linear amplitude) with pulling 0, 10,
// 30, 60 Hz.
BurstRamp FourLevels(int lowest, int selected, bool ramp, int stepsPerSymbol) {
    BurstRamp r;
    r.hasRamp = ramp;
    r.enabled = ramp;
    r.stepsPerSymbol = stepsPerSymbol;
    r.amplitudes.dimension(4);
    r.amplitudes[0] = 0.1, r.amplitudes[1] = 0.2, r.amplitudes[2] = 0.5, r.amplitudes[3] = 1.0;
    r.pulling.dimension(4);
    r.pulling[0] = 0.0, r.pulling[1] = 10.0, r.pulling[2] = 30.0, r.pulling[3] = 60.0;
    r.lowest = lowest;
    r.selected = selected;
    return r;
}

Vector<qw::ComplexF> Response(const ModSim& sim, float value) {
    Vector<qw::ComplexF> H(sim.Length() / 2 + 1);
    for (qw::ComplexF& h : H) h = qw::ComplexF(value, 0.0f);
    return H;
}

constexpr int L = 64;
constexpr double Rs = 10000.0;

TEST(BurstSimulation, PaBurstWithoutARampIsARectangleOverTheLowestLevel) {
    ModSim sim;
    ASSERT_TRUE(sim.Setup(1, Rs, L, false, true));
    const int N = sim.Length(), g = N / 8;
    const Vector<qw::ComplexF> H = Response(sim, 1.0f);
    BurstOutputs out;
    ASSERT_TRUE(sim.MakePABurst(FourLevels(0, 3, false, 0), H, 0, out));
    EXPECT_DOUBLE_EQ(out.fullAmplitude, 1.0);
    EXPECT_EQ(sim.RampLength(), 0);
    // On for N/4 samples from 3N/8 at full amplitude, 0.1 elsewhere.
    for (int i = 0; i < N; i += 97)
        ASSERT_FLOAT_EQ(sim.Envelope()[i], i >= 3 * g && i < 5 * g ? 1.0f : 0.1f) << i;
    EXPECT_FLOAT_EQ(sim.Envelope()[3 * g - 1], 0.1f);
    EXPECT_FLOAT_EQ(sim.Envelope()[3 * g], 1.0f);
    EXPECT_FLOAT_EQ(sim.Envelope()[5 * g - 1], 1.0f);
    EXPECT_FLOAT_EQ(sim.Envelope()[5 * g], 0.1f);
    // The ramp window is 2 L around the rising edge with L before it.
    EXPECT_EQ(sim.RampWindowStart(), 3 * g - L);
    EXPECT_EQ(sim.RampWindowCount(), 2 * L);
    EXPECT_EQ(sim.PreTrigger(), L);
    ASSERT_EQ(out.ramp.Size(), 2 * L);
    EXPECT_FLOAT_EQ(out.ramp[L - 1], 0.1f);
    EXPECT_FLOAT_EQ(out.ramp[L], 1.0f);
    // BurstAmp: the middle half, decimated by 2 for L = 64.
    EXPECT_EQ(sim.Decimation(), 2);
    ASSERT_EQ(out.amplitude.Size(), 4 * g / 2);
    EXPECT_FLOAT_EQ(out.amplitude[0], 0.1f);
    EXPECT_FLOAT_EQ(out.amplitude[g / 2], 1.0f); // sample 2g + g
    // The signal is the envelope with no frequency change.
    EXPECT_NEAR(std::abs(sim.Symbols()[4 * g]), 1.0, 1e-5);
    EXPECT_NEAR(std::abs(sim.Symbols()[g]), 0.1, 1e-5);
    Vector<qw::ComplexF> stretch;
    qw::ComplexF phasor;
    ASSERT_TRUE(sim.GetSignal(stretch, phasor));
    EXPECT_EQ(stretch.Size(), 4 * g);
    EXPECT_EQ(stretch[0], sim.Symbols()[2 * g]);
}

TEST(BurstSimulation, RampUpStepsThroughEachLevelAndDownThroughTheInnerOnes) {
    // Steps of L / 4 = 16 samples. From level 0 to level 3: up through levels
    // 0, 1, 2, 3 (64 samples), down through levels 2 and 1 (R = 2 x 16).
    ModSim sim;
    ASSERT_TRUE(sim.Setup(1, Rs, L, false, true));
    const int N = sim.Length(), g = N / 8;
    const Vector<qw::ComplexF> H = Response(sim, 1.0f);
    BurstOutputs out;
    ASSERT_TRUE(sim.MakePABurst(FourLevels(0, 3, true, 4), H, 0, out));
    EXPECT_EQ(sim.RampStep(), 16);
    EXPECT_EQ(sim.RampLength(), 32);
    const float up[4] = {0.1f, 0.2f, 0.5f, 1.0f};
    for (int l = 0; l < 4; ++l) {
        EXPECT_FLOAT_EQ(sim.Envelope()[3 * g + 16 * l], up[l]);
        EXPECT_FLOAT_EQ(sim.Envelope()[3 * g + 16 * l + 15], up[l]);
    }
    const int end = 5 * g;
    EXPECT_FLOAT_EQ(sim.Envelope()[end - 33], 1.0f);
    EXPECT_FLOAT_EQ(sim.Envelope()[end - 32], 0.5f);
    EXPECT_FLOAT_EQ(sim.Envelope()[end - 17], 0.5f);
    EXPECT_FLOAT_EQ(sim.Envelope()[end - 16], 0.2f);
    EXPECT_FLOAT_EQ(sim.Envelope()[end - 1], 0.2f);
    EXPECT_FLOAT_EQ(sim.Envelope()[end], 0.1f);
    EXPECT_EQ(sim.RampWindowStart(), 3 * g - (32 + L));
    EXPECT_EQ(sim.PreTrigger(), 32 + L);

    // One level above the lowest: one step at the lowest level, then on; no
    // ramp down.
    ASSERT_TRUE(sim.MakePABurst(FourLevels(2, 3, true, 4), H, 0, out));
    EXPECT_EQ(sim.RampLength(), 0);
    EXPECT_FLOAT_EQ(sim.Envelope()[3 * g], 0.5f);
    EXPECT_FLOAT_EQ(sim.Envelope()[3 * g + 15], 0.5f);
    EXPECT_FLOAT_EQ(sim.Envelope()[3 * g + 16], 1.0f);
    EXPECT_FLOAT_EQ(sim.Envelope()[5 * g - 1], 1.0f);
    EXPECT_FLOAT_EQ(sim.Envelope()[5 * g], 0.5f);
}

TEST(BurstSimulation, FrequencyBurstsAlternateAndThePllPassesThemWhenIdeal) {
    // With H = 1 the total frequency is the four steps -dF, +dF, -dF, +dF
    // exactly (each step lasts an even number of samples, so the removed
    // Nyquist bin is zero). Dead time 0: the bursts touch.
    ModSim sim;
    ASSERT_TRUE(sim.Setup(1, Rs, L, false, true));
    const int N = sim.Length(), Q = N / 4;
    const Vector<qw::ComplexF> H = Response(sim, 1.0f);
    BurstOutputs out;
    const float dF = 5000.0f;
    ASSERT_TRUE(sim.MakeFrequencyBurst(FourLevels(0, 3, false, 0), H, dF, 0.0, 0, out));
    EXPECT_EQ(sim.RampWindowStart(), 2 * Q - L);
    ASSERT_EQ(out.frequency.Size(), 2 * L);
    for (int u = 0; u < 2 * L; ++u) ASSERT_NEAR(out.frequency[u], u < L ? dF : -dF, 0.05) << u;
    // Without dead time the envelope never leaves full amplitude.
    for (int i = 0; i < N; i += 101) ASSERT_FLOAT_EQ(sim.Envelope()[i], 1.0f);

    // The signal's own phase turns at +-dF in the middle of each burst; the
    // mean frequency of the four bursts is 0, so nothing is removed.
    const double dt = sim.SamplePeriod();
    for (int s = 0; s < 4; ++s) {
        const int n = s * Q + Q / 2;
        const qw::ComplexF a = sim.Symbols()[n], b = sim.Symbols()[n + 1];
        const double f = std::arg(b * std::conj(a)) / (2.0 * kPi * dt);
        EXPECT_NEAR(f, s % 2 == 0 ? -dF : dF, 0.01 * dF) << s;
    }
    EXPECT_EQ(sim.StretchStart(), Q);
    EXPECT_EQ(sim.StretchLength(), 2 * Q);
}

TEST(BurstSimulation, DeadTimeHoldsTheLowestLevelAtTheStartOfEachBurst) {
    // 2.5 symbol periods of dead time = 160 samples at 0.1.
    ModSim sim;
    ASSERT_TRUE(sim.Setup(1, Rs, L, false, true));
    const int Q = sim.Length() / 4;
    const Vector<qw::ComplexF> H = Response(sim, 1.0f);
    BurstOutputs out;
    ASSERT_TRUE(sim.MakeFrequencyBurst(FourLevels(0, 3, false, 0), H, 1000.0f, 2.5, 0, out));
    for (int s = 0; s < 4; ++s) {
        EXPECT_FLOAT_EQ(sim.Envelope()[s * Q + 159], 0.1f);
        EXPECT_FLOAT_EQ(sim.Envelope()[s * Q + 160], 1.0f);
    }
    EXPECT_EQ(sim.RampWindowCount(), 160 + 2 * L);
}

TEST(BurstSimulation, PullingFollowsThePaLevelThroughTheLoopsHighPass) {
    // H = 0: the loop corrects nothing, 1 - H = 1, and the pulling reaches the
    // total frequency less its mean (bin 0 is removed). Between the floor
    // (level 0, 0 Hz) and the on level (3, 60 Hz) the burst frequency steps
    // by 60 Hz; the frequency burst's own steps are removed entirely by H = 0.
    ModSim sim;
    ASSERT_TRUE(sim.Setup(1, Rs, L, false, true));
    const Vector<qw::ComplexF> H = Response(sim, 0.0f);
    BurstOutputs out;
    ASSERT_TRUE(sim.MakePABurst(FourLevels(0, 3, false, 0), H, ModSim::PullingOption, out));
    ASSERT_EQ(out.frequency.Size(), 2 * L);
    EXPECT_NEAR(out.frequency[2 * L - 1] - out.frequency[0], 60.0, 0.01);

    // Without a pulling table the pulling is 0 everywhere.
    BurstRamp plain = FourLevels(0, 3, false, 0);
    plain.pulling.Clear();
    ASSERT_TRUE(sim.MakePABurst(plain, H, ModSim::PullingOption, out));
    for (int u = 0; u < out.frequency.Size(); ++u) ASSERT_NEAR(out.frequency[u], 0.0, 1e-3);
}

// Records that would index outside the tables or the sequence: every case
// must stay inside the buffers (the sanitizer build checks) and give finite
// output.
TEST(BurstSimulation, BadRampRecordsStayInsideTheBuffers) {
    ModSim sim;
    ASSERT_TRUE(sim.Setup(1, Rs, L, false, true));
    const Vector<qw::ComplexF> H = Response(sim, 1.0f);
    struct Case {
        const char* what;
        BurstRamp ramp;
        double deadTime;
    };
    BurstRamp huge = FourLevels(0, 3, true, 0);
    huge.stepTime = 1.0; // a step of one second: far longer than the sequence
    BurstRamp timed = FourLevels(0, 3, true, 0);
    timed.stepTime = 2.5e-6; // 1.6 samples at 640 ksample/s, i.e. 2
    BurstRamp empty;
    Case cases[] = {
        {"selected below lowest", FourLevels(3, 0, true, 4), 0.0},
        {"selected equal to lowest", FourLevels(2, 2, true, 4), 0.0},
        {"indexes outside the table", FourLevels(-5, 40, true, 4), 0.0},
        {"zero ramp divisor", FourLevels(0, 3, true, 0), 0.0},
        {"divisor above L", FourLevels(0, 3, true, 1000), 0.0},
        {"step time", timed, 0.0},
        {"ramp longer than the sequence", huge, 0.0},
        {"dead time longer than a burst", FourLevels(0, 3, true, 4), 1e6},
        {"negative dead time", FourLevels(0, 3, true, 4), -3.0},
        {"no amplitude table", empty, 1.0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        BurstOutputs out;
        ASSERT_TRUE(sim.MakePABurst(c.ramp, H, ModSim::PullingOption, out));
        ASSERT_TRUE(sim.MakeFrequencyBurst(c.ramp, H, 2000.0f, c.deadTime, ModSim::PullingOption, out));
        EXPECT_GE(sim.RampLength(), 0);
        EXPECT_GE(sim.RampWindowStart(), 0);
        EXPECT_LE(sim.RampWindowStart() + sim.RampWindowCount(), sim.Length());
        for (int i = 0; i < sim.Length(); i += 13) {
            ASSERT_TRUE(std::isfinite(sim.Symbols()[i].real())) << i;
            ASSERT_TRUE(std::isfinite(sim.Envelope()[i])) << i;
        }
        for (float f : out.frequency) ASSERT_TRUE(std::isfinite(f));
        Vector<qw::ComplexF> stretch;
        qw::ComplexF phasor;
        ASSERT_TRUE(sim.GetSignal(stretch, phasor));
        EXPECT_TRUE(std::isfinite(phasor.real()) && std::isfinite(phasor.imag()));
    }
    EXPECT_EQ(sim.RampLength(), 0); // the last case has no ramp at all
}

TEST(BurstSimulation, StepTimeGivesTheSamplesPerRampStep) {
    // 2.5 us at L Rs = 640 000 samples/s is 1.6 samples, rounded to 2.
    ModSim sim;
    ASSERT_TRUE(sim.Setup(1, Rs, L, false, true));
    BurstRamp timed = FourLevels(0, 3, true, 0);
    timed.stepTime = 2.5e-6;
    sim.SetUpRamp(timed);
    EXPECT_EQ(sim.RampStep(), 2);
    EXPECT_EQ(sim.RampLength(), 4);
    timed.stepTime = 0.0; // no step length known: no ramp
    sim.SetUpRamp(timed);
    EXPECT_EQ(sim.RampStep(), 0);
}

TEST(BurstSimulation, SilentFloorGivesAnUnturnedRepetition) {
    // A PA that is off between bursts: the analysed stretch starts at zero
    // amplitude and has no phase to continue from.
    ModSim sim;
    ASSERT_TRUE(sim.Setup(1, Rs, L, false, true));
    const Vector<qw::ComplexF> H = Response(sim, 1.0f);
    BurstRamp off = FourLevels(0, 3, false, 0);
    off.amplitudes[0] = 0.0;
    BurstOutputs out;
    ASSERT_TRUE(sim.MakePABurst(off, H, 0, out));
    Vector<qw::ComplexF> stretch;
    qw::ComplexF phasor;
    ASSERT_TRUE(sim.GetSignal(stretch, phasor));
    EXPECT_EQ(stretch[0], qw::ComplexF(0.0f, 0.0f));
    EXPECT_EQ(phasor, qw::ComplexF(1.0f, 0.0f));
}

TEST(BurstSimulation, RefusedWithoutAPlanOrWithAResponseOfTheWrongLength) {
    ModSim sim;
    BurstOutputs out;
    Vector<qw::ComplexF> H(5);
    EXPECT_FALSE(sim.MakePABurst(FourLevels(0, 3, false, 0), H, 0, out));
    ASSERT_TRUE(sim.Setup(1, Rs, L, false, true));
    EXPECT_FALSE(sim.MakeFrequencyBurst(FourLevels(0, 3, false, 0), H, 100.0f, 0.0, 0, out));
    EXPECT_EQ(sim.StretchLength(), 0); // nothing was laid out
}

} // namespace
