// Review pictures of the frequency-domain analysis on two synthetic designs
// (a 433.92 MHz transmitter and an 868.3 MHz transceiver, each with a
// third-order passive loop filter, a VCO with a 1/f^3 - 1/f^2 - floor noise
// shape and a crystal reference): the output phase noise with every
// contributor, the open-loop gain and phase, the closed-loop response and the
// leakage spurs, drawn by the program's plot frames from the object's own
// results, plus the report's text. Written to build/review/freq_domain/.

#include "pll/freq_domain.h"

#include "elements/object_templates.h"
#include "elements/template_source.h"
#include "platform/rich_text.h"
#include "platform/rtf_reader.h"
#include "support/passive_third_order_loop.h"
#include "support/review_sheet.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// The third-order passive filter and crystal reference, with a VCO noise of
// 1/f^3 and 1/f^2 slopes over its floor.
class SyntheticDesign : public FreqDomainDesign, public qwtest::PassiveThirdOrderLoop {
public:
    bool DesignChanged() const override { return true; }
    double LoopBandwidth() const override { return 100e3; }
    LoopValues GetLoopValues() const override { return values; }
    const LoopParts& GetLoopParts() const override { return *this; }
    std::string ChannelFrequencyText() const override { return channelText; }
    ReportDesignInputs GetReportInputs() const override {
        ReportDesignInputs r;
        r.carrierFrequency = values.vcoFrequency / values.outputScale;
        return r;
    }
    PLLReportStatistics* GetReportStatistics() override { return &stats; }

    double VcoNoiseAt(double f) const override {
        const double l = 1e-14 * (1 + std::pow(100e3 / f, 2)) * (1 + 10e3 / f);
        return 10 * std::log10(l + std::pow(10.0, VcoFloor() / 10));
    }
    double VcoFloor() const override { return -155.0; }

    LoopValues values;
    std::string channelText;
    PLLReportStatistics stats;
};

struct ReviewPage {
    explicit ReviewPage(double output, const char* text) {
        design.channelText = text;
        auto& v = design.values;
        v.pdFrequency = 1e6;
        v.vcoFrequency = output;
        v.totalRatio = output / 1e6;
        v.referenceDivision = 26;
        v.kv = 40e6;
        v.icp = 1e-3;
        v.leakage = 2e-9;
        v.fom = -213.0;
        std::ifstream in(qwtest::SourceDir() / "data/templates/freq_domain.txt", std::ios::binary);
        std::stringstream source;
        source << in.rdbuf();
        ReadTemplateSource(source.str(), templates);
        fd.BindTemplate(&templates);
        doc.setUpDue = 0;
        doc.AddChildNotOwned(&fd);
        const struct {
            const char* result;
            qw::Rect rect;
        } frames[] = {{"FREQ_DOMAIN.OutputPhaseNoise", {80, -80, 1280, -900}},
                      {"FREQ_DOMAIN.LoopGain", {1320, -80, 2520, -900}},
                      {"FREQ_DOMAIN.RefToOutput", {80, -960, 1280, -1780}},
                      {"FREQ_DOMAIN.ReferenceSpurs", {1320, -960, 2520, -1780}}};
        for (const auto& f : frames) plots.push_back(sheet.Plot(f.result, f.rect));
        sheet.Link();
        doc.manager->RecalcAll(1);
    }
    ~ReviewPage() { doc.RemoveChild(&fd); }

    CYAWorkbookDoc doc;
    ELObjTemplateManager templates;
    SyntheticDesign design;
    ELOFreqDomain fd{&doc, design};
    qwtest::ReviewSheet sheet{doc};
    std::vector<PlotDocContext*> plots;
};

TEST(FreqDomainReview, PlotsAndReportOfTwoDesigns) {
    const std::filesystem::path dir = qwtest::ReviewDir("freq_domain");
    const struct {
        double output;
        const char* text;
        const char* file;
    } designs[] = {{433.92e6, "433.92MHz", "transmitter_433"}, {868.3e6, "868.3MHz", "transceiver_868"}};
    for (const auto& d : designs) {
        ReviewPage page(d.output, d.text);
        ASSERT_EQ(page.plots.size(), 4u);
        for (PlotDocContext* p : page.plots) {
            ASSERT_NE(p->plot, nullptr);
            EXPECT_GE(p->plot->traces.Count(), 1) << d.file;
        }
        EXPECT_GE(page.plots[0]->plot->traces.Count(), 5); // total and four shown contributors
        ASSERT_TRUE(page.sheet.SavePng(dir / (std::string(d.file) + ".png")));

        // The report's page as text (what "export as text" gives).
        PLLReportText text;
        text.title = std::string("Review ") + d.text;
        text.timeText = "(review)";
        text.carrierFrequency = d.output;
        text.designFrequency = d.output;
        text.kvAtDesign = text.kvAtAnalysis = 40e6;
        text.settings = {"%%bPLL / VCO", "  Icp\t1mA", "  Kv\t40MHz/V"};
        const std::string rtf = BuildPLLReportRtf(text, page.design.stats);
        qw::RichDocument doc;
        ASSERT_TRUE(qw::ReadRtf(rtf, doc).ok());
        std::ofstream(dir / (std::string(d.file) + "_report.rtf"), std::ios::binary) << rtf;
        std::ofstream(dir / (std::string(d.file) + "_report.txt"), std::ios::binary) << doc.TextUtf8();
        EXPECT_EQ(page.design.stats.tableValid, 1);
    }
}

} // namespace
