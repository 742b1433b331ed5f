// What a user sees of a real design's PLL results: the report page with the
// parameter list's settings, every valid statistic and the last transient's
// lock times; the VCO's noise over the analysis' offsets; the warnings of
// loops that cannot work and the refusal of loop filters that cannot be
// built. The report of a transceiver design is drawn for review into
// build/review/pll_results/.

#include "design/design_models.h"
#include "framework/eng_numbers.h"
#include "framework/message_texts.h"
#include "framework/rich_edit_doc.h"
#include "framework/ui/rich_edit_view.h"
#include "platform/rich_text.h"
#include "platform/rtf_reader.h"
#include "pll/freq_domain.h"
#include "pll/loop_filter.h"
#include "pll/loop_filter_manager.h"
#include "pll/loop_filter_synthesis.h"
#include "pll/pll_report.h"
#include "pll/time_domain.h"
#include "pll/vco_object.h"

#include "new_design_fixture.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using namespace designtest;

// The report as the page shows it, one string per paragraph without the
// blank the report writes at the end of each line.
std::vector<std::string> ReportParagraphs(const std::string& rtf) {
    qw::RichDocument page;
    EXPECT_TRUE(qw::ReadRtf(rtf, page).ok());
    std::vector<std::string> lines;
    std::stringstream ss(page.TextUtf8());
    for (std::string line; std::getline(ss, line);) {
        if (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool Logged(const RecordingLog& log, int id) {
    const std::string head = "message " + std::to_string(id) + ":";
    return std::any_of(log.lines.begin(), log.lines.end(),
                       [&](const std::string& l) { return l.rfind(head, 0) == 0; });
}

ELO_LoopFilter& FilterOf(NewDesign& d) {
    return *CurrentLoopFilter(d.doc.Models().loopFilters.get());
}

TEST(PllResults, TheReportOfATransceiverShowsItsSettingsStatisticsAndLockTimes) {
    ProgramData program;
    NewDesign d("ZR411");
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(ErrorLines(d.log.lines), std::vector<std::string>());
    const PLLReport& report = *d.doc.Models().report;
    const PLLReportStatistics& st = report.stats;
    const std::vector<std::string> p = ReportParagraphs(report.lastRtf);
    EXPECT_TRUE(Has(p, "Quenwick Version 2.00"));

    // Every row the parameter list shows, in its order, after the heading.
    std::vector<std::string> rows;
    d.list.ExportText(rows);
    ASSERT_GT(rows.size(), 20u);
    auto at = std::find(p.begin(), p.end(), "       ----    Summary of Settings   ----");
    ASSERT_NE(at, p.end());
    for (const std::string& row : rows) {
        const std::string shown = row.rfind("%%", 0) == 0 ? row.substr(3) : row;
        at = std::find(at, p.end(), shown);
        ASSERT_NE(at, p.end()) << shown;
    }

    // The loop as analysed, in the report and in the analysis.
    const ELOFreqDomain& analysis = *d.doc.Models().freqDomain;
    ASSERT_TRUE(analysis.loopCrossing.valid);
    EXPECT_EQ(st.loopValid, 1);
    EXPECT_EQ(st.loopCrossover, analysis.loopCrossing.frequency);
    // The analysed loop crosses where the filter was designed to (its Kv is
    // taken at the design frequency, the analysis' at the channel).
    const ELO_LoopFilter& filter = FilterOf(d);
    EXPECT_NEAR(st.loopCrossover / filter.loopBandwidth.value, 1.0, 0.02);
    EXPECT_NEAR(st.loopPhaseMargin, filter.phaseMargin.value, 1.0);
    EXPECT_TRUE(Has(p, "  Loop as analysed: " + lf::CrossingText(st.loopCrossover, st.loopPhaseMargin)));
    // The default statistics are valid and shown.
    ASSERT_EQ(st.jitterValid, 1);
    ASSERT_EQ(st.channels[0].valid, 1);
    ASSERT_EQ(st.spursValid, 1);
    const auto starts = [&](const std::string& head) {
        return std::count_if(p.begin(), p.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
    };
    EXPECT_EQ(starts("  Phase jitter 10.0kHz to 100kHz: "), 1);
    EXPECT_EQ(starts("  Adjacent channel 1 at 25.0kHz, 15.0kHz wide: "), 1);
    EXPECT_EQ(starts("  Reference spurs at fPD, 2 fPD, 3 fPD: "), 1);

    // Recalc All ran the channel change: its lock times are the report's.
    const ELOTimeDomain& transient = *d.doc.Models().timeDomain;
    ASSERT_FALSE(transient.Disabled());
    ASSERT_EQ(transient.LastOutcome(), TransientOutcome::Complete);
    EXPECT_EQ(st.lastLockTimeSelection, ELOTimeDomain::kChannelChange);
    ASSERT_EQ(st.frequencyLock1.valid, 1);
    EXPECT_GT(st.frequencyLock1.time, 0.0);
    EXPECT_LT(st.frequencyLock1.time, transient.LastTimeReached());
    std::string lock;
    FormatEngineering(lock, "s", EngPrefix, st.frequencyLock1.time, 3);
    EXPECT_TRUE(Has(p, "  Frequency within 1.00kHz: " + lock));

    // The page as the report tab shows it, for review.
    ASSERT_NE(d.doc.reportDoc, nullptr);
    YARichEditView view(d.doc.reportDoc);
    view.OnInitialUpdate();
    view.resize(820, 1500);
    const QImage picture = view.grab().toImage();
    EXPECT_TRUE(picture.save(
        QString::fromStdString((qwtest::ReviewDir("pll_results") / "ZR411_report.png").string())));
    EXPECT_TRUE(view.toPlainText().contains("Lock Times"));
}

TEST(PllResults, TheVcoNoiseSpansTheAnalysisSweep) {
    ProgramData program;
    NewDesign d("ZR411");
    ASSERT_TRUE(d.ok);
    ELO_VCO& vco = *d.doc.Models().vco;
    ELOFreqDomain& analysis = *d.doc.Models().freqDomain;
    auto* noise = dynamic_cast<YARealResult*>(vco.CreateResult(ELO_VCO::kPhaseNoiseResult, nullptr));
    ASSERT_NE(noise, nullptr);
    d.doc.RecalcAllCommand();
    auto sameSweep = [&] {
        const YARange& r = *noise->range;
        EXPECT_TRUE(r.IsLogarithmic());
        EXPECT_EQ(r.PointValue(0), analysis.fmin.value);
        EXPECT_NEAR(r.PointValue(r.GetCount() - 1), analysis.fmax.value, 1e-6 * analysis.fmax.value);
        EXPECT_EQ(r.GetCount(), analysis.Sweep().count);
        EXPECT_EQ(noise->samples.Size(), r.GetCount());
        EXPECT_EQ(noise->valid, 1);
    };
    sameSweep();
    // The user narrows the sweep: the noise follows.
    ASSERT_EQ(analysis.fmin.EnterValue(10.0, 0, 1), 1);
    ASSERT_EQ(analysis.Sweep().range.GetStart(), 10.0);
    sameSweep();
}

TEST(PllResults, LoopsThatCannotWorkAreWarnedOrRefused) {
    ProgramData program;
    struct Case {
        const char* what;
        int mode;
        double bandwidth, zero, pole; // Hz; 0: as designed
        int logged;                   // the message id expected in the log
    };
    // The design compares at 10 MHz; its filter crosses near 13 kHz.
    const Case cases[] = {
        {"zero at 29 kHz and pole at 31 kHz", ELO_LoopFilter::kModeZeroPole, 0, 29e3, 31e3,
         msg::kUnstableLoop},
        {"1.5 MHz bandwidth at a 10 MHz comparison", ELO_LoopFilter::kModeBandwidth, 1.5e6, 0, 0,
         msg::kLoopTooWide},
        {"20 MHz bandwidth: parts of femtofarads", ELO_LoopFilter::kModeBandwidth, 20e6, 0, 0,
         msg::kLoopFilterError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewDesign d("ZR411");
        ASSERT_TRUE(d.ok);
        ASSERT_FALSE(Logged(d.log, msg::kUnstableLoop) || Logged(d.log, msg::kLoopTooWide));
        ELO_LoopFilter& filter = FilterOf(d);
        if (c.mode == ELO_LoopFilter::kModeZeroPole) {
            filter.specify.SelectId(c.mode);
            filter.specify.flags |= ELModel::UserChoice | ELModel::Unlinked;
            ASSERT_EQ(filter.UpdateFromView(ELO_LoopFilter::kSpecify), 1);
            ASSERT_EQ(filter.zeroLoc.EnterValue(c.zero, 0, 1), 1);
            ASSERT_EQ(filter.poleLoc.EnterValue(c.pole, 0, 1), 1);
        } else {
            ASSERT_EQ(filter.loopBandwidth.EnterValue(c.bandwidth, 0, 1), 1);
        }
        d.doc.RecalcAllCommand();
        EXPECT_TRUE(Logged(d.log, c.logged)) << ::testing::PrintToString(d.log.lines);
        if (c.logged == msg::kLoopFilterError) {
            EXPECT_FALSE(ErrorLines(d.log.lines).empty());
            const bool named = std::any_of(d.log.lines.begin(), d.log.lines.end(), [](const std::string& l) {
                return l.find("fF cannot be built") != std::string::npos;
            });
            EXPECT_TRUE(named) << ::testing::PrintToString(d.log.lines);
        } else {
            // Warned, and analysed all the same.
            EXPECT_EQ(ErrorLines(d.log.lines), std::vector<std::string>());
            const LoopCrossing& loop = d.doc.Models().freqDomain->loopCrossing;
            ASSERT_TRUE(loop.valid);
            if (c.logged == msg::kUnstableLoop)
                EXPECT_LE(loop.phaseMargin, 0.0);
            else
                EXPECT_GT(loop.frequency, 1e6);
        }
    }
}

} // namespace
