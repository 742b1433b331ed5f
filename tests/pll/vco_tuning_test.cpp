#include "elements/library_object.h"
#include "elements/template_library.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "pll/crystal_object.h"
#include "pll/vco_object.h"
#include "pll_objects_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using plltest::Vec;

TEST(KvTableLaw, IntegratesTheSensitivityInClosedForm) {
    KvTableLaw law;
    std::string why;
    // Constant 20 MHz/V: the plain linear law, 50 MHz above f0 is 2.5 V up.
    ASSERT_TRUE(law.Set(Vec({800e6, 20e6, 1000e6, 20e6}), why)) << why;
    EXPECT_NEAR(law.VoltageAt(900e6, 1.0, 850e6), 3.5, 1e-12);
    EXPECT_NEAR(law.FrequencyAt(3.5, 1.0, 850e6), 900e6, 1e-3);

    // Kv rising linearly from 20 to 40 MHz/V over 800..1000 MHz: b = 0.1 /V,
    // so the span needs ln(40/20) / 0.1 = 6.9315 V.
    ASSERT_TRUE(law.Set(Vec({800e6, 20e6, 1000e6, 40e6}), why));
    EXPECT_NEAR(law.VoltageAt(1000e6, 0.0, 800e6), std::log(2.0) / 0.1, 1e-9);
    // Halfway in frequency Kv is 30 MHz/V: ln(30/20) / 0.1 = 4.0547 V.
    EXPECT_NEAR(law.VoltageAt(900e6, 0.0, 800e6), std::log(1.5) / 0.1, 1e-9);
    EXPECT_NEAR(law.KvAt(900e6), 30e6, 1e-6);
    // Held at the ends: below the table 20 MHz/V, above it 40 MHz/V.
    EXPECT_EQ(law.KvAt(700e6), 20e6);
    EXPECT_EQ(law.KvAt(2e9), 40e6);
    EXPECT_NEAR(law.VoltageAt(1100e6, 0.0, 1000e6), 100e6 / 40e6, 1e-12);
    EXPECT_NEAR(law.VoltageAt(700e6, 0.0, 800e6), -100e6 / 20e6, 1e-12);
    // Frequency and voltage are inverse everywhere, through any (V0, f0).
    for (double f : {650e6, 800e6, 850e6, 915e6, 1000e6, 1200e6}) {
        const double V = law.VoltageAt(f, 0.8, 915e6);
        EXPECT_NEAR(law.FrequencyAt(V, 0.8, 915e6), f, 1e-3) << f;
    }
    // Never below 0 Hz, however low the voltage.
    EXPECT_EQ(law.FrequencyAt(-1000.0, 0.0, 800e6), 0.0);
}

TEST(KvTableLaw, UnusableTablesAreRefusedWithTheirReason) {
    struct Case {
        Vector<double> table;
        const char* why;
    };
    const Case cases[] = {
        {Vec({800e6, 20e6}), "KvTable needs an even count of at least 4 numbers"},
        {Vec({800e6, 20e6, 900e6, 25e6, 1e9}), "KvTable needs an even count of at least 4 numbers"},
        {Vec({800e6, 20e6, 900e6, 0.0}), "KvTable values of Kv must be above 0"},
        {Vec({800e6, 20e6, 900e6, -5e6}), "KvTable values of Kv must be above 0"},
        {Vec({900e6, 20e6, 800e6, 25e6}), "KvTable frequencies must rise"},
        {Vec({900e6, 20e6, 900e6, 25e6}), "KvTable frequencies must rise"},
    };
    for (const Case& c : cases) {
        KvTableLaw law;
        std::string why;
        EXPECT_FALSE(law.Set(c.table, why));
        EXPECT_EQ(why, c.why);
        EXPECT_FALSE(law.IsUsable());
    }
}

TEST(CrystalNoise, FormulaAgainstHandValues) {
    // f0 20 MHz, QL 10,000: half bandwidth 1 kHz. At 1 kHz with exponent 2
    // and a 1 kHz flicker corner: 10 log10(2^2 x 2) - 150 = -140.969 dBc/Hz.
    EXPECT_NEAR(CrystalNoiseAt(1e3, 20e6, 1e4, 2.0, 1e3, -150), 10 * std::log10(8.0) - 150, 1e-12);
    EXPECT_NEAR(CrystalNoiseAt(1e3, 20e6, 1e4, 2.0, 1e3, -150), -140.969, 1e-3);
    // Far below the half bandwidth the slope is 20 dB per decade (+10 from
    // the flicker term): 10 Hz against 100 Hz without flicker.
    const double a = CrystalNoiseAt(10, 20e6, 1e4, 2.0, 0.0, -150);
    const double b = CrystalNoiseAt(100, 20e6, 1e4, 2.0, 0.0, -150);
    EXPECT_NEAR(a - b, 20 * std::log10(101.0 / 11.0), 1e-9);
    // Far out: the floor.
    EXPECT_NEAR(CrystalNoiseAt(1e9, 20e6, 1e4, 2.0, 1e3, -150), -150, 1e-4);
}

} // namespace

namespace {

TEST(ChipAuxData, EveryChipHasItsCrystalNoiseAndTheKvTableFitsTheOnChipVco) {
    ELObjTemplateManager templates;
    for (const char* chip : {"ZR401", "ZR402", "ZR403", "ZR404", "ZR411", "ZR411_1", "ZR412", "ZR412-N",
                             "ZR412-V", "ZR413", "ZR414", "ZR415", "ZR421"}) {
        const std::string model = plltest::ShippedChipModel(chip);
        ASSERT_FALSE(model.empty()) << chip;
        auto aux = plltest::ParseChipData(model, templates);
        ASSERT_NE(aux, nullptr) << chip;
        double QL = 0, corner = 0, floor = 0;
        EXPECT_TRUE(aux->GetDouble("xtalQL", QL)) << chip;
        EXPECT_TRUE(aux->GetDouble("xtal1onFcnr", corner)) << chip;
        EXPECT_TRUE(aux->GetDouble("xtalPNFloor", floor)) << chip;
        // Plausible crystal oscillators: Q in the thousands, a floor between
        // -165 and -145 dBc/Hz, a flicker corner below 10 kHz.
        EXPECT_GT(QL, 1e3) << chip;
        EXPECT_LT(floor, -145) << chip;
        EXPECT_GT(floor, -165) << chip;
        EXPECT_LT(corner, 10e3) << chip;
    }
    // The ZR414's VCO (Kv 0 in its record; f(V0) 915 MHz at 0.8 V) must reach
    // its whole 860-960 MHz range within the charge pump's 0.2-1.6 V.
    auto aux = plltest::ParseChipData(plltest::ShippedChipModel("ZR414"), templates);
    ASSERT_NE(aux, nullptr);
    Vector<double> table;
    ASSERT_EQ(aux->GetDoubleVector("KvTable", table), 8);
    KvTableLaw law;
    std::string why;
    ASSERT_TRUE(law.Set(table, why)) << why;
    const double low = law.VoltageAt(860e6, 0.8, 915e6);
    const double high = law.VoltageAt(960e6, 0.8, 915e6);
    EXPECT_GT(low, 0.2);
    EXPECT_LT(high, 1.6);
    EXPECT_LT(low, high);
}

} // namespace

namespace {

TEST(ChipAuxData, EachAreaAddsItsItemsToTheOneChipDataTemplate) {
    // Another area's file opens the template again with its own item: one
    // template holds both, and a chip model with items of both areas parses.
    ELObjTemplateManager templates;
    plltest::LoadPllTemplates(templates);
    const int own = templates.Find("ChipData")->CountEntries();
    ReadTemplateSource(
        "template ChipData\n    entry double Pout\n        library Pout\n        flags optional\n"
        "    end\nend\n",
        templates);
    int named = 0;
    for (ELObjTemplate* t = templates.head; t; t = t->next) named += t->name == "ChipData";
    EXPECT_EQ(named, 1);
    EXPECT_EQ(templates.Find("ChipData")->CountEntries(), own + 1);
    auto aux = plltest::ParseChipData(
        ".model \"ZR401\"\nxtalQL = 12000\nPout = {0, -40, 31, 10}\n.endmodel\n", templates);
    ASSERT_NE(aux, nullptr);
    double QL = 0;
    EXPECT_TRUE(aux->GetDouble("xtalQL", QL));
    EXPECT_EQ(QL, 12000);
    Vector<double> pout;
    EXPECT_EQ(aux->GetDoubleVector("Pout", pout), 4);
}

} // namespace

namespace {

TEST(ChipAuxData, TheBuiltLibraryLoadsEveryChipWithTheBuiltTemplates) {
    // What the program reads: res/templates.dat and res/auxData.ldr of the
    // stage tree, made by the build from every area's sources.
    const std::filesystem::path res = qwtest::StageDir() / "res";
    ELObjTemplateManager templates;
    qw::Archive in(qw::ReadFileBytes(res / "templates.dat"));
    templates.Serialize(in);
    ELObjTemplateManager* previous = GetTemplateManager();
    SetTemplateManager(&templates);
    ELTemplateLibrary library("ChipData");
    ASSERT_EQ(library.Open((res / "auxData.ldr").string()), 1);
    for (const char* chip : {"ZR401", "ZR402", "ZR403", "ZR404", "ZR411", "ZR411_1", "ZR412", "ZR412-N",
                             "ZR412-V", "ZR413", "ZR414", "ZR415", "ZR421"}) {
        auto object = library.NewObject();
        ASSERT_TRUE(library.LoadModel(object.get(), chip)) << chip << library.lastErrors;
        double QL = 0;
        EXPECT_TRUE(object->GetDouble("xtalQL", QL)) << chip;
        Vector<double> table;
        EXPECT_EQ(object->GetDoubleVector("KvTable", table), std::string(chip) == "ZR414" ? 8 : 0) << chip;
    }
    SetTemplateManager(previous);
}

} // namespace
