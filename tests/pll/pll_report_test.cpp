// The PLL report's statistics and its page text.

#include "framework/message_texts.h"
#include "pll/pll_report.h"

#include "synthetic_loop.h"

#include "platform/rich_text.h"
#include "platform/rtf_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

namespace {

using synthloop::kPi;
using synthloop::ReferenceLoop;

// The reference loop with flat reference noise and a 1/f^2 VCO, swept from
// fmin to 10 MHz.
struct ReportFixture {
    explicit ReportFixture(double fmin = 1e3) {
        loop.parts.ref = [](double) { return -150.0; };
        loop.parts.vco = [](double f) { return -60.0 - 20.0 * std::log10(f / 1e3); };
        loop.parts.vcoFloor = -160.0;
        loop.values.fom = -210.0;
        ComputeLoopSweep(sweep, loop.values, loop.parts, fmin, 1e7, 10);
        design.carrierFrequency = 868.3e6;
    }
    std::vector<StatisticsWarning> Update() {
        std::vector<StatisticsWarning> w;
        UpdateReportStatistics(stats, sweep, loop.parts, design, w);
        return w;
    }
    ReferenceLoop loop;
    LoopSweepState sweep;
    ReportDesignInputs design;
    PLLReportStatistics stats;
};

TEST(PLLReportStatistics, DefaultsOverTheDefaultSweepComputeWithoutWarnings) {
    ReportFixture fx;
    const PLLReportStatistics& st = fx.stats;
    ASSERT_EQ(st.table.size, 5);
    EXPECT_EQ(st.table[4].offset, 1e6);
    EXPECT_EQ(st.channels[0].offset, 25000.0);
    EXPECT_EQ(st.channels[1].enabled, 0);
    EXPECT_EQ(st.carrierRecoveryEnabled, 0);
    EXPECT_EQ(st.lockDetectThreshold, 2.5);

    EXPECT_TRUE(fx.Update().empty());
    EXPECT_EQ(fx.stats.tableValid, 1);
    for (int i = 0; i < 5; ++i) {
        double rec[6] = {fx.stats.table[i].offset};
        PhaseNoiseAt(fx.loop.values, fx.loop.parts, rec);
        EXPECT_EQ(fx.stats.table[i].total, rec[1]);
        EXPECT_EQ(fx.stats.table[i].loopFilter, rec[5]);
    }
    EXPECT_EQ(fx.stats.jitterValid, 1);
    EXPECT_EQ(fx.stats.channels[0].valid, 1);
    EXPECT_EQ(fx.stats.channels[1].valid, 0);
    EXPECT_EQ(fx.stats.residualFmValid, 0);
    EXPECT_EQ(fx.stats.spursValid, 1);
    // Channel power = 10 log of the band integral from 17.5 to 32.5 kHz.
    int status = -1;
    const double p = IntegratePhaseNoise(fx.sweep, 17.5e3, 32.5e3, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(fx.stats.channels[0].value, 10 * std::log10(p), 1e-12);
}

TEST(PLLReportStatistics, WarningsForBandsOutsideTheSweepAndBadSettings) {
    // Each warning comes with the report's note of what was not computed and
    // why (the sweeps end at 10 MHz).
    struct Case {
        const char* what;
        double fmin;
        void (*setup)(PLLReportStatistics&);
        std::vector<StatisticsWarning> expected;
        std::vector<std::string> notes;
    };
    const std::string outside = " channel not within limits of frequency domain analysis";
    const Case cases[] = {
        {"sweep from 20 kHz",
         2e4,
         [](PLLReportStatistics&) {},
         {{219, outside}, {221, " channel 1 not within limits of frequency domain analysis"}},
         {"Phase jitter 10.0kHz to 100kHz: the range reaches outside the analysis sweep (20.0kHz to 10.0MHz)",
          "Adjacent channel 1 at 25.0kHz, 15.0kHz wide: the channel reaches outside the analysis sweep "
          "(20.0kHz to 10.0MHz)"}},
        {"channel 1 of 60 kHz at 25 kHz",
         1e3,
         [](PLLReportStatistics& s) { s.channels[0].bandwidth = 60e3; },
         {{221, " channel 1 overlaps carrier"}},
         {"Adjacent channel 1 at 25.0kHz, 60.0kHz wide: the channel reaches down to the carrier"}},
        {"channel 2 overlapping",
         1e3,
         [](PLLReportStatistics& s) {
             s.channels[1].enabled = 1;
             s.channels[1].offset = 5e3;
         },
         {{221, " channel 2 overlaps carrier"}},
         {"Adjacent channel 2 at 5.00kHz, 15.0kHz wide: the channel reaches down to the carrier"}},
        {"residual FM with start above stop",
         1e3,
         [](PLLReportStatistics& s) {
             s.residualFmEnabled = 1;
             s.residualFmStart = 5000;
             s.residualFmStop = 300;
         },
         {{218, " stop frequency must be greater than start frequency"}},
         {"Residual FM 5.00kHz to 300 Hz: its stop frequency is not above its start"}},
        {"residual FM from 300 Hz on a sweep from 1 kHz, with its FM SNR",
         1e3,
         [](PLLReportStatistics& s) {
             s.residualFmEnabled = 1;
             s.fmSnrEnabled = 1;
         },
         {{218, outside}},
         {"Residual FM 300 Hz to 5.00kHz: the range reaches outside the analysis sweep (1.00kHz to 10.0MHz)",
          "FM SNR: it needs the residual FM, which was not computed"}},
        {"carrier recovery below the sweep",
         1e4,
         [](PLLReportStatistics& s) {
             s.carrierRecoveryEnabled = 1;
             s.jitterEnabled = 0;
             s.channels[0].enabled = 0;
         },
         {{220, outside}},
         {"Carrier recovery jitter: the range reaches outside the analysis sweep (10.0kHz to 10.0MHz)"}},
    };
    for (const Case& c : cases) {
        ReportFixture fx(c.fmin);
        c.setup(fx.stats);
        fx.stats.fractionalEnabled = 0; // its notes are checked with its figure
        EXPECT_EQ(fx.Update(), c.expected) << c.what;
        EXPECT_EQ(fx.stats.notComputed, c.notes) << c.what;
    }
}

TEST(PLLReportStatistics, JitterUnitsResidualFmAndSnrOnAFlatDensity) {
    // A flat density c: the integral from 10 to 100 kHz is 9e4 c, the phase
    // jitter sqrt(2 x 9e4 c) rad; residual FM from 300 Hz to 5 kHz is
    // sqrt(2 c (5000^3 - 300^3) / 3) Hz.
    ReportFixture fx(100.0);
    const double c = 1e-11;
    for (int i = 0; i < fx.sweep.count; ++i) fx.sweep.total[i] = c;
    for (int k = 0; k < fx.sweep.spurPower.size; ++k) fx.sweep.spurPower[k] = 0.0;
    const double rad = std::sqrt(2 * 9e4 * c);
    struct Case {
        int units;
        double factor;
    };
    // Degrees; seconds of the 868.3 MHz carrier; per cent of a carrier period.
    for (const Case& k : {Case{0, 180 / kPi}, Case{1, 1 / (2 * kPi * 868.3e6)}, Case{2, 100 / (2 * kPi)}}) {
        fx.stats.jitterUnits = k.units;
        fx.stats.residualFmEnabled = 1;
        fx.stats.fmSnrEnabled = 1;
        EXPECT_TRUE(fx.Update().empty());
        EXPECT_EQ(fx.stats.jitterValid, 1);
        EXPECT_NEAR(fx.stats.jitter, rad * k.factor, 1e-9 * rad * k.factor) << k.units;
    }
    const double fm = std::sqrt(2 * c * (5000.0 * 5000 * 5000 - 300.0 * 300 * 300) / 3);
    EXPECT_NEAR(fx.stats.residualFm, fm, 1e-9 * fm);
    EXPECT_EQ(fx.stats.fmSnrValid, 1);
    EXPECT_NEAR(fx.stats.fmSnr, 20 * std::log10(0.7071 * 10000 / fm), 1e-9);
    // Half a percent of a period is 0.01 pi rad = 1.8 degrees.
    EXPECT_NEAR(JitterUnitFactor(kJitterPercent, 1e9) * (0.01 * kPi), 0.5, 1e-12);
    EXPECT_NEAR(JitterUnitFactor(kJitterDegrees, 1e9) * (0.01 * kPi), 1.8, 1e-12);
}

TEST(PLLReportStatistics, SpurLevelsAndFractionalOffset) {
    ReportFixture fx;
    fx.sweep.spurPower[0] = 1e-7;
    fx.sweep.spurPower[1] = 0.0;
    fx.sweep.spurPower[2] = 2.5e-9;
    fx.Update();
    EXPECT_NEAR(fx.stats.spurLevels[0], -70.0, 1e-9);
    EXPECT_NEAR(fx.stats.spurLevels[1], -300.0, 1e-9);
    EXPECT_NEAR(fx.stats.spurLevels[2], 10 * std::log10(2.5e-9), 1e-9);

    // fPD / (d M) / k with k = 1, 2 for an even modulus, times 3 for a
    // modulus divisible by 3 (hand values: 20 MHz / 25 = 800 kHz; / 24 / 6 =
    // 138.889 kHz; / 9 / 3 = 740.741 kHz; with a VCO divider of 2, / 2 / 50 =
    // 200 kHz).
    // Without a figure the report says why there is none.
    const std::string noFrac =
        "Fractional spur offset: none, the channel needs no fractional division (FRAC 0)";
    const std::string integerN =
        "Fractional spur offset: none, the synthesiser divides by whole numbers only";
    struct Case {
        double frac;
        int modulus;
        int dividerOn;
        double divider;
        int valid;
        double offset;
        std::string note;
    };
    const Case cases[] = {{5, 25, 0, 2, 1, 800e3, ""},          {5, 24, 0, 2, 1, 20e6 / 24 / 6, ""},
                          {5, 9, 0, 2, 1, 20e6 / 27, ""},       {5, 25, 1, 2, 1, 20e6 / 50 / 1, ""},
                          {5, 50, 1, 2, 1, 20e6 / 100 / 2, ""}, {0.5, 25, 0, 1, 0, 0, noFrac},
                          {5, 0, 0, 1, 0, 0, integerN},         {0, 1, 0, 1, 0, 0, integerN}};
    for (const Case& c : cases) {
        fx.design.fracValue = c.frac;
        fx.design.modulus = c.modulus;
        fx.design.vcoDividerEnabled = c.dividerOn;
        fx.design.vcoDivider = c.divider;
        fx.design.comparisonFrequency = 20e6;
        fx.stats.fractionalOffset = 0;
        fx.Update();
        EXPECT_EQ(fx.stats.fractionalValid, c.valid) << c.modulus;
        if (c.valid) {
            EXPECT_NEAR(fx.stats.fractionalOffset, c.offset, 1e-6) << c.modulus;
        }
        EXPECT_EQ(fx.stats.notComputed,
                  c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note})
            << c.modulus;
    }
}

TEST(PLLReportStatistics, TheAnalysedLoopsCrossingAndItsWarnings) {
    // The reference loop's open-loop gain G = (wn^2 + 2 zeta wn s) / s^2 has
    // |G| = 1 at w^2 = wn^2 (2 zeta^2 + sqrt(4 zeta^4 + 1)), for zeta =
    // 1/sqrt(2) at wc = wn sqrt(1 + sqrt 2), and the margin there is
    // atan(2 zeta wc / wn). A negative R gives the mirror image: the zero in
    // the right half-plane takes the same angle off -180 degrees.
    const double fc = synthloop::ReferenceLoop().fn * std::sqrt(1 + std::sqrt(2.0));
    const double margin = std::atan(std::sqrt(2.0) * std::sqrt(1 + std::sqrt(2.0))) * 180 / kPi;
    struct Case {
        const char* what;
        double rSign;
        double pdFrequency;
        double margin;
        std::vector<int> warnings;
    };
    const Case cases[] = {
        {"a stable loop well below fPD / 10", 1, 1e6, margin, {}},
        {"a right half-plane zero: no margin", -1, 1e6, -margin, {msg::kUnstableLoop}},
        {"fPD of 50 kHz: the crossing above 5 kHz", 1, 50e3, margin, {msg::kLoopTooWide}},
    };
    for (const Case& c : cases) {
        synthloop::ReferenceLoop loop;
        loop.parts.r *= c.rSign;
        loop.values.pdFrequency = c.pdFrequency;
        const LoopCrossing crossing = FindLoopCrossing(loop.values, loop.parts);
        ASSERT_TRUE(crossing.valid) << c.what;
        EXPECT_NEAR(crossing.frequency, fc, 2e-3 * fc) << c.what;
        EXPECT_NEAR(crossing.phaseMargin, c.margin, 0.05) << c.what;
        std::vector<StatisticsWarning> warnings;
        CheckAnalysedLoop(crossing, c.pdFrequency, warnings);
        std::vector<int> ids;
        for (const StatisticsWarning& w : warnings) {
            ids.push_back(w.id);
            EXPECT_NE(w.detail.find("crossover 7.8"), std::string::npos) << w.detail;
        }
        EXPECT_EQ(ids, c.warnings) << c.what;
    }
    // Without a filter there is no loop to speak of.
    synthloop::ReferenceLoop open;
    open.parts.filter = false;
    EXPECT_FALSE(FindLoopCrossing(open.values, open.parts).valid);
}

// The page as the reader shows it: one string per paragraph, without the
// blank that the report builder writes at the end of every line.
std::vector<std::string> Paragraphs(const std::string& rtf) {
    qw::RichDocument doc;
    EXPECT_TRUE(qw::ReadRtf(rtf, doc).ok());
    std::vector<std::string> lines;
    std::stringstream ss(doc.TextUtf8());
    std::string line;
    while (std::getline(ss, line)) {
        if (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The paragraphs from the one that starts with `heading` to the next empty one.
std::vector<std::string> Section(const std::vector<std::string>& p, const std::string& heading) {
    std::vector<std::string> out;
    auto it = std::find(p.begin(), p.end(), heading);
    for (; it != p.end() && !it->empty(); ++it) out.push_back(*it);
    return out;
}

TEST(PLLReportText, ExactTextsTableAndSettings) {
    ReportFixture fx;
    fx.Update();
    fx.stats.table[2].vco = 0.0; // an exact zero prints as "--"
    PLLReportText text;
    text.title = "Remote {A} \\ B";
    text.timeText = "Thu Dec 17 05:00:00 2026";
    text.carrierFrequency = 868.3e6;
    text.designFrequency = 868e6;
    text.kvAtDesign = 45.6e6;
    text.kvAtAnalysis = 45e6;
    text.settings = {"%%bPLL", "  Icp\t5mA", "%%tVCO", "%%x skipped", "  Kv\t45MHz/V"};
    const std::string rtf = BuildPLLReportRtf(text, fx.stats);
    const std::vector<std::string> p = Paragraphs(rtf);
    ASSERT_GE(p.size(), 24u);
    std::size_t i = 1; // the page opens with an empty paragraph
    EXPECT_EQ(p[i++], "Remote {A} \\ B analysed at Thu Dec 17 05:00:00 2026");
    EXPECT_EQ(p[i++], "");
    EXPECT_EQ(p[i++], "Quenwick Version 2.00"); // the version of the settings and the files
    EXPECT_EQ(p[i++], "  Analysis at Carrier frequency of 868.3MHz");
    EXPECT_EQ(p[i++], "");
    EXPECT_EQ(p[i++], "VCO Data");
    EXPECT_EQ(p[i++], "  Kv at Design Frequency of 868MHz is 45.6MHz/V (used to design Loop Filter)");
    EXPECT_EQ(p[i++], "  Kv at Analysis Frequency of 868.3MHz is 45MHz/V (used in Loop Analysis)");
    EXPECT_EQ(p[i++], "");
    EXPECT_EQ(p[i++], "Phase Noise Table ");
    EXPECT_EQ(p[i++], "Freq\tTotal\tVCO\tRef\tChip\tFilter");
    for (int row = 0; row < 5; ++row) {
        std::string line = p[i++];
        std::vector<std::string> cells;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t')) cells.push_back(cell);
        ASSERT_EQ(cells.size(), 6u) << line;
        EXPECT_EQ(cells[2] == "--", row == 2) << line;
        EXPECT_EQ(cells[5], "--") << "no filter noise in this loop";
    }
    EXPECT_EQ(p[i - 4].substr(0, 6), "1.00k\t");
    // What "--" stands for is said under the table.
    EXPECT_EQ(p[i++], "  -- : the contributor adds no noise there (it has no noise model)");
    EXPECT_EQ(p[i++], "");
    // The statistics of the sweep (their texts are checked on their own).
    ASSERT_EQ(p[i], "Loop Statistics");
    i += Section(p, "Loop Statistics").size();
    EXPECT_EQ(p[i++], "");
    // No transient has run: the section says so.
    EXPECT_EQ(p[i++], "Lock Times");
    EXPECT_EQ(p[i++], "  No lock times: no transient simulation has run");
    EXPECT_EQ(p[i++], "");
    EXPECT_EQ(p[i++], "       ----    Summary of Settings   ----");
    EXPECT_EQ(p[i++], "");
    EXPECT_EQ(p[i++], "PLL");
    EXPECT_EQ(p[i++], "  Icp\t5mA");
    EXPECT_EQ(p[i++], "");
    EXPECT_EQ(p[i++], "VCO");
    EXPECT_EQ(p[i++], "  Kv\t45MHz/V");
    EXPECT_EQ(i, p.size());
    EXPECT_EQ(rtf.substr(rtf.size() - 2), "}\n");

    // Bold where the report asks for it.
    qw::RichDocument doc;
    qw::ReadRtf(rtf, doc);
    EXPECT_TRUE(doc.FormatAt(doc.Find(U"Quenwick Version", 0)).bold);
    EXPECT_FALSE(doc.FormatAt(doc.Find(U"  Analysis at", 0)).bold);
    EXPECT_TRUE(doc.FormatAt(doc.Find(U"Freq\tTotal", 0)).bold);
    EXPECT_EQ(doc.FormatAt(doc.Find(U"VCO Data", 0)).sizeHalfPoints, 20);
    EXPECT_FALSE(doc.FormatAt(doc.Find(U"  Kv\t45", 0)).bold);
    // The settings' values start at one tab stop past the widest caption.
    const qw::ParaFormat& settings = doc.GetParagraphFormat(p.size() - 1);
    ASSERT_EQ(settings.tabStops.size(), 1u);
    qw::CharFormat captions;
    captions.font = "Arial";
    captions.sizeHalfPoints = 20;
    EXPECT_GT(settings.tabStops[0], qw::TextWidthTwips(captions, "  Icp"));
}

TEST(PLLReportText, EveryValidStatisticAndTheLastTransientsLockTimes) {
    PLLReportStatistics st;
    st.loopValid = 1;
    st.loopCrossover = 24.04e3;
    st.loopPhaseMargin = 22.63;
    st.jitterValid = 1;
    st.jitter = 1.5e-12;
    st.carrierRecoveryEnabled = 1;
    st.carrierRecoveryValid = 1;
    st.carrierRecoveryJitter = 1.5e-12;
    st.jitterUnits = kJitterSeconds; // both jitters follow the units
    st.residualFmEnabled = 1;
    st.residualFmValid = 1;
    st.residualFm = 12.34;
    st.fmSnrEnabled = 1;
    st.fmSnrValid = 0; // not valid: left out
    st.channels[0].valid = 1;
    st.channels[0].value = -61.23;
    st.channels[1].enabled = 1;
    st.channels[1].valid = 1;
    st.channels[1].value = -70.0;
    st.spursValid = 1;
    st.spurLevels[0] = -70.04;
    st.spurLevels[1] = -80.0;
    st.spurLevels[2] = -300.0;
    st.fractionalValid = 1;
    st.fractionalOffset = 12.5e3;
    st.lastLockTimeSelection = 2;
    st.lastOldFrequency = 868.0125e6;
    st.lastNewFrequency = 868.5875e6;
    st.lastStopTime = 500e-6;
    st.frequencyLock1 = {1, 23.4e-6};
    st.frequencyLock2 = {1, 45.6e-6};
    st.phaseLock1 = {1, 50e-6};
    st.lockDetect = {1, 120e-6}; // phase lock 2 not reached: left out
    PLLReportText text;
    text.title = "T";
    text.settings = {"%%bDesign Settings", "  Icp\t5mA"};
    const std::vector<std::string> p = Paragraphs(BuildPLLReportRtf(text, st));
    EXPECT_EQ(Section(p, "Loop Statistics"),
              (std::vector<std::string>{
                  "Loop Statistics", "  Loop as analysed: crossover 24.0kHz, phase margin 22.6 deg",
                  "  Phase jitter 10.0kHz to 100kHz: 1.50ps rms",
                  "  Carrier recovery jitter (6.40kHz loop, data corner 32.0kHz): 1.50ps rms",
                  "  Residual FM 300 Hz to 5.00kHz: 12.3 Hz rms",
                  "  Adjacent channel 1 at 25.0kHz, 15.0kHz wide: -61.2 dBc",
                  "  Adjacent channel 2 at 50.0kHz, 15.0kHz wide: -70.0 dBc",
                  "  Reference spurs at fPD, 2 fPD, 3 fPD: -70.0 dBc, -80.0 dBc, none",
                  "  Fractional spur offset: 12.5kHz"}));
    EXPECT_EQ(Section(p, "Lock Times"),
              (std::vector<std::string>{
                  "Lock Times", "  Channel change from 868.0125MHz to 868.5875MHz, Stop Time 500us",
                  "  Frequency within 1.00kHz: 23.4us", "  Frequency within 10.0 Hz: 45.6us",
                  "  Phase within 10 deg: 50.0us", "  Lock detect above 2.50 V: 120us"}));
    // The statistics come before the settings.
    const auto at = [&](const std::string& line) { return std::find(p.begin(), p.end(), line) - p.begin(); };
    EXPECT_LT(at("Lock Times"), at("       ----    Summary of Settings   ----"));
    EXPECT_LT(at("       ----    Summary of Settings   ----"), at("Design Settings"));

    // Degrees and per cent of a period; a run without lock times says why.
    st.jitterUnits = kJitterDegrees;
    st.jitter = 0.4567;
    st.lastLockTimeSelection = 1;
    st.ClearLockTimes();
    st.lockTimeNote = "the simulation was cancelled at 12.0us";
    std::vector<std::string> q = Paragraphs(BuildPLLReportRtf(text, st));
    EXPECT_NE(std::find(q.begin(), q.end(), "  Phase jitter 10.0kHz to 100kHz: 0.457 deg rms"), q.end());
    EXPECT_EQ(Section(q, "Lock Times"),
              (std::vector<std::string>{"Lock Times", "  Power-on transient to 868.5875MHz, Stop Time 500us",
                                        "  No lock times: the simulation was cancelled at 12.0us"}));
    st.jitterUnits = kJitterPercent;
    q = Paragraphs(BuildPLLReportRtf(text, st));
    EXPECT_NE(std::find(q.begin(), q.end(), "  Phase jitter 10.0kHz to 100kHz: 0.457 % rms"), q.end());
    // A complete run whose loop never came within a tolerance.
    st.lockTimeNote.clear();
    q = Paragraphs(BuildPLLReportRtf(text, st));
    EXPECT_EQ(Section(q, "Lock Times").back(), "  The loop did not settle within the Stop Time");
}

TEST(PLLReportText, WhatIsLeftOutSaysWhy) {
    PLLReportStatistics st; // never updated: nothing is valid
    PLLReportText text;
    text.title = "T";
    std::vector<std::string> p = Paragraphs(BuildPLLReportRtf(text, st));
    EXPECT_EQ(std::find(p.begin(), p.end(), "Phase Noise Table"), p.end());
    EXPECT_EQ(
        Section(p, "Loop Statistics"),
        (std::vector<std::string>{"Loop Statistics", "  None: the frequency-domain analysis has not run"}));
    EXPECT_EQ(Section(p, "Lock Times"),
              (std::vector<std::string>{"Lock Times", "  No lock times: no transient simulation has run"}));

    // An analysed loop: the figures that could not be had and those the
    // settings leave off are named, each with its reason (the default
    // settings leave off carrier recovery, residual FM, FM SNR and channel 2).
    ReportFixture fx(2e4);
    fx.design.modulus = 0;
    fx.Update();
    fx.stats.loopValid = 0;
    fx.stats.lockTimeNote = "the transient simulation does not model this chip's loop";
    p = Paragraphs(BuildPLLReportRtf(text, fx.stats));
    const std::vector<std::string> loop = Section(p, "Loop Statistics");
    const auto has = [&](const std::string& line) {
        return std::find(loop.begin(), loop.end(), line) != loop.end();
    };
    EXPECT_TRUE(has("  Loop as analysed: no 0 dB crossing of the open-loop gain found"));
    EXPECT_TRUE(
        has("  Phase jitter 10.0kHz to 100kHz: the range reaches outside the analysis sweep (20.0kHz to "
            "10.0MHz)"));
    EXPECT_TRUE(has("  Fractional spur offset: none, the synthesiser divides by whole numbers only"));
    EXPECT_EQ(loop.back(),
              "  Not computed (off in the report's settings): carrier recovery jitter, residual FM, "
              "FM SNR, adjacent channel 2");
    EXPECT_EQ(
        Section(p, "Lock Times"),
        (std::vector<std::string>{
            "Lock Times", "  No lock times: the transient simulation does not model this chip's loop"}));
}

} // namespace
