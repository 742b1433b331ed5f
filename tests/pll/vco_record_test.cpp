#include "pll/vco_record.h"

#include "byte_builder.h"
#include "platform/archive.h"
#include "pll/vco_shortform.h"
#include "support/stored_bytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr std::uint32_t D = ParamValue::kDefault;
constexpr std::uint32_t NU = ParamValue::kNotUsed | ParamValue::kDefault;
constexpr std::uint32_t DEF = ParamValue::kDefined;

Vector<double> Vec(std::initializer_list<double> values) {
    Vector<double> v(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values) v[i++] = x;
    return v;
}

VCOTuningBand Band(const std::string& name, std::initializer_list<double> table, double fmin = 0,
                   double fmax = 0) {
    VCOTuningBand b;
    b.name = name;
    b.table = Vec(table);
    b.fmin = fmin;
    b.fmax = fmax;
    return b;
}

void SetBands(VCOContext& vco, std::initializer_list<VCOTuningBand> bands) {
    vco.bands.dimension(static_cast<int>(bands.size()));
    int i = 0;
    for (const VCOTuningBand& b : bands) vco.bands[i++] = b;
}

} // namespace

TEST(VCOContext, TuningVoltageByLaw) {
    struct Case {
        int law;
        double f;
        bool ok;
        double volts;
    };
    VCOContext vco;
    vco.F1.value = 400e6;
    vco.F2.value = 500e6;
    vco.V1.value = 0.0;
    vco.V2.value = 5.0;
    vco.Kv.value = 20e6;
    vco.F0.value = 100e6;
    vco.V0.value = 1.0;
    vco.TuningTable = Vec({0.0, 400e6, 5.0, 500e6});
    const Case cases[] = {
        {VCOContext::TwoPoint, 450e6, true, 2.5},  // halfway between F1 and F2
        {VCOContext::TwoPoint, 510e6, false, 0},   // above F2
        {VCOContext::KvLaw, 140e6, true, 3.0},     // (140 - 100) / 20 + 1
        {VCOContext::CentreLaw, 450e6, true, 2.5}, // centre (450 MHz, 2.5 V), slope 20 MHz/V
        {VCOContext::CentreLaw, 390e6, false, 0},  {VCOContext::TableLaw, 450e6, true, 2.5},
        {VCOContext::TableLaw, 500e6, false, 0}, // the upper end of a pair is exclusive
    };
    for (const Case& c : cases) {
        vco.tuningLaw = c.law;
        double v = -1.0;
        ASSERT_EQ(vco.TuningVoltageAt(c.f, v), c.ok) << c.law << " " << c.f;
        if (c.ok) {
            EXPECT_NEAR(v, c.volts, 1e-9) << c.law;
        }
    }
    double v;
    vco.Kv.value = 0.0;
    vco.tuningLaw = VCOContext::KvLaw;
    EXPECT_FALSE(vco.TuningVoltageAt(140e6, v));
    vco.tuningLaw = VCOContext::CentreLaw;
    EXPECT_FALSE(vco.TuningVoltageAt(450e6, v));
    vco.tuningLaw = VCOContext::TableLaw;
    vco.TuningTable = Vec({0.0, 400e6, 5.0}); // odd count
    EXPECT_FALSE(vco.TuningVoltageAt(450e6, v));
}

TEST(VCOContext, MultibandLaw) {
    VCOContext vco;
    vco.tuningLaw = VCOContext::MultibandLaw;
    vco.Fmin = ParamValue(400e6, DEF);
    vco.Fmax = ParamValue(600e6, DEF);
    vco.Multiband = Vec({0, 0, 0, 1e7, 500e6, 2.5, 0, 0, 0, 1e7, 600e6, 2.5});
    double v = -1;
    ASSERT_TRUE(vco.TuningVoltageAt(480e6, v)); // (480 - 500) / 10 + 2.5
    EXPECT_NEAR(v, 0.5, 1e-12);
    EXPECT_FALSE(vco.TuningVoltageAt(450e6, v)); // negative: the out value is 0
    EXPECT_EQ(v, 0.0);
    EXPECT_FALSE(vco.TuningVoltageAt(650e6, v)); // above Fmax
    vco.Multiband[0] = 1.0;
    EXPECT_FALSE(vco.TuningVoltageAt(480e6, v));
    EXPECT_EQ(vco.GetMaxVoltage(), 2.5);
}

TEST(VCOContext, FrequencyLimits) {
    VCOContext vco;
    vco.Fmax.flags = NU;
    EXPECT_EQ(vco.GetMaxFrequency(), 1e12); // law 0 without a limit

    vco.tuningLaw = VCOContext::TableLaw;
    vco.Fmin.flags = NU;
    SetBands(vco, {Band("a", {0.5, 800e6, 2.5, 880e6}), Band("b", {0.5, 870e6, 2.5, 960e6})});
    EXPECT_EQ(vco.GetMaxFrequency(), 960e6);
    EXPECT_EQ(vco.GetMinFrequency(), 800e6);
    EXPECT_EQ(vco.GetMinVoltage(), 0.5);
    EXPECT_EQ(vco.GetMaxVoltage(), 2.5);
    vco.Fmax = ParamValue(900e6, DEF); // a given limit wins with bands
    EXPECT_EQ(vco.GetMaxFrequency(), 900e6);

    vco.tuningLaw = VCOContext::TwoPoint;
    vco.F1.value = 400e6;
    vco.F2.value = 500e6;
    vco.Fmin = ParamValue(420e6, DEF);
    EXPECT_EQ(vco.GetMinFrequency(), 420e6); // Fmin above F1
    EXPECT_EQ(vco.GetMaxFrequency(), 500e6); // Fmax above F2 does not widen
}

TEST(VCOContext, BandsAndVariants) {
    VCOContext vco;
    vco.tuningLaw = VCOContext::TableLaw;
    // Equal margins of 20 MHz: the first band wins.
    SetBands(vco, {Band("lo", {}, 400e6, 460e6), Band("hi", {}, 420e6, 480e6)});
    EXPECT_EQ(vco.SelectBestBand(440e6, 440e6), 0);
    EXPECT_EQ(vco.SelectBestBand(300e6, 310e6), -1);
    EXPECT_EQ(vco.FindBand("hi"), 1);
    EXPECT_EQ(vco.FindBand("HI"), -1);

    vco.DividerN = ParamValue(0, DEF | ParamValue::kTable);
    vco.DividerN.table = Vec({1, 2});
    EXPECT_TRUE(vco.BandCoversRange(0, 215e6, 220e6)); // 430..440 MHz after the divider 2
    EXPECT_EQ(vco.matchedDivider, 2.0);

    auto names = [&vco] {
        std::string s;
        for (const VCOTuningBand& b : vco.bands) s += b.name;
        return s;
    };
    SetBands(vco, {Band("0", {}), Band("1", {}), Band("2", {}), Band("3", {}), Band("4", {}), Band("5", {}),
                   Band("6", {}), Band("7", {})});
    vco.F1.value = 860e6;
    vco.F2.value = 960e6;
    vco.LextType = 0x101;
    VCOContext without = vco;
    without.ApplyChipVariant(true);
    EXPECT_EQ(names(), "01234567");
    std::string kept;
    for (const VCOTuningBand& b : without.bands) kept += b.name;
    EXPECT_EQ(kept, "4567");
    EXPECT_EQ(without.LextType, 0);
    EXPECT_EQ(without.Fmin.value, 860e6);
    EXPECT_EQ(without.Fmax.value, 960e6);

    VCOContext with = vco;
    with.ApplyChipVariant(false);
    kept.clear();
    for (const VCOTuningBand& b : with.bands) kept += b.name;
    EXPECT_EQ(kept, "0123");
    EXPECT_EQ(with.LextType, 1);

    SetBands(vco, {Band("0", {}), Band("1", {}), Band("2", {}), Band("3", {}), Band("4", {}), Band("5", {}),
                   Band("6", {})});
    vco.ApplyChipVariant(true);
    EXPECT_EQ(names(), "345"); // three bands from index 3
}

TEST(VCONoiseModel, LevelByLaw) {
    VCONoiseModel n;
    n.law = VCONoiseModel::LevelAtOffset;
    n.PNFloor.value = -160;
    n.PNLevel.value = -90;
    n.PNOffsetFreq.value = 1e4;
    n.PNFlickerCorner.value = 0;
    EXPECT_NEAR(n.LevelAt(1e4), -90.0, 1e-9);
    // fc = 1e4 sqrt(10^7 - 1) = 3.1623e7 Hz; at 1 GHz 10 log10(1 + 0.001) = 0.0043 dB above the floor.
    EXPECT_NEAR(n.LevelAt(1e9), -159.99566, 1e-4);
    // A level at the floor leaves no 1/f^2 part: the floor, not NaN.
    n.PNLevel.value = -160;
    EXPECT_EQ(n.LevelAt(1e4), -160.0);

    n.law = VCONoiseModel::Corner;
    n.PNFloor.value = -150;
    n.PNCorner.value = 1e5;
    EXPECT_NEAR(n.LevelAt(1e5), -150 + 10 * std::log10(2.0), 1e-9);

    // Leeson: L0 = NF - 177 - Pout = -171; fc = 100 MHz / (2 * 30).
    n.law = VCONoiseModel::Leeson;
    n.NF.value = 6;
    n.Pout.value = 0;
    n.QLoaded.value = 30;
    n.LeesonFreq.value = 1e8;
    double fc = 1e8 / 60.0;
    EXPECT_NEAR(n.LevelAt(1e4), -171 + 10 * std::log10(1 + (fc / 1e4) * (fc / 1e4)), 1e-9);
    n.levelOffset = 3;
    EXPECT_NEAR(n.LevelAt(1e4), -174 + 10 * std::log10(1 + (fc / 1e4) * (fc / 1e4)), 1e-9);

    // Table with three carriers: the middle level column (index (3 - 1) / 2).
    n.law = VCONoiseModel::Tabled;
    n.PNMeasFreq = Vec({433e6, 868e6, 915e6});
    n.PNTable = Vec({1e3, -80, -75, -70, 1e4, -100, -95, -90, 1e5, -120, -115, -110});
    EXPECT_EQ(n.LevelAt(1e4), -95.0);
    EXPECT_NEAR(n.LevelAt(5.5e4), -105.0, 1e-9); // halfway between -95 and -115
    EXPECT_EQ(n.LevelAt(1e6), -300.0);
    n.law = VCONoiseModel::None;
    EXPECT_EQ(n.LevelAt(1e4), -300.0);
}

TEST(VCOContext, ShortformOfABandedVCO) {
    VCOContext vco;
    vco.name = "V1";
    vco.Manuf = "Maker";
    vco.tuningLaw = VCOContext::TableLaw;
    vco.Fmin.flags = NU;
    vco.Fmax.flags = NU;
    SetBands(vco, {Band("a", {0.0, 800e6, 2.0, 880e6}), Band("b", {}, 870e6, 960e6), Band("c", {1.0})});
    vco.DividerN = ParamValue(0, DEF | ParamValue::kTable);
    vco.DividerN.table = Vec({1, 2.9});
    vco.noiseModel.law = VCONoiseModel::Corner;
    vco.infoFlags = 0x10 | 0x10000; // bits above 12 are not carried
    VCOShortform s;
    vco.MakeShortform(s);
    EXPECT_EQ(s.vcoName, "V1");
    EXPECT_EQ(s.Kv, 40e6); // (880 - 800) MHz / 2 V from the first band
    ASSERT_EQ(s.tuningRanges.Size(), 2);
    EXPECT_EQ(s.tuningRanges[0].fmin, 800e6);
    EXPECT_EQ(s.tuningRanges[1].fmax, 960e6);
    ASSERT_EQ(s.dividers.Size(), 2);
    EXPECT_EQ(s.dividers[1], 2);
    EXPECT_EQ(s.infoFlags, VCOShortform::HasPhaseNoise | 0x10);
    EXPECT_EQ(s.noiseAt10k, vco.noiseModel.LevelAt(1e4));
    EXPECT_EQ(s.lextInductance.Size(), 0);
}

// The schema-7 record, item by item as the format lists it, for a record with
// one band and a table in its divider.
TEST(VCOContext, ArchiveBytes) {
    VCOContext vco;
    vco.name = "VX";
    vco.Notes = "n";
    vco.tuningLaw = VCOContext::TableLaw;
    vco.infoFlags = 3;
    vco.Manuf = "M";
    vco.Power = -3.0;
    vco.LextType = 0x101;
    vco.options = 1;
    vco.modelChecksum = 77;
    vco.Kv = ParamValue(2e7, DEF);
    SetBands(vco, {Band("b0", {0.5, 430e6, 2.5, 470e6})});
    vco.DividerN = ParamValue(0, DEF | ParamValue::kTable);
    vco.DividerN.table = Vec({1, 2});
    vco.noiseModel.law = 2;

    ByteBuilder b;
    b.u16(7).str("VX").str("").i32(1).i32(2).str("n").i32(3).str("M").str("").str("");
    b.f64(0).f64(0).f64(0).f64(-3.0).f64(0).f64(0); // FPull, FPush, Pwr2nd, Power, Vcc, Icc
    b.str("").i32(0).f64(0);                        // package code, aux int, Kv tolerance
    b.i32(0x101).f64(1e-9).f64(0).f64(1e-6);        // Lext type, L0, Lmin, Lmax
    b.i32(1).i32(1).f64(0).f64(0).f64(0).i32(77);   // bands, options, stability, Tmin, Tmax, checksum
    b.pv(2e7, DEF).pv(1e8, D).pv(0, D).pv(5.0, D).pv(1e8, D).pv(1.5e8, D); // Kv, F0, V1, V2, F1, F2
    b.pv(0, D);                                                            // Ct
    b.vec({});                                                             // tuning table
    b.u16(3).i32(2).f64(0);                                                // noise model
    b.pv(-160, D).pv(1e8, D).pv(1000, D).pv(-100, D).pv(1e4, D).pv(0, D).pv(20, D).pv(3, D).pv(1e8, D);
    b.vec({}).vec({});
    b.vec({});                                                               // multiband
    b.pv(0, D).pv(0, D).pv(0, DEF | ParamValue::kTable, {1, 2}).pv(1e-9, D); // Fmin, Fmax, DividerN, LextNom
    b.str("b0").f64(0).f64(0).vec({0.5, 430e6, 2.5, 470e6});
    b.pv(0, D).pv(0, NU).pv(0, D).pv(0, D).pv(0, D); // V0, DriverCurrent, VCXO_Fpull, slewRate, OutputVpp

    EXPECT_EQ(qwtest::StoredBytes(vco), b.bytes);

    VCOContext back;
    qw::Archive in(b.bytes);
    back.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(back == vco);
}

TEST(VCOContext, OlderSchemas) {
    // Schema 6: no item 25-29 and 45-49; multiband rows of three numbers.
    ByteBuilder b;
    b.u16(6).str("old").str("").i32(0).i32(4).str("");
    b.i32(0).str("").str("").str("").f64(0).f64(0).f64(0).f64(0).f64(0).f64(0).str("").i32(0).f64(0);
    b.i32(1).f64(1e-9).f64(0).f64(1e-6);
    b.i32(0); // no bands
    b.pv(0, D).pv(0, D).pv(0, D).pv(0, D).pv(0, D).pv(0, D).pv(0, D);
    b.vec({});
    b.u16(3).i32(0).f64(0);
    for (int i = 0; i < 9; ++i) b.pv(0, D);
    b.vec({}).vec({});
    b.vec({1e7, 500e6, 2.5, 1e7, 600e6, 2.5});
    b.pv(1, DEF).pv(2, DEF).pv(0, NU).pv(1e-9, D);

    VCOContext vco;
    vco.options = 5;
    vco.V0 = ParamValue(9, DEF); // a later item keeps its value
    qw::Archive in(b.bytes);
    vco.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(vco.name, "old");
    EXPECT_EQ(vco.options, 0);
    EXPECT_EQ(vco.V0.value, 9);
    ASSERT_EQ(vco.Multiband.Size(), 12);
    const double wide[] = {0, 0, 0, 1e7, 500e6, 2.5, 0, 0, 0, 1e7, 600e6, 2.5};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(vco.Multiband[i], wide[i]) << i;

    // A newer schema is refused rather than read with the wrong layout.
    std::vector<std::uint8_t> newer = qwtest::StoredBytes(vco);
    newer[0] = 8;
    qw::Archive later(newer);
    VCOContext other;
    EXPECT_THROW(other.Serialize(later), qw::ArchiveError);
}

TEST(VCOContext, ADamagedRecordLeavesTheVCOAsItWas) {
    VCOContext stored;
    stored.name = "Stored";
    stored.tuningLaw = VCOContext::MultibandLaw;
    SetBands(stored, {Band("Low", {0.5, 1.0e9, 2.5, 1.2e9}), Band("High", {0.5, 1.3e9, 2.5, 1.6e9})});
    stored.Multiband = Vec({1, 2, 3, 4, 5, 6});
    const std::vector<std::uint8_t> bytes = qwtest::StoredBytes(stored);

    VCOContext target;
    target.name = "Mine";
    target.Kv = ParamValue(25e6, DEF);
    SetBands(target, {Band("Only", {0.5, 2.0e9, 2.5, 2.2e9})});
    const VCOContext before = target;
    // Every cut of the record, from nothing to one byte short: the cuts fall
    // in the header, the values, the tables and the bands alike.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        qw::Archive in(part);
        EXPECT_THROW(target.Serialize(in), qw::ArchiveError) << cut;
        ASSERT_TRUE(target == before) << cut;
    }
    qw::Archive whole(bytes);
    target.Serialize(whole);
    EXPECT_TRUE(target == stored);
}
