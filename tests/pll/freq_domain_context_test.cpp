// The frequency-domain object and the report on a design context: what they
// read through the context's hooks and the document's readings, how they
// register, and what the report writes.

#include "pll/freq_domain.h"
#include "pll/pll_report.h"

#include "../support/test_paths.h"
#include "support/fake_design_context.h"

#include "elements/object_templates.h"
#include "elements/template_source.h"
#include "platform/rich_text.h"
#include "platform/rtf_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

namespace {

constexpr double kPi = std::numbers::pi;

struct StandIn : YADataSource {
    explicit StandIn(YAWorkbookDocObject* owner) : YADataSource(owner) {}
};

// A design of 1 GHz from a 1 MHz comparison frequency (N = 1000, R = 10),
// Icp 1 mA, Kv 10 MHz/V; the PLL and VCO stand-ins register their hooks.
struct ContextDesign {
    ContextDesign() {
        std::ifstream in(qwtest::SourceDir() / "data/templates/freq_domain.txt", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        ReadTemplateSource(ss.str(), templates);
        context.rules.frequencyText = "1GHz";
        context.rules.pllSetup = [](double f, PLLSetup& s) {
            s = PLLSetup();
            s.pdFrequency = 1e6;
            s.vcoFrequency = f;
            s.totalRatio = f / 1e6;
            s.referenceDivision = 10;
            s.vcoMultiplier = 1;
            s.vcoDivider = 1;
            return true;
        };
        context.spec.changeFlags = DesignSpecification::RecalcAll;
        context.plan.pdFrequency = 1e6;
        context.divider.pdFrequency = 26e6;
        DesignContext::ModelLinks pllLinks;
        pllLinks.node = &pllNode;
        DesignContext::PLLHooks pllHooks;
        pllHooks.phaseDetectorGain = [] { return 1e-3 / (2 * kPi); };
        pllHooks.designFrequency = [] { return 0.9e9; };
        context.Register(reinterpret_cast<ELO_PLL*>(&pllSlot), pllLinks, pllHooks);
        DesignContext::ModelLinks vcoLinks;
        vcoLinks.node = &vcoNode;
        DesignContext::VCOHooks vcoHooks;
        vcoHooks.kv = [](double fVco) { return fVco / 100.0; }; // 10 MHz/V at 1 GHz
        context.Register(reinterpret_cast<ELO_VCO*>(&vcoSlot), vcoLinks, vcoHooks);
        fd.BindTemplate(&templates);
        auto& r = fd.ContextDesign()->readings;
        r.channelFrequency = [] { return 1e9; };
        r.phaseNoiseFom = [] { return -210.0; };
        report.readings.channelFrequency = [] { return 1e9; };
    }
    qwtest::FakeDesignDocument doc;
    ELObjTemplateManager templates;
    qwtest::FakeDesignContext context{&doc.owner};
    StandIn pllNode{&doc.owner};
    StandIn vcoNode{&doc.owner};
    int pllSlot = 0, vcoSlot = 0;
    PLLReport report{&doc.owner, context};
    ELOFreqDomain fd{&doc.owner, context};
};

TEST(FreqDomainOnContext, RegistersReadsTheLoopAndLinksItsInputs) {
    ContextDesign d;
    EXPECT_EQ(d.context.FreqDomain(), &d.fd);
    EXPECT_EQ(d.context.Report(), &d.report);
    ASSERT_TRUE(d.context.LinksOf(DesignContext::Model::FreqDomain).connectSources);
    // The context, the PLL and the VCO (the other inputs are not registered).
    const int before = d.fd.YADataUser::inputCount;
    d.fd.ConnectSources();
    EXPECT_EQ(d.fd.YADataUser::inputCount - before, 3);

    const LoopValues v = d.fd.ContextDesign()->GetLoopValues();
    EXPECT_EQ(v.pdFrequency, 1e6);
    EXPECT_EQ(v.totalRatio, 1000.0);
    EXPECT_EQ(v.kv, 1e7);
    EXPECT_NEAR(v.icp, 1e-3, 1e-15);
    EXPECT_EQ(v.fom, -210.0);

    // Without a loop filter the bandwidth is 0 and the sweep defaults to
    // 10^floor(log10(0.01)) = 0.01 Hz .. 10^ceil(log10(0.01)) = 0.01 Hz, which
    // the sweep check refuses.
    EXPECT_THROW(d.fd.Recompute(&d.doc.manager, 1), XRecalc);
    d.fd.fmin.EnterValue(1e3, 0, 0);
    d.fd.fmax.EnterValue(1e6, 0, 0);
    d.fd.Recompute(&d.doc.manager, 1);
    // No filter: Z = 1 ohm, G = Kpd Kv / (j f N).
    const LoopSweepState& s = d.fd.Sweep();
    const ComplexD g = (1e-3 / (2 * kPi)) * 1e7 / ComplexD(0.0, s.frequency[0] * 1000.0);
    EXPECT_NEAR(std::abs(s.loop[0] - g), 0.0, 1e-12);
    // The chip's floor -210 + 60 + 60 = -90 dBc/Hz, through |G / (1 + G)|^2
    // of this weak loop: at 1 Hz G = -j 1.5915, |H|^2 = 0.7170 (-1.445 dB).
    double rec[6] = {1.0};
    d.fd.PhaseNoiseAt(rec);
    const ComplexD g1 = (1e-3 / (2 * kPi)) * 1e7 / ComplexD(0.0, 1000.0);
    EXPECT_NEAR(rec[4], -90.0 + 10 * std::log10(std::norm(g1 / (1.0 + g1))), 1e-9);
    EXPECT_NEAR(rec[4], -91.445, 0.001);
    // The statistics went to the registered report.
    EXPECT_EQ(d.report.stats.tableValid, 1);
    EXPECT_EQ(d.report.stats.carrierFrequency, 1e9);
}

TEST(FreqDomainOnContext, TheCurrentFilterIsReadThroughItsReadings) {
    ContextDesign d;
    StandIn filterNode(&d.doc.owner);
    bool present = true;
    LoopFilterReadings& f = d.fd.ContextDesign()->readings.filter;
    f.present = [&] { return present; };
    f.node = [&]() -> YADataSource* { return &filterNode; };
    f.loopBandwidth = [] { return 20e3; };
    f.impedance = [](double hz) { return ComplexD(1000.0, -1.0 / (2 * kPi * hz * 10e-9)); };
    f.noiseDensity = [](double) { return 1.6e-17; };
    f.opAmpOffset = [] { return 2e-9; };
    const ContextFreqDomainDesign& c = *d.fd.ContextDesign();
    EXPECT_TRUE(c.HasFilter());
    EXPECT_EQ(c.LoopBandwidth(), 20e3);
    EXPECT_EQ(c.FilterImpedance(1e3), ComplexD(1000.0, -1.0 / (2 * kPi * 1e3 * 10e-9)));
    EXPECT_EQ(c.OpAmpOffset(), 2e-9);
    // Without a fill of its own the range is filled point by point.
    YALogarithmicRange range(1e3, 1e5, 10);
    Vector<ComplexD> z;
    c.FillFilterImpedance(range, z);
    ASSERT_EQ(z.size, range.GetCount());
    EXPECT_EQ(z[10], c.FilterImpedance(range.PointValue(10)));
    const int before = d.fd.YADataUser::inputCount;
    d.fd.ConnectSources();
    EXPECT_EQ(d.fd.YADataUser::inputCount - before, 4); // context, VCO, PLL, filter
    // The manager holds no filter: Z = 1 + 0j, no bandwidth, no noise.
    present = false;
    EXPECT_FALSE(c.HasFilter());
    EXPECT_EQ(c.LoopBandwidth(), 0.0);
    EXPECT_EQ(c.FilterImpedance(1e3), ComplexD(1.0, 0.0));
    EXPECT_EQ(c.FilterNoiseDensity(1e3), 0.0);
}

TEST(FreqDomainOnContext, ReportInputsFollowThePlanOrTheDividerRecord) {
    ContextDesign d;
    d.context.spec.fracModulus = 24;
    d.context.spec.vcoDivider = 2;
    ReportDesignInputs r = d.fd.ContextDesign()->GetReportInputs();
    EXPECT_EQ(r.comparisonFrequency, 1e6);
    EXPECT_EQ(r.modulus, 24);
    EXPECT_EQ(r.vcoDividerEnabled, 1);
    EXPECT_EQ(r.vcoDivider, 2.0);
    d.context.spec.designFlags |= DesignSpecification::DividerRecordPath;
    r = d.fd.ContextDesign()->GetReportInputs();
    EXPECT_EQ(r.comparisonFrequency, 26e6);
    // Only the reload flags make an unflagged recalculation run.
    d.context.spec.changeFlags = 0;
    EXPECT_FALSE(d.fd.ContextDesign()->DesignChanged());
    d.context.spec.changeFlags = DesignSpecification::PropertiesEdited;
    EXPECT_TRUE(d.fd.ContextDesign()->DesignChanged());
}

TEST(FreqDomainOnContext, ReportWritesKvAtTheDesignAndAnalysisFrequencies) {
    ContextDesign d;
    d.report.readings.exportSettings = [](std::vector<std::string>& lines) {
        lines = {"%%bPLL / VCO", "  Icp\\t{1mA}"};
    };
    const std::string rtf = d.report.BuildRtf();
    qw::RichDocument doc;
    ASSERT_TRUE(qw::ReadRtf(rtf, doc).ok());
    const std::string text = doc.TextUtf8();
    // Kv = f / 100: 9 MHz/V at the 0.9 GHz design frequency, 10 MHz/V at 1 GHz.
    EXPECT_NE(text.find("  Kv at Design Frequency of 900MHz is 9.0MHz/V (used to design Loop Filter)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  Kv at Analysis Frequency of 1GHz is 10MHz/V (used in Loop Analysis)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  Icp\\t{1mA}"), std::string::npos); // the user's text survives whole
    EXPECT_EQ(d.report.WriteRtf(), false);                    // no report page in this document
    d.report.SetLockDetect(1.5e-3);
    EXPECT_EQ(d.report.stats.lockDetect.valid, 1);
    EXPECT_EQ(d.report.stats.lockDetect.time, 1.5e-3);
}

} // namespace
