// What is on screen belongs to the design as it is now: the open-loop plot's
// phase follows every change of the sweep together with the gain; a loop
// filter that cannot be built leaves no values, curves or read-outs of the design
// before it on screen; a failed transient or loop leaves no axes of an
// earlier run;
// the modulation-domain plot's labels never run into each other and its axes
// hold the whole eye.

#include "design/design_models.h"
#include "drawing/draw_rectangle.h"
#include "drawing/plot_document.h"
#include "drawing/plot_frames.h"
#include "drawing/plot_trace.h"
#include "framework/eng_numbers.h"
#include "framework/rich_edit_doc.h"
#include "link/wizard_data.h"
#include "pll/freq_domain.h"
#include "pll/loop_filter.h"
#include "pll/loop_filter_manager.h"
#include "pll/loop_filter_passive.h"
#include "pll/time_domain.h"
#include "pll/vco_object.h"

#include "new_design_fixture.h"
#include "platform/recording_dc.h"
#include "platform/ui/qt_dc.h"
#include "support/review_sheet.h"
#include "support/worksheet_mapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using namespace designtest;

PlotDocument* PlotOf(NewDesign& d, const std::string& sheet, const std::string& result) {
    for (PlotDocContext* f : d.Frames<PlotDocContext>(sheet))
        if (f->resultName == result) return f->plot.get();
    return nullptr;
}

// The open-loop phase of the passive third-order loop, in degrees, from its
// parts: the pump drives node V0, loaded by C1 and by R1 in series with C2;
// R2 leads to the tuning node V2 with C3 (and the VCO's input capacitance)
// to ground. Z = V2 / I = 1 / (Y0 (1 + s R2 C3')), with
// Y0 = s C1 + s C2 / (1 + s R1 C2) + s C3' / (1 + s R2 C3'); the VCO
// integrates (Kv / j f) and the pump's sign turns it further, so the loop's
// phase is arg Z - 90 degrees, unwrapped to start near -180 at low offsets.
double LoopPhase(const ELO_LoopFilterP3C& f, double cin, double hz) {
    using C = std::complex<double>;
    const C s(0.0, 2.0 * std::numbers::pi * hz);
    const double c3 = f.c3.value + cin;
    const C y0 = s * f.c1.value + s * f.c2.value / (1.0 + s * f.r1.value * f.c2.value) +
                 s * c3 / (1.0 + s * f.r2.value * c3);
    const C z = 1.0 / (y0 * (1.0 + s * f.r2.value * c3));
    double deg = std::arg(z) * 180.0 / std::numbers::pi - 90.0;
    if (deg > 0.0) deg -= 360.0;
    return deg;
}

// The offset of the phase maximum, from the closed form above, found on a
// grid of 2000 points per decade.
double PhasePeak(const ELO_LoopFilterP3C& f, double cin, double lo, double hi) {
    double best = lo, bestPhase = -1e9;
    const int n = static_cast<int>(std::ceil(2000.0 * std::log10(hi / lo)));
    for (int i = 0; i <= n; ++i) {
        const double hz = lo * std::pow(hi / lo, static_cast<double>(i) / n);
        const double p = LoopPhase(f, cin, hz);
        if (p > bestPhase) {
            bestPhase = p;
            best = hz;
        }
    }
    return best;
}

TEST(ResultsCurrent, TheOpenLoopPhaseFollowsEverySweepChangeWithTheGain) {
    ProgramData program;
    NewDesign d("ZR421");
    ASSERT_TRUE(d.ok);
    PlotDocument* plot = PlotOf(d, "PLL", "FREQ_DOMAIN.LoopGain");
    ASSERT_NE(plot, nullptr);
    ELOFreqDomain& analysis = *d.doc.Models().freqDomain;
    ELOWizData& wizard = *d.doc.Models().wizData;
    auto* filter = dynamic_cast<ELO_LoopFilterP3C*>(CurrentLoopFilter(d.doc.Models().loopFilters.get()));
    ASSERT_NE(filter, nullptr);
    auto* cin = dynamic_cast<ELDouble*>(d.doc.Models().vco->FindChild("Input Cap."));
    ASSERT_NE(cin, nullptr);

    auto check = [&](const std::string& step, double expectedFmin) {
        SCOPED_TRACE(step);
        EXPECT_EQ(analysis.fmin.value, expectedFmin);
        YAPlotTrace* gain = plot->FirstTraceOfKind(YAPlotTrace::kFirstPrimary);
        YAPlotTrace* phase = plot->FirstTraceOfKind(YAPlotTrace::kSecondTrace);
        ASSERT_TRUE(gain && phase && gain->range && phase->range);
        ASSERT_TRUE(phase->visible);
        // Both curves are drawn over the sweep as it is now.
        const YARange& sweep = analysis.Sweep().range;
        for (const YAPlotTrace* t : {gain, phase}) {
            EXPECT_EQ(t->range->GetStart(), sweep.GetStart());
            EXPECT_EQ(t->range->GetCount(), sweep.GetCount());
            EXPECT_EQ(t->UsableCount(), sweep.GetCount());
        }
        EXPECT_EQ(plot->xAxis.start, expectedFmin);
        // The phase peaks where the parts put it, within one sweep point.
        int top = 0;
        for (int i = 1; i < phase->UsableCount(); ++i)
            if (phase->samples[i] > phase->samples[top]) top = i;
        const double drawnAt = phase->range->PointValue(top);
        const double expected = PhasePeak(*filter, cin->value, sweep.GetStart(), sweep.GetStop());
        double ratio = 0.0;
        ASSERT_TRUE(phase->range->GetRatio(ratio));
        EXPECT_LE(std::fabs(std::log(drawnAt / expected)), std::log(ratio) * 1.0001)
            << "drawn at " << drawnAt << " Hz, the parts give " << expected << " Hz";
        // And the drawn value is the loop's phase at that offset.
        EXPECT_NEAR(phase->samples[top], LoopPhase(*filter, cin->value, drawnAt), 0.05);
    };

    check("the design as made", 100.0);
    // A faster rate widens the loop, and with it the sweep.
    ASSERT_EQ(wizard.dataRate.EnterValue(38400.0, 0, 1), 1);
    check("38.4 kbit/s", 1000.0);
    ASSERT_EQ(wizard.dataRate.EnterValue(19200.0, 0, 1), 1);
    check("back to 19.2 kbit/s", 100.0);
    ASSERT_EQ(analysis.fmin.EnterValue(1000.0, 0, 1), 1);
    check("Min Frequency typed", 1000.0);
    // The sheet as it now shows, for review.
    EXPECT_TRUE(qwtest::RenderPage(*d.Sheet("PLL"), qwtest::ReviewDir("results_current") /
                                                        "open_loop_after_sweep_change.png"));
    d.doc.RecalcAllCommand();
    check("after Recalc All", 1000.0);
}

// A picture of the page that also notes every text drawn: where, in which
// alignment and how wide and high it is in the font it was drawn with.
struct NotingContext : qw::ImageContext {
    struct Drawn {
        qw::Point at;
        unsigned align;
        qw::Size size;
        std::string text;
    };
    using qw::ImageContext::ImageContext;
    void DoTextOut(qw::Point p, std::string_view utf8) override {
        drawn.push_back({p, GetTextAlign(), GetTextExtent(utf8), std::string(utf8)});
        qw::ImageContext::DoTextOut(p, utf8);
    }
    std::vector<Drawn> drawn;
};

// The page drawn as the review pictures draw it, with its texts noted.
std::vector<NotingContext::Drawn> DrawPage(CYADoc& sheet, const std::filesystem::path& png = {}) {
    const int ppi = qwtest::kReviewPpi;
    NotingContext dc(sheet.pageWidth * ppi / 254, sheet.pageHeight * ppi / 254, ppi);
    qwtest::PrepareWorksheet(dc, ppi);
    sheet.DrawAll(dc, false);
    if (!png.empty()) {
        EXPECT_TRUE(dc.SavePng(png.string()));
    }
    return dc.drawn;
}

// The x-axis labels of a plot as drawn: centred on their ticks in one row
// under the axis.
std::vector<NotingContext::Drawn> XLabels(const PlotDocument& p,
                                          const std::vector<NotingContext::Drawn>& drawn) {
    const std::int32_t row = p.yAxis.pixelStart - p.layout.xTickLength - p.layout.xLabelGap;
    std::vector<NotingContext::Drawn> labels;
    for (const auto& d : drawn)
        if (d.at.y == row && d.at.x >= p.layout.plotLeft - 1 && d.at.x <= p.layout.plotRight + 1 &&
            (d.align & qw::TextAlignCentre))
            labels.push_back(d);
    std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.at.x < b.at.x; });
    return labels;
}

TEST(ResultsCurrent, TheModulationDomainAxisLabelsNeverRunTogether) {
    ProgramData program;
    NewDesign d("ZR421");
    ASSERT_TRUE(d.ok);
    CYADoc* sheet = d.Sheet("Tx Spec");
    ASSERT_NE(sheet, nullptr);
    PlotDocument* eye = PlotOf(d, "Tx Spec", "SPEC_ANALYSER.TxDataEye");
    ASSERT_NE(eye, nullptr);
    ELOWizData& wizard = *d.doc.Models().wizData;
    for (double rate : {1200.0, 19200.0, 250000.0}) {
        SCOPED_TRACE(rate);
        ASSERT_EQ(wizard.dataRate.EnterValue(rate, 0, 1), 1);
        YAPlotTrace* t = eye->FirstTraceOfKind(YAPlotTrace::kFirstPrimary);
        ASSERT_TRUE(t && t->visible && t->range);
        // The eye is two symbols wide, and the axis shows them.
        EXPECT_NEAR(t->range->GetStop() * rate, 2.0, 0.05);
        EXPECT_LE(eye->xAxis.start, 0.0);
        EXPECT_GE(eye->xAxis.stop, t->range->GetStop());
        const char* picture = rate == 19200.0  ? "modulation_axis.png"
                              : rate == 1200.0 ? "modulation_axis_1k2.png"
                                               : "modulation_axis_250k.png";
        const auto drawn = DrawPage(*sheet, qwtest::ReviewDir("results_current") / picture);
        const auto labels = XLabels(*eye, drawn);
        ASSERT_GE(labels.size(), 3u);
        for (std::size_t i = 1; i < labels.size(); ++i) {
            const auto& a = labels[i - 1];
            const auto& b = labels[i];
            // Right edge of one before the left edge of the next.
            EXPECT_LT(a.at.x + (a.size.cx + 1) / 2, b.at.x - (b.size.cx + 1) / 2)
                << "\"" << a.text << "\" and \"" << b.text << "\"";
        }
    }
}

TEST(ResultsCurrent, TheModulationDomainPlotHoldsTheWholeEyeAfterTheDeviationGrows) {
    ProgramData program;
    NewDesign d("ZR421");
    ASSERT_TRUE(d.ok);
    PlotDocument* eye = PlotOf(d, "Tx Spec", "SPEC_ANALYSER.TxDataEye");
    ASSERT_NE(eye, nullptr);
    ELOWizData& wizard = *d.doc.Models().wizData;
    ASSERT_EQ(wizard.desiredDeviation.EnterValue(25e3, 0, 1), 1);
    ASSERT_EQ(wizard.dataRate.EnterValue(38400.0, 0, 1), 1);
    YAPlotTrace* t = eye->FirstTraceOfKind(YAPlotTrace::kFirstPrimary);
    ASSERT_TRUE(t && t->visible);
    double low = 1e300, high = -1e300;
    ASSERT_TRUE(t->GetYRange(low, high));
    // The overshoot goes beyond the deviation, and the axis holds it.
    EXPECT_GT(high, 25e3);
    EXPECT_LE(eye->yAxis.start, low);
    EXPECT_GE(eye->yAxis.stop, high);
}

bool Logged(const RecordingLog& log, const std::string& part) {
    return std::any_of(log.lines.begin(), log.lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

std::string RowText(NewDesign& d, const std::string& caption) {
    std::vector<std::string> rows;
    d.list.ExportText(rows);
    for (const std::string& r : rows)
        if (r.rfind(caption + "\t", 0) == 0) return r.substr(caption.size() + 1);
    return "(no row)";
}

TEST(ResultsCurrent, ALoopFilterThatCannotBeBuiltShowsNoValuesOrCurvesOfTheDesignBefore) {
    ProgramData program;
    NewDesign d("ZR412");
    ASSERT_TRUE(d.ok);
    auto* filter = dynamic_cast<ELO_LoopFilterP3C*>(CurrentLoopFilter(d.doc.Models().loopFilters.get()));
    ASSERT_NE(filter, nullptr);
    const std::vector<std::pair<const char*, ELDouble*>> parts = {{"C1", &filter->c1},
                                                                  {"C2", &filter->c2},
                                                                  {"C3", &filter->c3},
                                                                  {"R1", &filter->r1},
                                                                  {"R2", &filter->r2}};
    std::vector<std::string> before;
    for (const auto& [caption, p] : parts) {
        before.push_back(RowText(d, caption));
        EXPECT_NE(before.back(), "--") << caption;
    }
    struct Shown {
        const char* sheet;
        const char* result;
    };
    const Shown plots[] = {{"PLL", "FREQ_DOMAIN.LoopGain"},
                           {"PLL", "FREQ_DOMAIN.OutputPhaseNoise"},
                           {"PLL", "TIME_DOMAIN.TransientResponse"},
                           {"PLL", "TIME_DOMAIN.FrequencyError"}};
    auto shownTraces = [&](const Shown& s) {
        PlotDocument* p = PlotOf(d, s.sheet, s.result);
        EXPECT_NE(p, nullptr) << s.result;
        int n = 0;
        for (YAPlotTrace* t = p ? p->traces.head : nullptr; t; t = t->next) n += t->visible;
        return n;
    };
    for (const Shown& s : plots) ASSERT_GT(shownTraces(s), 0) << s.result;
    const auto texts = d.Frames<PlotFormattedText>("Tx Spec");
    ASSERT_EQ(texts.size(), 1u);
    PlotFormattedText& analyserText = *texts[0];
    const std::string analyserLines = analyserText.CopiedText();
    ASSERT_NE(analyserLines, "");

    // 2.5 MHz asks for a C1 of a few hundred femtofarads: refused.
    ASSERT_EQ(filter->loopBandwidth.EnterValue(2500e3, 0, 1), 1);
    ASSERT_TRUE(Logged(d.log, "cannot be built")) << ::testing::PrintToString(d.log.lines);
    auto refused = [&](const char* when) {
        SCOPED_TRACE(when);
        // No part of the design before is shown as this design's, in the
        // list (and so in the report's settings) or on the schematic.
        for (const auto& [caption, p] : parts) {
            EXPECT_TRUE(p->ShowsNoValue()) << caption;
            EXPECT_EQ(RowText(d, caption), "--") << caption;
        }
        // The bandwidth asked for stays shown as typed.
        EXPECT_FALSE(filter->loopBandwidth.ShowsNoValue());
        // No curve of the loop is drawn, and the analyses' results say so.
        for (const Shown& s : plots) EXPECT_EQ(shownTraces(s), 0) << s.result;
        // Nor the analyser's read-outs of a spectrum it could not make.
        EXPECT_TRUE(analyserText.ShowsStaleText());
        EXPECT_EQ(analyserText.CopiedText(), "");
        for (YASymbol* c = d.doc.Models().freqDomain->FirstChild(); c;
             c = d.doc.Models().freqDomain->NextChild(c))
            if (YAResult* r = c->AsResult()) {
                EXPECT_FALSE(r->HasData()) << r->GetName();
            }
    };
    refused("as typed");
    // In place of its read-outs the analyser's frame says why there are none.
    auto drawnText = [&] {
        qw::RecordingContext dc;
        analyserText.Draw(dc, false);
        std::string all;
        for (const qw::RecordedCall& t : dc.Calls("Text")) all += t.text + " ";
        return all;
    };
    const std::string why = drawnText();
    EXPECT_EQ(why.rfind("The design could not be analysed: Error 201: Loop Filter Error - C1 of ", 0), 0u)
        << why;
    EXPECT_NE(why.find("cannot be built"), std::string::npos) << why;
    EXPECT_TRUE(qwtest::RenderPage(*d.Sheet("Tx Spec"),
                                   qwtest::ReviewDir("failures_shown") / "text_frame_not_analysed.png"));
    EXPECT_TRUE(qwtest::RenderPage(*d.Sheet("Schematic"),
                                   qwtest::ReviewDir("results_current") / "refused_filter.png"));
    EXPECT_TRUE(qwtest::RenderPage(*d.Sheet("PLL"),
                                   qwtest::ReviewDir("results_current") / "refused_filter_plots.png"));
    d.doc.RecalcAllCommand();
    refused("after Recalc All");

    // A bandwidth that can be built brings the design back, all of it.
    d.log.lines.clear();
    ASSERT_EQ(filter->loopBandwidth.EnterValue(100e3, 0, 1), 1);
    EXPECT_FALSE(Logged(d.log, "cannot be built")) << ::testing::PrintToString(d.log.lines);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_FALSE(parts[i].second->ShowsNoValue()) << parts[i].first;
        EXPECT_EQ(RowText(d, parts[i].first), before[i]) << parts[i].first;
    }
    for (const Shown& s : plots) EXPECT_GT(shownTraces(s), 0) << s.result;
    EXPECT_FALSE(analyserText.ShowsStaleText());
    EXPECT_EQ(analyserText.CopiedText(), analyserLines);
    EXPECT_EQ(drawnText().find("could not be analysed"), std::string::npos);
}

} // namespace

namespace {

// A transient that fails leaves its plots without a curve, on axes of the
// design as it is: an 868 MHz design's transient is shown; the design then
// moves to 433 MHz, where the simulation stops (the loop, laid out for
// 2.5 MHz, drives the phase detector out of its range). The frequency plot
// must not keep the 820 to 900 MHz axis of the earlier run.
TEST(ResultsCurrent, AFailedTransientLeavesItsPlotsEmptyOnAxesOfTheDesignAsItIs) {
    ProgramData program;
    NewDesign d("ZR412");
    ASSERT_TRUE(d.ok);
    std::shared_ptr<VCOContext> record = LibraryVco("HRF-V868");
    ASSERT_NE(record, nullptr);
    auto band = [&](double lower, double upper, bool vco) {
        QuenwickDoc::Services().runDesignWizard = [=](DesignSpecification& pending) {
            pending.bandLower = lower;
            pending.bandUpper = upper;
            if (vco) UseLibraryVco(pending, "HRF-V868", *record);
            return true;
        };
        EXPECT_TRUE(d.doc.EditDesignProperties());
    };
    band(868.0e6, 868.6e6, true);
    ELO_LoopFilter* filter = CurrentLoopFilter(d.doc.Models().loopFilters.get());
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->loopBandwidth.EnterValue(2500e3, 0, 1), 1);
    ASSERT_FALSE(d.doc.manager->LastRunStopped()) << ::testing::PrintToString(d.log.lines);
    PlotDocument* frequency = PlotOf(d, "PLL", "TIME_DOMAIN.TransientResponse");
    PlotDocument* error = PlotOf(d, "PLL", "TIME_DOMAIN.FrequencyError");
    ASSERT_NE(frequency, nullptr);
    ASSERT_NE(error, nullptr);
    auto curves = [](const PlotDocument& p) {
        int n = 0;
        for (YAPlotTrace* t = p.traces.head; t; t = t->next) n += t->visible;
        return n;
    };
    ASSERT_GT(curves(*frequency), 0);
    ASSERT_GT(frequency->yAxis.start, 800e6);

    band(433.05e6, 434.79e6, false);
    ASSERT_TRUE(d.doc.manager->LastRunStopped());
    ASSERT_TRUE(Logged(d.log, "Volts is out of Phase Detector Range"))
        << ::testing::PrintToString(d.log.lines);
    EXPECT_EQ(curves(*frequency), 0);
    EXPECT_EQ(curves(*error), 0);
    // Time: 0 to the design's Stop Time. Frequency: the channel change from
    // the band's first channel to its last, 433.0625 and 434.7625 MHz, on the
    // axis's own rule: a tenth of the 1.7 MHz span rounds up to steps of
    // 200 kHz, so 433.0 to 434.8 MHz. The title is the design's transient.
    const ELOTimeDomain& transient = *d.doc.Models().timeDomain;
    EXPECT_EQ(frequency->xAxis.start, 0.0);
    EXPECT_GE(frequency->xAxis.stop, transient.stopTime.value);
    EXPECT_LT(frequency->xAxis.stop, 2 * transient.stopTime.value);
    EXPECT_NEAR(frequency->yAxis.start, 433.0e6, 1.0);
    EXPECT_NEAR(frequency->yAxis.stop, 434.8e6, 1.0);
    EXPECT_EQ(frequency->GetTitle(), "Channel Change Transient");
    // The error falls from the 1.7 MHz jump: the log axis reaches its decade.
    EXPECT_EQ(error->yAxis.stop, 1e7);
    EXPECT_TRUE(qwtest::RenderPage(*d.Sheet("PLL"),
                                   qwtest::ReviewDir("failures_said") / "failed_transient_plots.png"));

    // Back at 868 MHz the transient runs again: its curves come back on
    // axes scaled to them.
    band(868.0e6, 868.6e6, false);
    ASSERT_FALSE(d.doc.manager->LastRunStopped()) << ::testing::PrintToString(d.log.lines);
    EXPECT_GT(curves(*frequency), 0);
    EXPECT_GT(curves(*error), 0);
    EXPECT_GT(frequency->yAxis.start, 800e6);
}

// A loop filter that cannot be built stops the run before the sweep: every
// frequency-domain plot is left without curves, on the sweep of the design as
// it is (the loop bandwidth as typed) and on y limits that hold any loop on
// it, never on the axes of the sweep before. A bandwidth that works brings
// the curves back on axes that hold them.
TEST(ResultsCurrent, AFailedLoopLeavesTheFrequencyPlotsEmptyOnAxesOfTheDesignAsItIs) {
    ProgramData program;
    NewDesign d("ZR412");
    ASSERT_TRUE(d.ok);
    struct Plot {
        std::string result;
        PlotDocument* plot;
        RectPlotAxis x;
    };
    // The sheet's own plots, and one of every other result the analysis plots
    // (as a plot frame that the user adds).
    CYADoc* sheet = d.Sheet("PLL");
    ASSERT_NE(sheet, nullptr);
    YADrawOptions options;
    options.worksheet = sheet;
    int row = 0;
    for (const char* result :
         {"FREQ_DOMAIN.RefToOutput", "FREQ_DOMAIN.ModulationResponse", "FREQ_DOMAIN.ReferenceSpurs"}) {
        auto frame = std::make_unique<PlotDocContext>(options, result, "", 0);
        frame->SetRect({2300, -600 * row, 3300, -600 * (row + 1)});
        sheet->Add(std::move(frame));
        ++row;
    }
    std::vector<Plot> plots;
    for (PlotDocContext* f : d.Frames<PlotDocContext>("PLL"))
        if (f->resultName.rfind("FREQ_DOMAIN.", 0) == 0) plots.push_back({f->resultName, f->plot.get(), {}});
    ASSERT_EQ(plots.size(), 5u);
    auto curves = [](const PlotDocument& p) {
        int n = 0;
        for (YAPlotTrace* t = p.traces.head; t; t = t->next) n += t->visible;
        return n;
    };
    // Drawn once, so that the axes are laid out as on screen before they are
    // kept for comparing.
    EXPECT_TRUE(
        qwtest::RenderPage(*sheet, qwtest::ReviewDir("failures_said") / "loop_plots_before_failure.png"));
    for (Plot& p : plots) {
        ASSERT_GT(curves(*p.plot), 0) << p.result;
        p.x = p.plot->xAxis;
    }
    ELOFreqDomain& analysis = *d.doc.Models().freqDomain;
    ELO_LoopFilter* filter = CurrentLoopFilter(d.doc.Models().loopFilters.get());
    ASSERT_NE(filter, nullptr);
    const double bandwidth = filter->loopBandwidth.value;
    const double fmin = analysis.fmin.value;

    ASSERT_EQ(filter->loopBandwidth.EnterValue(2500e3, 0, 1), 1);
    ASSERT_TRUE(d.doc.manager->LastRunStopped());
    // The sweep of 2.5 MHz: a fiftieth of it to fifty times it, in decades.
    EXPECT_EQ(analysis.fmin.value, 1e4);
    EXPECT_EQ(analysis.fmax.value, 1e9);
    // The y limits chosen without a sweep (dB; dBc/Hz; dBc), on each axis's
    // own rounding; the phase axes hold the phase's whole turn.
    const struct {
        const char* result;
        double yStart, yStop, y2Start, y2Stop;
    } expected[] = {
        {"FREQ_DOMAIN.LoopGain", -100, 100, -180, 0},
        {"FREQ_DOMAIN.RefToOutput", -100, 20, -180, 0},
        {"FREQ_DOMAIN.ModulationResponse", -100, 20, -200, 200},
        {"FREQ_DOMAIN.OutputPhaseNoise", -160, -60, 0, 0},
        {"FREQ_DOMAIN.ReferenceSpurs", -100, 0, 0, 0},
    };
    for (const Plot& p : plots) {
        SCOPED_TRACE(p.result);
        EXPECT_EQ(curves(*p.plot), 0);
        const PlotDocument& plot = *p.plot;
        if (p.result == "FREQ_DOMAIN.ReferenceSpurs") {
            // The spurs' offsets: ten multiples of the phase-detector frequency.
            EXPECT_EQ(plot.xAxis.start, -plot.xAxis.stop);
        } else {
            EXPECT_EQ(plot.xAxis.start, 1e4);
            EXPECT_EQ(plot.xAxis.stop, 1e9);
        }
        auto at = std::find_if(std::begin(expected), std::end(expected),
                               [&](const auto& e) { return p.result == e.result; });
        ASSERT_NE(at, std::end(expected)) << "a frequency-domain plot the test does not know";
        EXPECT_EQ(plot.yAxis.start, at->yStart);
        EXPECT_EQ(plot.yAxis.stop, at->yStop);
        if (at->y2Stop > at->y2Start) {
            EXPECT_EQ(plot.y2Axis.start, at->y2Start);
            EXPECT_EQ(plot.y2Axis.stop, at->y2Stop);
        }
    }
    EXPECT_TRUE(qwtest::RenderPage(*sheet, qwtest::ReviewDir("failures_said") / "failed_loop_plots.png"));

    // The bandwidth as it was: the sweep and its curves come back.
    ASSERT_EQ(filter->loopBandwidth.EnterValue(bandwidth, 0, 1), 1);
    ASSERT_FALSE(d.doc.manager->LastRunStopped()) << ::testing::PrintToString(d.log.lines);
    EXPECT_EQ(analysis.fmin.value, fmin);
    for (const Plot& p : plots) {
        SCOPED_TRACE(p.result);
        EXPECT_GT(curves(*p.plot), 0);
        EXPECT_EQ(p.plot->xAxis.start, p.x.start);
        EXPECT_EQ(p.plot->xAxis.stop, p.x.stop);
        // Phase noise and spurs keep the y limits they always take; the gains'
        // y is scaled to the curves anew (its steps follow the labels' room,
        // which the drawing above has changed): it holds them all.
        if (p.result == "FREQ_DOMAIN.OutputPhaseNoise" || p.result == "FREQ_DOMAIN.ReferenceSpurs") continue;
        double low = 1e300, high = -1e300;
        for (YAPlotTrace* t = p.plot->traces.head; t; t = t->next)
            if (t->visible && !t->onY2) t->GetYRange(low, high);
        ASSERT_LT(low, high);
        EXPECT_LE(p.plot->yAxis.start, low);
        EXPECT_GE(p.plot->yAxis.stop, high);
    }
}

} // namespace

namespace {

// The text from `lead` (searched backwards from `anchor`, or forwards when
// there is no anchor) to `end`, read as an engineering number in `unit`; -1
// when there is none.
double ReportNumber(const std::string& report, const std::string& anchor, const std::string& lead,
                    const std::string& end, const char* unit) {
    std::size_t at = anchor.empty() ? report.find(lead) : report.rfind(lead, report.find(anchor));
    if (at == std::string::npos || (!anchor.empty() && report.find(anchor) == std::string::npos)) return -1;
    const std::size_t begin = at + lead.size();
    std::string text = report.substr(begin, report.find(end, begin) - begin);
    double value = -1;
    int errorPos = 0;
    if (!ParseEngineering(0, text, value, unit, errorPos)) return -1;
    return value;
}

// The Kv in the report's settings is the one the loop filter was designed
// with, as the report's VCO Data gives it: also for a chip whose on-chip VCO
// takes its Kv from the chip's Kv table (its stored Kv is 0, which says so).
TEST(ResultsCurrent, TheReportsKvIsTheOneTheLoopIsDesignedWith) {
    ProgramData program;
    const struct {
        const char* chip;
        bool external;
    } cases[] = {{"ZR414", false}, {"ZR411", true}, {"ZR412", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        NewDesign d(c.chip);
        ASSERT_TRUE(d.ok);
        ASSERT_EQ(d.doc.Models().vco->IsExternal(), c.external);
        const std::string report = d.doc.reportDoc->text.TextUtf8();
        const double designKv =
            ReportNumber(report, "(used to design Loop Filter)", " is ", " (used", "Hz/V");
        const double settingsKv = ReportNumber(report, "", "\nKv\t", "\n", "Hz/V");
        EXPECT_GT(designKv, 1e6) << report;
        EXPECT_NEAR(settingsKv, designKv, 0.01 * designKv) << report;
    }
}

} // namespace
