#include "pll/vco_object.h"

#include "framework/ini_text.h"
#include "framework/interp_table.h"
#include "framework/ranges.h"
#include "framework/recalc_manager.h"
#include "framework/results.h"
#include "platform/archive.h"
#include "pll/chip_source.h"
#include "pll_design_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using plltest::Design;
using plltest::Vec;

// An on-chip VCO of the chip record.
VCOContext& OnChip(Design& d) {
    d.context.spec.chipRecord->integratedVCO = std::make_unique<VCOContext>();
    return *d.context.spec.chipRecord->integratedVCO;
}

// An on-chip VCO on the two-point law through 0.5 V at 800 MHz and 4.5 V at
// 900 MHz (25 MHz/V), with Kv 20 MHz/V for the laws that take Kv.
VCOContext& OnChipTwoPoint(Design& d) {
    VCOContext& r = OnChip(d);
    r.tuningLaw = VCOContext::TwoPoint;
    r.V1.SetValue(0.5);
    r.V2.SetValue(4.5);
    r.F1.SetValue(800e6);
    r.F2.SetValue(900e6);
    r.Kv.SetValue(20e6);
    return r;
}

// The detail text of the XRecalc a call throws, or "" when it throws none.
template <class F>
std::string LawErrorOf(F&& call) {
    try {
        call();
    } catch (const XRecalc& e) {
        EXPECT_EQ(e.messageId, 225);
        return e.message;
    }
    return {};
}

struct Vco : Design {
    Vco() { doc.manager.autoRecalc = 0; }
    void Start() {
        Show(vco, "VCO");
        vco.Recompute(nullptr, 1);
    }
    ELO_VCO vco{&doc.owner, context};
};

// An on-chip VCO with the Kv law and Kv 0, started on the chip's Kv table:
// 110 MHz/V up to 860 MHz, 90 MHz/V at 900 MHz, 60 MHz/V from 960 MHz.
void StartOnKvTable(Vco& v) {
    VCOContext& r = OnChip(v);
    r.tuningLaw = VCOContext::KvLaw;
    r.Kv.SetValue(0);
    r.F0.SetValue(915e6);
    r.V0.SetValue(0.8);
    v.context.auxData = plltest::ParseChipData(
        ".model \"X\"\nKvTable = {860e6, 110e6, 900e6, 90e6, 960e6, 60e6}\n.endmodel\n", v.templates);
    ASSERT_NE(v.context.auxData, nullptr);
    v.Start();
}

TEST(VCOObject, KvLawDerivation) {
    Vco v;
    VCOContext& r = OnChip(v);
    r.tuningLaw = VCOContext::KvLaw;
    r.F0.SetValue(400e6);
    r.V0.SetValue(0);
    r.Kv.SetValue(30e6);
    v.Start();
    // f(0) = 400 MHz; V2 = 5 V gives 400 + 5 x 30 = 550 MHz.
    EXPECT_EQ(v.vco.v1.value, 0);
    EXPECT_EQ(v.vco.f1.value, 400e6);
    EXPECT_EQ(v.vco.v2.value, 5.0);
    EXPECT_EQ(v.vco.f2.value, 550e6);
    EXPECT_EQ(v.vco.GetKv(450e6), 30e6);
    double V = 0;
    ASSERT_TRUE(v.vco.VoltageAtFrequency(460e6, V));
    EXPECT_NEAR(V, 2.0, 1e-12);
    // With V0 = 15 V the law reaches 0 Hz above 0 V: -50 MHz at 0 V.
    v.vco.v0.SetValue(15, 0);
    EXPECT_EQ(LawErrorOf([&] { v.vco.ApplyTuningLaw(); }),
              "Kv is too high, causing VCO frequency to be negative at 0V. Reduce Kv or alter f(V0) or V0");
    // Below the voltage where the straight law crosses 0 Hz the frequency is
    // 0, while the tuning-law result shows the straight line.
    EXPECT_EQ(v.vco.FrequencyAtVoltage(1.0), 0.0);
    EXPECT_EQ(v.vco.FrequencyAtVoltage(15.0), 400e6);
    YALinearRange volts(0, 30, 61);
    auto* law = dynamic_cast<YARealResult*>(v.vco.CreateResult(ELO_VCO::kTuningLawResult, &volts));
    ASSERT_NE(law, nullptr);
    ASSERT_EQ(v.vco.FillResult(law, 1), 1);
    EXPECT_EQ(law->samples[0], -50e6);
    EXPECT_EQ(law->samples[30], 400e6);
    EXPECT_EQ(law->xTitle, "Voltage");
    EXPECT_EQ(law->yUnits, "Hz");
}

TEST(VCOObject, TwoPointAndCentreLaws) {
    struct Case {
        int law;
        double V1, F1, V2, F2;
        const char* error;
    };
    const Case cases[] = {
        {VCOContext::TwoPoint, 0.5, 800e6, 4.5, 800e6, "F2 cannot equal F1"},
        {VCOContext::TwoPoint, 2.0, 800e6, 2.0, 900e6, "V1 must be less than V2"},
        {VCOContext::TwoPoint, 3.0, 800e6, 1.0, 900e6, "V1 must be less than V2"},
        {VCOContext::CentreLaw, 2.0, 800e6, 2.0, 900e6, "V1 must be less than V2"},
        {VCOContext::TwoPoint, 0.5, 800e6, 4.5, 900e6, ""},
        {VCOContext::CentreLaw, 0.5, 800e6, 4.5, 900e6, ""},
    };
    for (const Case& c : cases) {
        Vco v;
        OnChipTwoPoint(v);
        v.Start();
        v.vco.tuningLaw.SelectId(c.law);
        v.vco.kv.SetValue(20e6, 0);
        v.vco.v1.SetValue(c.V1, 0);
        v.vco.f1.SetValue(c.F1, 0);
        v.vco.v2.SetValue(c.V2, 0);
        v.vco.f2.SetValue(c.F2, 0);
        EXPECT_EQ(LawErrorOf([&] { v.vco.ApplyTuningLaw(); }), c.error) << c.law << " " << c.V1;
        if (*c.error) continue;
        // The centre point (850 MHz at 2.5 V) for both; the two-point law
        // also derives Kv = 100 MHz / 4 V, the centre law keeps its own.
        EXPECT_EQ(v.vco.fV0.value, 850e6);
        EXPECT_EQ(v.vco.v0.value, 2.5);
        EXPECT_EQ(v.vco.kv.value, c.law == VCOContext::TwoPoint ? 25e6 : 20e6);
        EXPECT_EQ(v.vco.GetKv(850e6), c.law == VCOContext::TwoPoint ? 25e6 : 20e6);
    }
    // The two-point Kv never divides by V2 - V1 = 0.
    Vco v;
    VCOContext& r = OnChip(v);
    r.tuningLaw = VCOContext::TwoPoint;
    r.V1.SetValue(1);
    r.V2.SetValue(1);
    r.F1.SetValue(800e6);
    r.F2.SetValue(900e6);
    v.Show(v.vco, "VCO");
    EXPECT_THROW(v.vco.Recompute(nullptr, 1), XRecalc);
    EXPECT_EQ(v.vco.GetKv(850e6), 0.0);
}

TEST(VCOObject, KvOfZeroFollowsTheChipsKvTable) {
    Vco v;
    StartOnKvTable(v);
    ASSERT_TRUE(v.vco.flags & ELO_VCO::kKvTableInUse);
    // Kv follows the table, held at its end values outside it.
    EXPECT_EQ(v.vco.GetKv(880e6), 100e6);
    EXPECT_EQ(v.vco.GetKv(800e6), 110e6);
    EXPECT_EQ(v.vco.GetKv(1000e6), 60e6);
    EXPECT_EQ(v.context.VcoHooks().kv(930e6), 75e6);
    // Frequency and voltage integrate it: f(V0) is 915 MHz, and the two are
    // inverse; never the division by Kv 0.
    EXPECT_NEAR(v.vco.FrequencyAtVoltage(0.8), 915e6, 1e-3);
    for (double f : {870e6, 915e6, 950e6}) {
        double V = 0;
        ASSERT_TRUE(v.vco.VoltageAtFrequency(f, V)) << f;
        EXPECT_TRUE(std::isfinite(V));
        EXPECT_NEAR(v.vco.FrequencyAtVoltage(V), f, 1e-3) << f;
    }
    // From 900 to 915 MHz Kv falls from 90 to 82.5 MHz/V (b = -0.5 /V): the
    // step takes ln(82.5/90) / -0.5 = 0.17402 V.
    double V900 = 0;
    ASSERT_TRUE(v.vco.VoltageAtFrequency(900e6, V900));
    EXPECT_NEAR(0.8 - V900, std::log(82.5 / 90.0) / -0.5, 1e-9);
    // The law's derived points come from the table too.
    EXPECT_EQ(v.vco.v1.value, 0);
    EXPECT_NEAR(v.vco.f1.value, v.vco.FrequencyAtVoltage(0), 1e-3);
    double Vstart = 0;
    EXPECT_NEAR(v.vco.InitTransient(nullptr, 900e6), V900, 1e-12);
    (void)Vstart;

    // Without a usable table: an error with its reason, no division by 0.
    for (const char* aux : {"", ".model \"X\"\nKvTable = {860e6, 110e6, 900e6}\n.endmodel\n"}) {
        Vco w;
        VCOContext& q = OnChip(w);
        q.tuningLaw = VCOContext::KvLaw;
        q.Kv.SetValue(0);
        q.F0.SetValue(915e6);
        q.V0.SetValue(0.8);
        if (*aux) w.context.auxData = plltest::ParseChipData(aux, w.templates);
        w.Show(w.vco, "VCO");
        const std::string error = LawErrorOf([&] { w.vco.Recompute(nullptr, 1); });
        EXPECT_EQ(error, *aux
                             ? "Kv is 0 and KvTable needs an even count of at least 4 numbers to take it from"
                             : "Kv is 0 and the chip data has no KvTable to take it from");
        EXPECT_FALSE(w.vco.flags & ELO_VCO::kKvTableInUse);
        EXPECT_EQ(w.vco.GetKv(900e6), 0.0);
        double V = 0;
        EXPECT_FALSE(w.vco.VoltageAtFrequency(900e6, V));
        EXPECT_THROW(w.vco.InitTransient(nullptr, 900e6), XRecalc);
    }
}

// A banded on-chip VCO: four bands of 20 MHz across 560-640 MHz.
void FourBands(VCOContext& r) {
    r.tuningLaw = VCOContext::TableLaw;
    r.V1.SetValue(0.3);
    r.V2.SetValue(2.7);
    r.bands.dimension(4);
    const double starts[] = {560e6, 578e6, 597e6, 617e6};
    for (int i = 0; i < 4; ++i) {
        r.bands[i].name = "Band " + std::to_string(i + 1);
        r.bands[i].table = Vec({0.3, starts[i], 1.5, starts[i] + 12e6, 2.7, starts[i] + 23e6});
    }
}

TEST(VCOObject, TuningBandsListTheCoveringOnesAndAnEditReloadsTheTable) {
    Vco v;
    FourBands(OnChip(v));
    v.context.spec.SetChipName("ZR412");
    v.context.spec.firstChannel = 599e6;
    v.context.spec.lastChannel = 600e6;
    v.Start();
    ASSERT_TRUE(v.vco.BandRowShown());
    // Bands 2 (578-601) and 3 (597-620) cover 599-600 MHz; 3 has the larger
    // voltage margin (0.2 V below 599 MHz against 0.11 V above 600 MHz in band 2).
    ASSERT_EQ(v.vco.tuningBand.options, (std::vector<std::string>{"Band 2", "Band 3"}));
    EXPECT_EQ(v.vco.tuningBand.GetText(), "Band 3");
    ASSERT_NE(v.vco.TuningTable(), nullptr);
    EXPECT_EQ(v.vco.FrequencyAtVoltage(0.3), 597e6);
    // The user picks the first listed band: its table becomes the law, and the
    // hand-off names its number in the VCO record (1), not its place in the list (0).
    v.context.spec.changeFlags = 0; // the design's change is over
    ASSERT_EQ(v.vco.tuningBand.SetTextValue("Band 2", 1), 1);
    v.vco.Recompute(nullptr, 0);
    EXPECT_EQ(v.vco.tuningBand.GetText(), "Band 2");
    EXPECT_EQ(v.vco.FrequencyAtVoltage(0.3), 578e6);
    EXPECT_EQ(v.vco.GetKv(584e6), 10e6); // 12 MHz over 1.2 V
    SimpleIniFile ini;
    v.vco.WriteProgrammingIni(ini);
    std::string text;
    ini.Render(text);
    EXPECT_EQ(text, "\n[VCO]\nVCOBand=1\nLext=0\n");

    // No band covers 700 MHz: an empty list and nothing chosen.
    Vco w;
    FourBands(OnChip(w));
    w.context.spec.firstChannel = 700e6;
    w.context.spec.lastChannel = 710e6;
    w.Start();
    EXPECT_TRUE(w.vco.tuningBand.options.empty());
    EXPECT_EQ(w.vco.tuningBand.GetText(), "");
    EXPECT_EQ(w.vco.ChosenBand(), -1);
    SimpleIniFile none;
    w.vco.WriteProgrammingIni(none);
    text.clear();
    none.Render(text);
    EXPECT_EQ(text, "\n[VCO]\n");
}

TEST(VCOObject, TablesNeedAnEvenCountOfAtLeastFourNumbers) {
    for (const Vector<double>& table :
         {Vec({0.5, 800e6, 2.5}), Vec({0.5, 800e6}), Vec({0.5, 800e6, 2.5, 900e6, 3})}) {
        Vco v;
        VCOContext& r = OnChip(v);
        r.tuningLaw = VCOContext::TableLaw;
        r.TuningTable = table;
        v.Start();
        ASSERT_NE(v.vco.TuningTable(), nullptr);
        EXPECT_EQ(v.vco.TuningTable()->pointCount, 0) << table.Size();
        EXPECT_EQ(v.vco.FrequencyAtVoltage(1.0), 0.0);
    }
    Vco v;
    VCOContext& r = OnChip(v);
    r.tuningLaw = VCOContext::TableLaw;
    r.TuningTable = Vec({0.5, 800e6, 2.5, 900e6});
    v.Start();
    EXPECT_EQ(v.vco.FrequencyAtVoltage(1.5), 850e6);
    EXPECT_EQ(v.vco.GetKv(850e6), 50e6);
}

TEST(VCOObject, ExternalVcosAndTheMissingVco) {
    // A custom external VCO never offers the table law; its noise choice row
    // is shown and the divider is the output divider.
    Vco v;
    v.context.spec.designFlags |= DesignSpecification::ExternalVco;
    v.context.spec.vcoSource = 1;
    v.context.spec.customVco->tuningLaw = VCOContext::KvLaw;
    v.context.spec.customVco->F0.SetValue(865e6);
    v.context.spec.customVco->Kv.SetValue(20e6);
    v.context.spec.customVco->V0.SetValue(2);
    v.Start();
    EXPECT_TRUE(v.vco.IsExternal());
    EXPECT_EQ(v.vco.name.GetText(), "Custom");
    EXPECT_EQ(v.vco.tuningLaw.FindText("Tuning Table"), -1);
    EXPECT_EQ(v.vco.dividerN.GetLabel(), "Output Divider");
    EXPECT_TRUE(Design::RowShown(v.vco.noise.law));
    EXPECT_FALSE(Design::RowShown(v.vco.type));
    // A library VCO with a tuning table chosen afterwards has its law again.
    v.context.spec.vcoSource = 0;
    v.context.spec.vcoModelName = "T1";
    v.context.spec.libraryVco->tuningLaw = VCOContext::TableLaw;
    v.context.spec.libraryVco->TuningTable = Vec({0.5, 800e6, 2.5, 900e6});
    v.vco.Recompute(nullptr, 1);
    EXPECT_EQ(v.vco.SelectedLaw(), VCOContext::TableLaw);
    EXPECT_EQ(v.vco.name.GetText(), "T1");
    EXPECT_EQ(v.vco.FrequencyAtVoltage(1.5), 850e6);

    // A chip without a VCO of its own and no external VCO: refused.
    Vco w;
    w.Show(w.vco, "VCO");
    EXPECT_EQ(LawErrorOf([&] { w.vco.Recompute(nullptr, 1); }),
              "The chip has no VCO of its own and the design names no external VCO");
}

TEST(VCOObject, EditsAndHandOff) {
    Vco v;
    VCOContext& r = OnChip(v);
    r.tuningLaw = VCOContext::KvLaw;
    r.F0.SetValue(900e6);
    r.Kv.SetValue(40e6);
    r.DividerN.flags = ParamValue::kDefined | ParamValue::kTable;
    r.DividerN.table = Vec({1, 2});
    v.context.spec.vcoDivider = 2;
    v.context.spec.SetChipName("ZR414");
    v.Start();
    EXPECT_EQ(v.vco.dividerOn, 1);
    EXPECT_EQ(v.vco.dividerN.value, 2);
    EXPECT_FALSE(v.vco.dividerN.Has(ELDouble::Editable));
    // The output divider lowers the VCO's noise result by 20 log10 2.
    EXPECT_NEAR(v.vco.noise.DividerReduction(), 6.0206, 1e-4);
    for (int id : {-1, 1, 12, 99}) EXPECT_EQ(v.vco.UpdateFromView(id), 0) << id;
    for (int id : {2, 3, 4, 11}) EXPECT_EQ(v.vco.UpdateFromView(id), 1) << id;
    EXPECT_TRUE(v.vco.YADataUser::flags & ELO_VCO::kTuningAspect);
    SimpleIniFile ini;
    v.context.LinksOf(DesignContext::Model::VCO).writeProgrammingIni(ini);
    std::string text;
    ini.Render(text);
    EXPECT_EQ(text, "\n[VCO]\nVCODivider=2\n");
    EXPECT_EQ(ini.current, nullptr);
}

TEST(VCOObject, PhaseNoiseResultAndCarrier) {
    Vco v;
    VCOContext& r = OnChip(v);
    r.tuningLaw = VCOContext::KvLaw;
    r.F0.SetValue(900e6);
    r.Kv.SetValue(40e6);
    r.noiseModel.law = 1;
    r.noiseModel.PNFloor.SetValue(-150);
    r.noiseModel.PNCorner.SetValue(200e3);
    v.context.rules.frequencyText = "865 MHz";
    v.Start();
    auto* pn = dynamic_cast<YARealResult*>(v.vco.CreateResult(ELO_VCO::kPhaseNoiseResult, nullptr));
    ASSERT_NE(pn, nullptr);
    EXPECT_EQ(v.vco.FindResult("PhaseNoise", nullptr), pn);
    ASSERT_EQ(v.vco.FillResult(pn, 1), 1);
    EXPECT_EQ(pn->title, "ELO_VCO Phase Noise at 865 MHz");
    EXPECT_TRUE(pn->plotFlags & YAResult::kCopyTitle);
    EXPECT_EQ(pn->range->GetStart(), 100);
    // At the corner: floor + 3.01 dB.
    const int i = pn->range->IndexAtOrBelow(200e3);
    EXPECT_NEAR(pn->samples[i], v.vco.noise.NoiseAt(pn->range->PointValue(i)), 1e-12);
}

TEST(VCOObject, DesignFileRecord) {
    Vco v;
    FourBands(OnChip(v));
    v.context.spec.firstChannel = 599e6;
    v.context.spec.lastChannel = 600e6;
    v.Start();
    v.vco.reservedDouble = 2.5;
    qw::Archive out;
    v.vco.Serialize(out);
    const auto bytes = out.Bytes();
    // Version 2, flags 0, law 2, band selection 1.
    const std::uint8_t head[] = {2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
    ASSERT_GT(bytes.size(), sizeof head);
    EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);

    Vco w;
    w.Show(w.vco, "VCO");
    qw::Archive in(bytes);
    w.vco.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(w.vco.SelectedLaw(), VCOContext::TableLaw);
    EXPECT_EQ(w.vco.bandSelection, 1);
    EXPECT_EQ(w.vco.reservedDouble, 2.5);
    EXPECT_EQ(w.vco.record.bands.Size(), 4);
    ASSERT_NE(w.vco.TuningTable(), nullptr);
    EXPECT_EQ(w.vco.FrequencyAtVoltage(0.3), 597e6);
    EXPECT_EQ(w.vco.tuningBand.GetText(), "Band 3");

    // Version 1 has no reserved double: it reads as 1.0.
    std::vector<std::uint8_t> old(bytes.begin(), bytes.begin() + 2 + 12 + 64 + 12);
    old[0] = 1;
    old.insert(old.end(), bytes.begin() + 2 + 12 + 64 + 12 + 8, bytes.end());
    Vco x;
    qw::Archive oldIn(old);
    x.vco.Serialize(oldIn);
    EXPECT_TRUE(oldIn.AtEnd());
    EXPECT_EQ(x.vco.reservedDouble, 1.0);
    EXPECT_EQ(x.vco.FrequencyAtVoltage(0.3), 597e6);

    // A cut record throws and leaves the object's record as it was.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 20);
    Vco y;
    qw::Archive cutIn(cut);
    EXPECT_THROW(y.vco.Serialize(cutIn), qw::ArchiveError);
    EXPECT_EQ(y.vco.record.bands.Size(), 0);
}

} // namespace

namespace {

TEST(VCOObject, ExternalInductorIsFittedToTheChannelsAndEditsThatMissThemAreRefused) {
    Vco v;
    std::string error;
    ASSERT_TRUE(LoadChipSource(qwtest::SourceDir() / "data" / "chips" / "ZR412.chip",
                               *v.context.spec.chipRecord, error))
        << error;
    v.context.spec.SetChipName("ZR412");
    // 433 MHz needs the tank scaled by about 433/600: the inductor that the
    // nominal 9 nH (with 7.2 nH inside) becomes is well above it.
    v.context.spec.firstChannel = 433.1e6;
    v.context.spec.lastChannel = 434.7e6;
    v.Start();
    ASSERT_EQ(v.vco.lextType & 0xFF, 1);
    EXPECT_TRUE(v.vco.LextRowShown());
    EXPECT_TRUE(Design::RowShown(v.vco.lext));
    const double L = v.vco.lext.value;
    EXPECT_GT(L, 9e-9);
    EXPECT_LT(L, 100e-9);
    // The scale sqrt((Lnom + L0) / (L0 + L)) brings a band over the channels.
    const double s = std::sqrt((9e-9 + 7.2e-9) / (7.2e-9 + L));
    EXPECT_FALSE(v.vco.tuningBand.options.empty());
    double V = 0;
    ASSERT_TRUE(v.vco.VoltageAtFrequency(433.9e6, V));
    EXPECT_GE(V, 0.3);
    EXPECT_LE(V, 2.7);
    const int band = v.vco.ChosenBand();
    ASSERT_GE(band, 0);
    EXPECT_NEAR(v.vco.FrequencyAtVoltage(0.3), v.vco.record.bands[band].table[1] * s, 1.0);
    // 5 nH lifts the tank above 640 MHz: refused, the fitted value stays.
    EXPECT_EQ(v.vco.lext.EnterValue(5e-9, 1, 1), 0);
    EXPECT_EQ(v.vco.lext.value, L);
    // The hand-off of this chip says that the inductor is fitted.
    SimpleIniFile ini;
    v.vco.WriteProgrammingIni(ini);
    std::string text;
    ini.Render(text);
    EXPECT_NE(text.find("Lext=1\n"), std::string::npos) << text;

    // Without the inductor (the chip option) the second set of bands serves
    // 868 MHz directly and the row goes.
    Vco w;
    ASSERT_TRUE(LoadChipSource(qwtest::SourceDir() / "data" / "chips" / "ZR412.chip",
                               *w.context.spec.chipRecord, error));
    w.context.spec.SetChipName("ZR412");
    w.context.spec.designFlags |= DesignSpecification::ChipOptionFlag;
    w.context.spec.firstChannel = 868e6;
    w.context.spec.lastChannel = 868.6e6;
    w.Start();
    EXPECT_EQ(w.vco.lextType, 0);
    EXPECT_FALSE(Design::RowShown(w.vco.lext));
    EXPECT_EQ(w.vco.tuningBand.options, (std::vector<std::string>{"Band 1", "Band 2"}));
    ASSERT_TRUE(w.vco.VoltageAtFrequency(868.3e6, V));
}

// A transient takes a straight-line law once and evaluates the line itself:
// the line must give exactly what the law gives, 0 Hz below its foot
// included; the chip's Kv table is no line.
TEST(VCOObject, StraightLineLawsHandTheirLineToTheTransient) {
    for (int law : {VCOContext::KvLaw, VCOContext::TwoPoint, VCOContext::CentreLaw}) {
        Vco v;
        VCOContext& r = OnChipTwoPoint(v);
        r.F0.SetValue(845e6);
        r.V0.SetValue(0.0);
        v.Start();
        v.vco.tuningLaw.SelectId(law);
        v.vco.ApplyTuningLaw();
        double v0 = 0, kv = 0, f0 = 0;
        ASSERT_TRUE(v.vco.LinearLaw(v0, kv, f0)) << law;
        EXPECT_GT(kv, 0) << law;
        for (double V : {-100.0, 0.0, 0.3, 2.5, 4.5, 7.0}) {
            const double line = (V - v0) * kv + f0;
            EXPECT_EQ(v.vco.FrequencyAtVoltage(V), line > 0 ? line : 0.0) << law << " at " << V;
        }
    }
    Vco table;
    StartOnKvTable(table);
    ASSERT_TRUE(table.vco.flags & ELO_VCO::kKvTableInUse);
    double v0 = 0, kv = 0, f0 = 0;
    EXPECT_FALSE(table.vco.LinearLaw(v0, kv, f0));
}

} // namespace
