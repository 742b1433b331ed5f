// Renders the tuning law, tuning sensitivity and phase noise of two VCOs for
// review, through the program's plots, into build/review/pll/: a VCO of the
// shipped libraries used as an external VCO, and the ZR414's on-chip VCO,
// whose sensitivity comes from the chip's aux data.

#include "../../support/fake_design_context.h"
#include "../../support/review_sheet.h"
#include "../../support/test_paths.h"
#include "../pll_objects_support.h"
#include "framework/ranges.h"
#include "framework/results.h"
#include "pll/chip_record.h"
#include "pll/chip_source.h"
#include "pll/design_spec.h"
#include "pll/vco_library.h"
#include "pll/vco_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

// One design whose VCO's three results stand on a worksheet.
struct Page {
    explicit Page(const YARange* tuningRange) {
        plltest::LoadPllTemplates(templates);
        SetTemplateManager(&templates);
        doc.setUpDue = 0;
        DesignSpecification& s = context.spec;
        s.changeFlags = DesignSpecification::NewDesign;
        context.plan.crystal = 26e6;
        context.plan.pdFrequency = 26e6;
        context.rules.frequencyText = "868.3 MHz";
        vco = std::make_unique<ELO_VCO>(&doc, context);
        vco->BindTemplate(&templates);
        doc.AddChildNotOwned(vco.get());
        vco->CreateResult(ELO_VCO::kTuningLawResult, tuningRange);
        vco->CreateResult(ELO_VCO::kSensitivityResult, tuningRange);
        vco->CreateResult(ELO_VCO::kPhaseNoiseResult, nullptr);
    }
    ~Page() { SetTemplateManager(nullptr); }

    void Render(const std::string& file) {
        doc.manager->RecalcAll(1);
        if (auto* pn = dynamic_cast<YARealResult*>(vco->FindResult("PhaseNoise", nullptr)))
            pn->plotFlags |= PlotDocument::kLogX;
        const struct {
            const char* name;
            qw::Rect rect;
        } frames[] = {{"VCO.TuningLaw", {80, -80, 1280, -900}},
                      {"VCO.TuningSensitivity", {1320, -80, 2520, -900}},
                      {"VCO.PhaseNoise", {80, -980, 1280, -1800}}};
        for (const auto& f : frames) sheet.Plot(f.name, f.rect);
        sheet.Link();
        doc.manager->RecalcAll(1);
        ASSERT_TRUE(sheet.SavePng(qwtest::ReviewDir("pll") / file));
    }

    ELObjTemplateManager templates;
    CYAWorkbookDoc doc;
    qwtest::FakeDesignContext context{&doc};
    qwtest::ReviewSheet sheet{doc};
    std::unique_ptr<ELO_VCO> vco;
};

TEST(VCOReview, LibraryVcoTuningLawAndPhaseNoise) {
    // The two-point law's own range, V1 to V2.
    Page page(nullptr);
    VCOLibManager library;
    ASSERT_EQ(library.Open((qwtest::SourceDir() / "data" / "vco" / "HalvardRF.lib").string()), 1);
    DesignSpecification& s = page.context.spec;
    ASSERT_EQ(VCOLibManager::ReadModel("HRF-V868", library, *s.libraryVco), 1);
    s.designFlags |= DesignSpecification::ExternalVco;
    s.vcoSource = 0;
    s.vcoModelName = "HRF-V868";
    s.firstChannel = 863e6;
    s.lastChannel = 870e6;
    page.Render("vco_library_HRF-V868.png");
    ELO_VCO& vco = *page.vco;
    // A two-point law from 835 MHz at 0.3 V to 905 MHz at 2.7 V.
    EXPECT_EQ(vco.SelectedLaw(), VCOContext::TwoPoint);
    EXPECT_NEAR(vco.GetKv(868e6), (905e6 - 835e6) / (2.7 - 0.3), 1.0);
    EXPECT_EQ(vco.name.GetText(), "HRF-V868");
}

TEST(VCOReview, OnChipVcoWithItsSensitivityTable) {
    // The charge pump's reach rather than the Kv law's default 0-30 V.
    YALinearRange volts(0.0, 1.8, 61);
    Page page(&volts);
    DesignSpecification& s = page.context.spec;
    std::string error;
    ASSERT_TRUE(LoadChipSource(qwtest::SourceDir() / "data" / "chips" / "ZR414.chip", *s.chipRecord, error))
        << error;
    s.SetChipName("ZR414");
    s.firstChannel = 863e6;
    s.lastChannel = 870e6;
    s.vcoDivider = 1;
    page.context.auxData = plltest::ParseChipData(plltest::ShippedChipModel("ZR414"), page.templates);
    ASSERT_NE(page.context.auxData, nullptr);
    page.Render("vco_onchip_ZR414.png");
    ELO_VCO& vco = *page.vco;
    EXPECT_TRUE(vco.flags & ELO_VCO::kKvTableInUse);
    double V = 0;
    ASSERT_TRUE(vco.VoltageAtFrequency(868.3e6, V));
    EXPECT_GT(V, 0.2);
    EXPECT_LT(V, 1.6);
}

} // namespace
