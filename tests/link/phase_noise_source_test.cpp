#include "link/phase_noise_source.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PhaseNoiseSource, ZeroDensityGivesASequenceOfOnesAndFramesPassUnchanged) {
    PhaseNoiseSource source;
    source.Configure(1e-6, 4096);
    EXPECT_EQ(source.GetMode(), PhaseNoiseSource::DensityTable);
    EXPECT_EQ(source.Table().Size(), 2048);
    EXPECT_FLOAT_EQ(source.Step(), static_cast<float>(1.0 / (1e-6 * 4096)));
    source.Prepare();
    for (int i = 0; i < 4096; ++i) {
        ASSERT_NEAR(source.Sequence()[i].real(), 1.0, 1e-6) << i;
        ASSERT_NEAR(source.Sequence()[i].imag(), 0.0, 1e-6) << i;
    }
    qw::ComplexF frame[3] = {{1.0f, 2.0f}, {-3.0f, 0.5f}, {0.0f, 1.0f}};
    source.Apply(frame, 0.3, 3);
    EXPECT_NEAR(frame[1].real(), -3.0, 1e-6);
    EXPECT_NEAR(frame[1].imag(), 0.5, 1e-6);
}

TEST(PhaseNoiseSource, FlatDensityHasThePowerOfItsTable) {
    // Each component i = 1 .. h-1 has amplitude sqrt(L0 step) on both sides of
    // the carrier, so (Parseval) the mean of |sequence - 1|^2 is
    // 2 L0 step (h - 1); the carrier itself stays exactly 1 on average.
    const int m = 8192, h = m / 2;
    const double dt = 1.0 / 1.024e6;
    const float L0 = 1e-9f; // -90 dBc/Hz
    PhaseNoiseSource source;
    source.Configure(dt, m);
    for (float& v : source.Table()) v = L0;
    source.Prepare();
    double mean = 0.0, power = 0.0, imaginary = 0.0;
    for (int i = 0; i < m; ++i) {
        const qw::ComplexF s = source.Sequence()[i];
        mean += s.real();
        power += (s.real() - 1.0) * (s.real() - 1.0);
        imaginary = std::max(imaginary, static_cast<double>(std::fabs(s.imag())));
    }
    const double expected = 2.0 * L0 * source.Step() * (h - 1);
    EXPECT_NEAR(mean / m, 1.0, 1e-5);
    EXPECT_NEAR(power / m, expected, 1e-3 * expected);
    EXPECT_LT(imaginary, 1e-5); // a Hermitian spectrum transforms to a real sequence
}

TEST(PhaseNoiseSource, PreparationsFromOneTableAreIdentical) {
    PhaseNoiseSource a, b;
    for (PhaseNoiseSource* s : {&a, &b}) {
        s->Configure(1e-5, 1024);
        for (int j = 0; j < 512; ++j) s->Table()[j] = 1e-8f / (1.0f + j);
        s->Prepare();
    }
    a.Prepare(); // a second preparation of the same source, too
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(a.Sequence()[i], b.Sequence()[i]) << i;
}

TEST(PhaseNoiseSource, ApplyWrapsToTheStartOfTheSequence) {
    PhaseNoiseSource source;
    const int m = 64;
    source.Configure(1e-3, m);
    for (float& v : source.Table()) v = 1e-3f;
    source.Prepare();
    // u = 61.5 / 64 starts at floor(61.5) = 61: three values from the end,
    // then the sequence continues from its beginning.
    qw::ComplexF frame[8];
    for (qw::ComplexF& f : frame) f = qw::ComplexF(1.0f, 0.0f);
    source.Apply(frame, 61.5 / 64.0, 8);
    for (int i = 0; i < 8; ++i) {
        const int j = i < 3 ? 61 + i : i - 3;
        EXPECT_EQ(frame[i], source.Sequence()[j]) << i;
    }
}

TEST(PhaseNoiseSource, DisabledOrBadlyConfiguredSourceDoesNothing) {
    PhaseNoiseSource source;
    EXPECT_THROW(source.Configure(1e-6, 101), XError);
    EXPECT_THROW(source.Configure(0.0, 100), XError);
    source.Configure(1e-6, 128);
    source.Prepare();
    source.Disable();
    EXPECT_EQ(source.GetMode(), PhaseNoiseSource::Off);
    EXPECT_EQ(source.Table().Size(), 0);
    qw::ComplexF frame[2] = {{2.0f, 0.0f}, {0.0f, 2.0f}};
    source.Apply(frame, 0.5, 2);
    EXPECT_EQ(frame[0], qw::ComplexF(2.0f, 0.0f));
}

} // namespace
