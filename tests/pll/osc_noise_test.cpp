#include "pll/osc_noise.h"

#include "../framework/flow_fixture.h"
#include "framework/ranges.h"
#include "framework/recalc_manager.h"
#include "framework/results.h"
#include "platform/archive.h"
#include "pll/vco_record.h"
#include "pll_objects_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using plltest::Vec;

struct Fixture {
    Fixture() {
        plltest::LoadPllTemplates(templates);
        noise.BindTemplate(&templates);
        EXPECT_NE(noise.objectTemplate, nullptr);
        EXPECT_EQ(noise.floor.units, "dBc/Hz");
        host.AttachLog();
        host.strings.texts[225] = "Error 209: Bad Data in VCO Tuning Law";
    }
    void Law(int id) { ASSERT_TRUE(noise.law.SelectId(id)) << id; }

    flowtest::FakeHost host;
    ELObjTemplateManager templates;
    ELO_OscPhaseNoise noise{&host.owner};
};

double Db(double ratio) {
    return 10.0 * std::log10(ratio);
}

TEST(OscillatorNoise, ClosedFormLaws) {
    Fixture f;
    ELO_OscPhaseNoise& n = f.noise;
    // Law 1: L0 + 10 log10(1 + (fc/f)^2): +3.0103 dB at the corner
    // (10 log10 2) and +20.043 dB a decade below (10 log10 101).
    f.Law(1);
    n.floor.SetValue(-160, 0);
    n.corner.SetValue(100e3, 0);
    EXPECT_NEAR(n.NoiseAt(100e3) - -160, Db(2.0), 1e-9);
    EXPECT_NEAR(n.NoiseAt(10e3) - -160, 20.0432, 1e-4);
    EXPECT_NEAR(n.NoiseAt(1e9), -160, 1e-3);
    EXPECT_EQ(n.GetFloor(), -160);
    // A flicker corner adds 10 log10(1 + ff/f): +3.0103 dB more at ff.
    n.flicker.SetValue(1e3, 0);
    EXPECT_NEAR(n.NoiseAt(1e3), -160 + Db(1.0 + 1e4) + Db(2.0), 1e-9);
    n.flicker.SetValue(0, 0);

    // Law 2: the corner fm sqrt(10^((L1 - L0)/10) - 1) = 10 kHz sqrt(1e6 - 1),
    // so the curve passes through the measured level.
    f.Law(2);
    n.level.SetValue(-100, 0);
    n.offset.SetValue(10e3, 0);
    EXPECT_NEAR(n.NoiseAt(10e3), -100, 1e-9);
    const double fc = 10e3 * std::sqrt(1e6 - 1.0);
    EXPECT_NEAR(fc, 9.999995e6, 1.0);
    EXPECT_NEAR(n.NoiseAt(fc), -160 + Db(2.0), 1e-9);
    // With a flicker corner the measured level still holds at its offset.
    n.flicker.SetValue(2e3, 0);
    EXPECT_NEAR(n.NoiseAt(10e3), -100, 1e-9);
    n.flicker.SetValue(0, 0);

    // Law 3 (Leeson): floor F - 177 - Ps = 6 - 177 - 0 = -171 dBc/Hz, corner
    // f0 / (2 QL) = 100 MHz / 60 = 1.6667 MHz.
    f.Law(3);
    n.noiseFigure.SetValue(6, 0);
    n.resonatorPower.SetValue(0, 0);
    n.loadedQ.SetValue(30, 0);
    n.testFreq.SetValue(100e6, 0);
    EXPECT_EQ(n.GetFloor(), -171);
    EXPECT_NEAR(n.NoiseAt(100e6 / 60.0), -171 + Db(2.0), 1e-9);
    // The carrier becomes Leeson's oscillator frequency.
    n.SetCarrierFrequency(200e6);
    EXPECT_EQ(n.testFreq.value, 200e6);

    // Law 0: no noise anywhere, the sentinel exactly.
    f.Law(0);
    EXPECT_EQ(n.NoiseAt(1e3), -300.0);
    EXPECT_EQ(n.GetFloor(), -300.0);
}

TEST(OscillatorNoise, LevelNotAboveTheFloorIsAValidationErrorNotNaN) {
    Fixture f;
    f.Law(2);
    f.noise.floor.SetValue(-150, 0);
    f.noise.level.SetValue(-150, 0);
    f.noise.offset.SetValue(10e3, 0);
    // The curve is the floor, never NaN.
    EXPECT_EQ(f.noise.NoiseAt(1e3), -150);
    // Entering the level is refused with its message.
    EXPECT_EQ(f.noise.Validate(ELO_OscPhaseNoise::kLevel), 0);
    ASSERT_FALSE(f.host.log.lines.empty());
    EXPECT_EQ(f.host.log.lines.back(),
              "\tError 209: Bad Data in VCO Tuning LawPhase Noise: PN Level must be above PN Floor");
    EXPECT_EQ(f.noise.UpdateFromView(ELO_OscPhaseNoise::kLevel), 0);
    // Another law does not care.
    f.Law(1);
    EXPECT_EQ(f.noise.Validate(ELO_OscPhaseNoise::kLevel), 1);
}

TEST(OscillatorNoise, ValidationMessagesRefuseTheEditedParameterOnly) {
    struct Case {
        ELDouble ELO_OscPhaseNoise::*parameter;
        int id;
        double bad;
        const char* message;
    };
    const Case cases[] = {
        {&ELO_OscPhaseNoise::corner, 103, 0.0, "Phase Noise: Corner Freq must be > 0"},
        {&ELO_OscPhaseNoise::flicker, 104, -1.0, "Phase Noise: Flicker Corner Freq must be >= 0"},
        {&ELO_OscPhaseNoise::flicker, 104, 10.5e6, "Phase Noise: Flicker Corner Freq must be <= 10MHz"},
        {&ELO_OscPhaseNoise::offset, 106, 0.0, "Phase Noise: Offset Freq must be > 0"},
        {&ELO_OscPhaseNoise::loadedQ, 108, 0.0, "Phase Noise: Loaded Q must be > 0"},
        {&ELO_OscPhaseNoise::noiseFigure, 109, 0.0, "Phase Noise: Noise Figure must be > 0dB"},
        {&ELO_OscPhaseNoise::testFreq, 110, -1.0, "Phase Noise: Test Freq must be > 0"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.Law(1);
        (f.noise.*c.parameter).SetValue(c.bad, 0);
        EXPECT_EQ(f.noise.Validate(c.id), 0) << c.message;
        EXPECT_EQ(f.host.log.lines.back(),
                  std::string("\tError 209: Bad Data in VCO Tuning Law") + c.message);
        // Checking another parameter only reports it.
        EXPECT_EQ(f.noise.Validate(ELO_OscPhaseNoise::kFloor), 1) << c.message;
        EXPECT_TRUE(f.host.manager.InErrorSet(&f.noise));
    }
    // The accepted edit notifies the owner with its aspects.
    Fixture f;
    f.noise.SetOwner(&f.noise, 4, 225);
    EXPECT_EQ(f.noise.UpdateFromView(ELO_OscPhaseNoise::kCorner), 1);
    EXPECT_EQ(f.noise.YADataUser::flags & 4u, 4u);
    EXPECT_EQ(f.noise.UpdateFromView(ELO_OscPhaseNoise::kLaw), 1);
    EXPECT_EQ(f.noise.UpdateFromView(99), 0);
}

TEST(OscillatorNoise, MeasuredTableSegmentsAndTheFallToTheFloor) {
    Fixture f;
    VCONoiseModel m;
    m.userEditable = 0;
    m.PNFloor.SetValue(-160);
    m.PNTable = Vec({1e3, -80, 1e4, -100, 1e5, -120});
    f.noise.LoadFromRecord(m);
    ELO_OscPhaseNoise& n = f.noise;
    EXPECT_EQ(n.SelectedLaw(), 4);
    EXPECT_TRUE(n.IsLocked());
    EXPECT_EQ(n.SegmentCount(), 2);
    // -20 dB per decade through the points: at 3 kHz -80 - 20 log10 3.
    EXPECT_NEAR(n.NoiseAt(3e3), -80 - 20 * std::log10(3.0), 1e-9);
    EXPECT_NEAR(n.NoiseAt(1e4), -100, 1e-9);
    // Below the first point the first segment extends: 100 Hz is -60.
    EXPECT_NEAR(n.NoiseAt(100), -60, 1e-9);
    // Beyond the table: m = fl^2 (Pl / Pfloor - 1) = 1e10 (1e4 - 1); at 1 MHz
    // L = -160 + 10 log10(m / 1e12 + 1) = -160 + 10 log10(100.99).
    EXPECT_NEAR(n.NoiseAt(1e6), -160 + Db(100.99), 1e-9);

    // A table ending below the floor: flat at the floor beyond it.
    m.PNTable = Vec({1e3, -100, 1e4, -170});
    f.noise.LoadFromRecord(m);
    EXPECT_EQ(n.NoiseAt(1e5), -160);
    EXPECT_EQ(n.NoiseAt(1e7), -160);

    // Two rows at one offset are a step, not a division by zero.
    m.PNTable = Vec({1e3, -90, 1e3, -100, 1e4, -120});
    f.noise.LoadFromRecord(m);
    for (double x : {100.0, 1e3, 5e3, 1e6}) EXPECT_TRUE(std::isfinite(n.NoiseAt(x))) << x;
    EXPECT_NEAR(n.NoiseAt(1e4), -120, 1e-9);
}

TEST(OscillatorNoise, MultiCarrierTablesFollowTheCarrier) {
    Fixture f;
    VCONoiseModel m;
    m.userEditable = 0;
    m.PNFloor.SetValue(-170);
    m.PNMeasFreq = Vec({400e6, 800e6, 1200e6});
    m.PNTable = Vec({1e3, -80, -90, -100, 1e5, -120, -130, -140});
    f.noise.LoadFromRecord(m);
    ELO_OscPhaseNoise& n = f.noise;
    struct Case {
        double carrier;
        double at1k; // (1 - c) L_k + c L_k+1 of the first row
    };
    // Before any carrier: the first column.
    EXPECT_NEAR(n.NoiseAt(1e3), -80, 1e-9);
    for (const Case& c : {Case{0.0, -80}, Case{300e6, -80}, Case{400e6, -80}, Case{600e6, -85},
                          Case{800e6, -90}, Case{1000e6, -95}, Case{1200e6, -100}, Case{2e9, -100}}) {
        n.SetCarrierFrequency(c.carrier);
        EXPECT_NEAR(n.NoiseAt(1e3), c.at1k, 1e-9) << c.carrier;
        // The second row follows the same weights, 40 dB lower.
        EXPECT_NEAR(n.NoiseAt(1e5), c.at1k - 40, 1e-9) << c.carrier;
    }
}

TEST(OscillatorNoise, DividerLowersTheVcoResultOnly) {
    Fixture f;
    f.Law(1);
    f.noise.floor.SetValue(-150, 0);
    f.noise.corner.SetValue(50e3, 0);
    YALogarithmicRange offsets(100, 1e7, 10);
    Vector<double> bare, divided;
    for (int N : {0, 1}) {
        f.noise.SetOutputDivider(N);
        f.noise.FillCurve(bare, offsets, false);
        f.noise.FillCurve(divided, offsets, true);
        for (int i = 0; i < bare.Size(); ++i) EXPECT_EQ(bare[i], divided[i]);
    }
    // Divide by 4: 20 log10 4 = 12.0412 dB lower.
    f.noise.SetOutputDivider(4);
    EXPECT_NEAR(f.noise.DividerReduction(), 12.0412, 1e-4);
    f.noise.FillCurve(divided, offsets, true);
    ASSERT_EQ(divided.Size(), offsets.GetCount());
    for (int i = 0; i < bare.Size(); ++i) EXPECT_NEAR(bare[i] - divided[i], 20 * std::log10(4.0), 1e-12);

    // The result: its own default sweep, the divided curve and its titles;
    // noise off gives the sentinel everywhere.
    YARealResult result(&f.noise, "PhaseNoise", 2, 5);
    f.noise.FillVCOResult(result, false, nullptr);
    ASSERT_NE(result.range, nullptr);
    EXPECT_EQ(result.range->GetStart(), 100);
    EXPECT_EQ(result.range->GetStop(), 1e7);
    EXPECT_NEAR(result.samples[0], f.noise.NoiseAt(100) - 12.0412, 1e-4);
    EXPECT_EQ(result.xTitle, "Offset Frequency");
    EXPECT_EQ(result.yTitle, "SSB Phase Noise (dBc/Hz)");
    EXPECT_TRUE(result.plotFlags & 0x200000);
    YALogarithmicRange sweep(10, 1e6, 5);
    f.noise.FillVCOResult(result, true, &sweep);
    EXPECT_EQ(result.samples.Size(), sweep.GetCount());
    for (double s : result.samples) EXPECT_EQ(s, -300.0);
}

TEST(OscillatorNoise, RecordLawsAndLocking) {
    Fixture f;
    VCONoiseModel m;
    m.law = 2;
    m.PNFloor.SetValue(-148);
    m.PNLevel.SetValue(-85);
    m.PNOffsetFreq.SetValue(10e3);
    m.PNFlickerCorner.SetValue(3000);
    m.userEditable = 1;
    f.noise.LoadFromRecord(m);
    EXPECT_EQ(f.noise.SelectedLaw(), 2);
    EXPECT_FALSE(f.noise.IsLocked());
    EXPECT_EQ(f.noise.level.value, -85);
    // Editable: the table law is not offered, the choice is editable.
    EXPECT_EQ(f.noise.law.FindText("Measured Table"), -1);
    EXPECT_NE(f.noise.law.flags & ELModel::Editable, 0u);
    // A law the program does not know is refused, never read as 0 dBc/Hz.
    m.law = 7;
    EXPECT_THROW(f.noise.LoadFromRecord(m), XRecalc);
}

TEST(OscillatorNoise, DesignFileRecordRoundTripAndOlderVersions) {
    Fixture f;
    VCONoiseModel m;
    m.userEditable = 0;
    m.PNFloor.SetValue(-165);
    m.PNMeasFreq = Vec({400e6, 900e6});
    m.PNTable = Vec({1e3, -85, -80, 1e5, -125, -120});
    f.noise.LoadFromRecord(m);
    f.noise.SetOutputDivider(2);
    qw::Archive out;
    f.noise.Serialize(out);
    const auto bytes = out.Bytes();
    // Fixed head: version 4, flags 1 (locked), then 20 log10 2 as a double.
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 1);
    double reduction = 0;
    std::memcpy(&reduction, &bytes[6], 8);
    EXPECT_EQ(reduction, 20 * std::log10(2.0));

    Fixture g;
    qw::Archive in(bytes);
    g.noise.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(g.noise.IsLocked());
    EXPECT_EQ(g.noise.SelectedLaw(), 4);
    EXPECT_EQ(g.noise.dividerRatio, 2.0);
    EXPECT_EQ(g.noise.floor.value, -165);
    EXPECT_EQ(g.noise.carriers.Size(), 2);
    EXPECT_EQ(g.noise.SegmentCount(), 1);
    EXPECT_NEAR(g.noise.NoiseAt(1e3), -85, 1e-9);
    g.noise.SetCarrierFrequency(900e6);
    EXPECT_NEAR(g.noise.NoiseAt(1e3), -80, 1e-9);

    // Version 1: no divider, flags or carriers; version 2: the reduction only.
    for (int version : {1, 2}) {
        qw::Archive old;
        old.WriteUInt16(static_cast<std::uint16_t>(version));
        if (version >= 2) old.WriteDouble(version == 2 ? 20 * std::log10(4.0) : 0.0);
        f.noise.law.Serialize(old);
        for (ELDouble* p :
             {&f.noise.testFreq, &f.noise.noiseFigure, &f.noise.corner, &f.noise.flicker, &f.noise.floor,
              &f.noise.level, &f.noise.offset, &f.noise.resonatorPower, &f.noise.loadedQ})
            p->Serialize(old);
        Vector<double> single = Vec({1e3, -90, 1e4, -110});
        single.Serialize(old);
        Fixture h;
        h.noise.flags = 1;
        qw::Archive back(old.Bytes());
        h.noise.Serialize(back);
        EXPECT_TRUE(back.AtEnd()) << version;
        EXPECT_EQ(h.noise.flags, 0) << version;
        EXPECT_EQ(h.noise.carriers.Size(), 0) << version;
        if (version == 1) {
            EXPECT_EQ(h.noise.dividerReduction, 0.0);
            EXPECT_EQ(h.noise.dividerRatio, 1.0);
        } else {
            // The ratio comes back from the reduction: 10^(12.04/20) = 4.
            EXPECT_NEAR(h.noise.dividerRatio, 4.0, 1e-12);
            EXPECT_NEAR(h.noise.dividerPower, 20 * std::log10(4.0) / 2, 1e-12);
        }
        EXPECT_NEAR(h.noise.NoiseAt(3e3), -90 - 20 * std::log10(3.0), 1e-9) << version;
    }

    // A truncated record throws and leaves the table alone.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 5);
    qw::Archive shortIn(cut);
    Fixture k;
    EXPECT_THROW(k.noise.Serialize(shortIn), qw::ArchiveError);
    EXPECT_EQ(k.noise.table.Size(), 0);
}

} // namespace
