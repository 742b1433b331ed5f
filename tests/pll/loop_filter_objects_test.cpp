// The loop-filter model objects on a fake design: the manager and its filter
// types, the recalculation of each filter from the design's loop gain, the
// Build command, warnings and errors, the op-amp object and the integrated
// filter's mode table. Loop figures are checked against the textbook
// charge-pump loop (Gardner, "Phaselock Techniques", ch. 4): the forward gain
// is Kpd Kv / (j f N) with Kpd = Icp / (2 pi), and at the loop bandwidth
// |G Z| = 1 with the phase margin 180 + arg(G Z).

#include "../framework/param_list_fixture.h"
#include "../support/fake_design_context.h"
#include "../support/test_paths.h"
#include "drawing/design_schematic.h"
#include "drawing/schematic_library.h"
#include "drawing/sub_schematic.h"
#include "elements/object_templates.h"
#include "elements/template_source.h"
#include "framework/eng_numbers.h"
#include "framework/ranges.h"
#include "framework/recalc_manager.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "pll/chip_record.h"
#include "pll/loop_filter_active.h"
#include "pll/loop_filter_integrated.h"
#include "pll/loop_filter_manager.h"
#include "pll/loop_filter_passive.h"
#include "pll/op_amp_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using cd = std::complex<double>;

// Icp 1 mA, Kv 20 MHz/V, N 868.
cd ForwardGain(double f) {
    return 1e-3 / lf::kTwoPi * 20e6 / (cd(0.0, 1.0) * f * 868.0);
}

// Records the message ids the run writes to its log.
struct RecordingLog : qw::LogSink {
    void ClearLog() override { ids.clear(); }
    void LogMessage(int id, const std::string& detail) override {
        ids.push_back(id);
        details.push_back(detail);
    }
    void WriteLine(const std::string&) override {}
    void ShowLog() override { ++shows; }
    std::vector<int> ids;
    std::vector<std::string> details;
    int shows = 0;
};

// Another model object of the design with one numeric parameter, standing in
// for the VCO ("Input Cap."), the PLL ("Icp") or the channel ("Frequency").
class FakeModel : public ELObject {
public:
    FakeModel(YAWorkbookDocObject* document, const char* parameterName, double value)
        : ELObject("FAKE_MODEL", document) {
        DeclareParameter(parameter, parameterName, 1);
        parameter.SetValue(value, 0);
    }
    ELDouble parameter;
};

class TestContext : public qwtest::FakeDesignContext {
public:
    using DesignContext::SetLinks;
    using FakeDesignContext::FakeDesignContext;
};

// A design with the loop-filter templates, a fake context with the loop gain
// above and default loop bandwidth 100 kHz, and the VCO, PLL and channel.
struct Design {
    Design() {
        ReadTemplateSource(qw::ReadFileText(qwtest::SourceDir() / "data/templates/loop_filters.txt"),
                           templates);
        SetTemplateManager(&templates);
        doc.manager.logView = &log;
        context.rules.loopGainTerm = ForwardGain;
        context.rules.defaultLoopBandwidth = 100e3;
        Attach(DesignContext::Model::VCO, vco);
        Attach(DesignContext::Model::PLL, pll);
        Attach(DesignContext::Model::Frequency, channel);
    }
    ~Design() { SetTemplateManager(nullptr); }
    void Attach(DesignContext::Model kind, FakeModel& model) {
        DesignContext::ModelLinks links;
        links.node = &model;
        context.SetLinks(kind, links);
    }
    int Count(int id) const { return static_cast<int>(std::count(log.ids.begin(), log.ids.end(), id)); }

    ELObjTemplateManager templates;
    RecordingLog log;
    qwtest::FakeDesignDocument doc;
    TestContext context{&doc.owner};
    FakeModel vco{&doc.owner, "Input Cap.", 0.0};
    FakeModel pll{&doc.owner, "Icp", 1e-3};
    FakeModel channel{&doc.owner, "Frequency", 915e6};
};

// Open-loop gain and margin of a filter at f.
double GainAt(const ELO_LoopFilter& filter, double f) {
    return std::abs(ForwardGain(f) * filter.GetImpedance(f));
}
double MarginAt(const ELO_LoopFilter& filter, double f) {
    return std::arg(ForwardGain(f) * filter.GetImpedance(f)) * 180.0 / lf::kPi + 180.0;
}

int ThrownId(const std::function<void()>& body) {
    try {
        body();
    } catch (const XRecalc& e) {
        return e.messageId;
    }
    return 0;
}

void Subtree(const EdListRow* row, std::vector<std::string>& out) {
    for (const EdListRow* c = row->children.head; c; c = c->next) {
        out.push_back(c->caption);
        Subtree(c, out);
    }
}

} // namespace

TEST(LoopFilterManager, SwitchesFilterTypesAndShowsTheirRows) {
    Design d;
    listtest::FakeHost host;
    EdListModel list;
    listtest::CreateList(list, &host);
    ELO_LoopFilterManager manager(&d.doc.owner, d.context);
    EXPECT_EQ(d.context.LoopFilterManager(), &manager);
    EXPECT_EQ(manager.filterType, 0);
    ASSERT_NE(dynamic_cast<ELO_LoopFilterP3C*>(manager.Filter()), nullptr);
    EXPECT_EQ(manager.loopFilter.text, "CPP_3C");
    manager.BindTemplate();
    EdListRow* group = list.AddRow(0, "Loop filter");
    manager.AttachListView(group->id, &list);
    ASSERT_NE(manager.loopFilter.row, nullptr);

    // A user of the filter (an analysis) follows it from type to type.
    FakeModel analysis(&d.doc.owner, "x", 0.0);
    YADataLink::Connect(&analysis, manager.Filter(), 0xFFFFFFFFu, 2);

    struct Case {
        int type;
        const char* name;
        int helpId;
        std::vector<std::string> present, absent;
    } cases[] = {
        {1, "CPP_3C", 20101, {"C3", "R2", "Loop Bandwidth"}, {"R3", "Op Amp", "Cz"}},
        {2, "AMP_P2C", 20102, {"R3", "R4", "Op Amp", "V Max"}, {"Cz"}},
        {3, "Integrated", 20103, {"Cz", "R2pl", "Mode"}, {"C3", "R4", "Op Amp"}},
        {1, "CPP_3C", 20101, {"C1", "R1"}, {"R4", "Op Amp", "Cz"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(manager.SetFilterType(c.type, 1));
        EXPECT_EQ(manager.Filter()->GetTypeName(), c.name);
        EXPECT_EQ(manager.loopFilter.text, c.name);
        EXPECT_EQ(manager.loopFilter.row->helpId, c.helpId);
        EXPECT_EQ(CurrentLoopFilter(&manager), manager.Filter());
        ASSERT_NE(manager.Filter()->outputs, nullptr) << c.name;
        EXPECT_EQ(manager.Filter()->outputs->user, &analysis) << c.name;
        std::vector<std::string> rows;
        Subtree(manager.loopFilter.row, rows);
        for (const auto& p : c.present)
            EXPECT_NE(std::find(rows.begin(), rows.end(), p), rows.end()) << c.name << " lacks " << p;
        for (const auto& a : c.absent)
            EXPECT_EQ(std::find(rows.begin(), rows.end(), a), rows.end()) << c.name << " keeps " << a;
    }
    // The same type keeps the object and its values; a damaged type is refused.
    ELO_LoopFilter* kept = manager.Filter();
    kept->loopBandwidth.SetValue(1234.0, 0);
    EXPECT_TRUE(manager.SetFilterType(1, 1));
    EXPECT_EQ(manager.Filter(), kept);
    EXPECT_FALSE(manager.SetFilterType(7, 1));
    EXPECT_EQ(manager.Filter(), kept);
    EXPECT_EQ(manager.Filter()->loopBandwidth.value, 1234.0);
    // The manager's row cannot be edited.
    EXPECT_EQ(manager.UpdateFromView(ELO_LoopFilterManager::kLoopFilterId), 0);
    // The design changes the type through the context's hooks.
    d.context.FilterManagerHooks().setFilterType(2, 1);
    EXPECT_EQ(manager.Filter()->GetTypeName(), "AMP_P2C");
    d.context.FilterManagerHooks().setStoredBandwidth(50e3);
    EXPECT_EQ(manager.reserved2, 50e3);
    manager.AttachListView(0, nullptr);
}

TEST(LoopFilterManager, DesignFileRecordRoundTripsAndRefusesDamagedTypes) {
    Design d;
    qw::Archive out;
    {
        ELO_LoopFilterManager manager(&d.doc.owner, d.context);
        manager.SetFilterType(2, 0);
        auto* active = static_cast<ELO_LoopFilterA_CP*>(manager.Filter());
        active->Recompute(&d.doc.manager, 1);
        active->opAmp.vMax.SetValue(12.0, 0);
        manager.reserved2 = 25e3;
        manager.Serialize(out);
    }
    const std::vector<std::uint8_t> bytes = out.Bytes();
    ELO_LoopFilterManager loaded(&d.doc.owner, d.context);
    qw::Archive in(bytes, "design");
    loaded.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    auto* active = dynamic_cast<ELO_LoopFilterA_CP*>(loaded.Filter());
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(loaded.filterType, 2);
    EXPECT_EQ(loaded.reserved2, 25e3);
    EXPECT_EQ(active->opAmp.vMax.value, 12.0);
    EXPECT_NEAR(active->loopBandwidth.value, 100e3, 1e-6);
    EXPECT_GT(active->c2.value, 0.0);
    EXPECT_NEAR(GainAt(*active, 100e3), 1.0, 1e-9); // the coefficients come back with the parts
    // The filter type field (offset 2 + 4) damaged: refused, the filter stays.
    std::vector<std::uint8_t> damaged = bytes;
    damaged[6] = 9;
    qw::Archive bad(damaged, "design");
    ELO_LoopFilter* before = loaded.Filter();
    EXPECT_THROW(loaded.Serialize(bad), qw::ArchiveError);
    EXPECT_EQ(loaded.Filter(), before);
    // A newer version word, of the manager's record (offset 0) or of the
    // filter's own record after the manager's 18 bytes, is refused.
    for (std::size_t at : {std::size_t{0}, std::size_t{18}}) {
        std::vector<std::uint8_t> newer = bytes;
        ASSERT_EQ(newer[at], 1) << at;
        newer[at] = 2;
        qw::Archive newerIn(newer, "design");
        EXPECT_THROW(loaded.Serialize(newerIn), qw::ArchiveError) << at;
    }
}

TEST(PassiveLoopFilter, RecalculationMeetsTheLoopAndBuildSnapsTheParts) {
    Design d;
    ELO_LoopFilterManager manager(&d.doc.owner, d.context);
    manager.SetFilterType(1, 0);
    auto& f = *static_cast<ELO_LoopFilterP3C*>(manager.Filter());
    f.Recompute(&d.doc.manager, 1);
    // Program defaults: the context's bandwidth, 45 degrees, last pole 10 LBW.
    EXPECT_EQ(f.loopBandwidth.value, 100e3);
    EXPECT_EQ(f.phaseMargin.value, 45.0);
    EXPECT_EQ(f.lastPole.value, 1e6);
    EXPECT_NEAR(GainAt(f, 100e3), 1.0, 1e-9);
    EXPECT_NEAR(MarginAt(f, 100e3), 45.0, 1e-6);
    // The same parts as the closed-form synthesis (hand values in the
    // synthesis tests: C1 10.80 pF, R2 61.96 kohm).
    EXPECT_NEAR(f.c1.value, 10.80e-12, 0.01e-12);
    EXPECT_NEAR(f.r2.value, 61.96e3, 10.0);
    double margin = 0.0;
    EXPECT_NEAR(f.FindLoopBandwidth(&d.doc.manager, &margin) / 100e3, 1.0, 0.01);
    EXPECT_NEAR(margin, 45.0, 0.5);

    // Build: component mode with every part on its series (E24 resistors,
    // E12 capacitors), and the loop recomputed from them at once.
    f.OnBuild();
    EXPECT_EQ(f.Mode(), ELO_LoopFilter::kModeComponents);
    for (ELDouble* r : {&f.r1, &f.r2}) EXPECT_DOUBLE_EQ(r->value, RoundToPreferred(3, r->value));
    for (ELDouble* c : {&f.c1, &f.c2, &f.c3}) EXPECT_DOUBLE_EQ(c->value, RoundToPreferred(2, c->value));
    EXPECT_NEAR(f.c1.value, 10e-12, 1e-18); // 10.80 pF -> 10 pF
    EXPECT_NEAR(f.r2.value, 62e3, 1e-6);    // 61.96 k -> 62 k
    // E12 moves a capacitor by up to 10 %, E24 a resistor by up to 5 %: the
    // crossing may move by that much and the margin by a few degrees.
    EXPECT_NEAR(f.loopBandwidth.value / 100e3, 1.0, 0.10);
    EXPECT_NEAR(f.phaseMargin.value, 45.0, 3.0);
    EXPECT_NEAR(GainAt(f, f.loopBandwidth.value), 1.0, 0.02);
    // The snapped zero and poles follow from the parts.
    EXPECT_NEAR(f.zeroLoc.value, 1.0 / (lf::kTwoPi * f.r1.value * f.c2.value), 1e-6);
    // Build again changes nothing.
    const double c2 = f.c2.value;
    f.c2.SetValue(c2 * 1.01, 0);
    f.OnBuild();
    EXPECT_EQ(f.c2.value, c2 * 1.01);
}

TEST(PassiveLoopFilter, ModesWarningsAndErrors) {
    Design d;
    ELO_LoopFilterManager manager(&d.doc.owner, d.context);
    manager.SetFilterType(1, 0);
    auto& f = *static_cast<ELO_LoopFilterP3C*>(manager.Filter());
    f.Recompute(&d.doc.manager, 1);

    // Zero and pole mode without the user's mark goes back to mode 1.
    f.specify.SelectId(2);
    f.Recompute(&d.doc.manager, 1);
    EXPECT_EQ(f.Mode(), 1);
    // As the user's choice it stays; the margin follows the zero and pole.
    f.specify.SelectId(2);
    f.specify.flags |= ELModel::UserChoice | ELModel::Unlinked;
    f.UpdateLinkStates(false);
    f.poleLoc.SetValue(300e3, 0);
    f.Recompute(&d.doc.manager, 1);
    EXPECT_EQ(f.Mode(), 2);
    const double expected = (std::atan(100e3 / f.zeroLoc.value) - std::atan(100e3 / 300e3) -
                             std::atan(100e3 / f.lastPole.value)) *
                            180.0 / lf::kPi;
    EXPECT_NEAR(f.phaseMargin.value, expected, 1e-9);
    EXPECT_NEAR(MarginAt(f, 100e3), expected, 1e-6);
    // Pole at the last pole: an error naming the part, not a silent design.
    f.poleLoc.SetValue(f.lastPole.value, 0);
    EXPECT_EQ(ThrownId([&] { f.Recompute(&d.doc.manager, 1); }), 210);

    // Back to mode 1; a phase margin above 90 is refused.
    f.specify.SelectId(1);
    f.specify.flags &= ~(ELModel::UserChoice | ELModel::Unlinked);
    f.UpdateLinkStates(false);
    const double marginBefore = f.phaseMargin.value;
    EXPECT_EQ(f.phaseMargin.EnterValue(91.0, 1, 1), 0);
    EXPECT_EQ(f.phaseMargin.value, marginBefore);

    // A VCO input capacitance above the C3' the design needs (4.93 pF): the
    // warning is logged and the recalculation goes on with C3 = 1 fF.
    d.vco.parameter.SetValue(5e-12, 0);
    const int warnings = d.doc.manager.warningCount;
    EXPECT_NO_THROW(f.Recompute(&d.doc.manager, 1));
    EXPECT_EQ(f.c3.value, ELO_LoopFilterP3C::kSmallestC3);
    EXPECT_EQ(d.Count(214), 1);
    EXPECT_EQ(d.doc.manager.warningCount, warnings + 1);
    EXPECT_NEAR(f.c1.value, 10.80e-12, 0.01e-12);
    {
        // The detail states the loop the parts give: found here by bisection
        // of |G Z| = 1 in log frequency, independently of the program's search.
        double lo = 1e3, hi = 1e7;
        for (int i = 0; i < 200; ++i) {
            const double mid = std::sqrt(lo * hi);
            (GainAt(f, mid) > 1.0 ? lo : hi) = mid;
        }
        const double fc = std::sqrt(lo * hi), pm = MarginAt(f, fc);
        EXPECT_LT(pm, 45.0); // less margin than asked for
        const std::string& detail = d.log.details.back();
        double shownF = 0, shownPm = 0;
        char prefix = 0;
        ASSERT_EQ(std::sscanf(detail.c_str(), " - loop as analysed: crossover %lf%cHz, phase margin %lf deg",
                              &shownF, &prefix, &shownPm),
                  3)
            << detail;
        ASSERT_EQ(prefix, 'k') << detail;
        EXPECT_NEAR(shownF * 1e3, fc, 0.006 * fc) << detail;
        EXPECT_NEAR(shownPm, pm, 0.06) << detail;
    }
    d.vco.parameter.SetValue(0.0, 0);

    // Component mode takes the parts as they stand, but not a zero part.
    f.specify.SelectId(3);
    f.specify.flags |= ELModel::UserChoice;
    f.UpdateLinkStates(false);
    const double c2 = f.c2.value;
    f.c2.SetValue(0.0, 0);
    EXPECT_EQ(ThrownId([&] { f.Recompute(&d.doc.manager, 1); }), 210);
    f.c2.SetValue(c2, 0);
    f.specify.SelectId(1);
    f.specify.flags &= ~(ELModel::UserChoice | ELModel::Unlinked);
    f.UpdateLinkStates(false);

    // No loop gain at all: error 211.
    d.context.rules.loopGainTerm = [](double) { return cd(0.0, 0.0); };
    EXPECT_EQ(ThrownId([&] { f.Recompute(&d.doc.manager, 1); }), 211);
    // A loop still above 0 dB at 1 GHz (component mode): 1 Hz and warning 213.
    d.context.rules.loopGainTerm = [](double f) { return cd(0.0, -1e30 / f); };
    f.specify.SelectId(3);
    f.specify.flags |= ELModel::UserChoice;
    f.UpdateLinkStates(false);
    f.Recompute(&d.doc.manager, 1);
    EXPECT_EQ(f.loopBandwidth.value, 1.0);
    EXPECT_EQ(d.Count(213), 1);
}

TEST(PassiveLoopFilter, ResistorSwitchesLeaveTheirNoiseOut) {
    Design d;
    ELO_LoopFilterManager manager(&d.doc.owner, d.context);
    manager.SetFilterType(1, 0);
    auto& f = *static_cast<ELO_LoopFilterP3C*>(manager.Filter());
    f.Recompute(&d.doc.manager, 1);
    const double both = f.GetNoiseDensity(50e3);
    f.r1.flags |= ELDouble::Checked;
    f.UpdateCoefficients();
    const double r2Only = f.GetNoiseDensity(50e3);
    f.r2.flags |= ELDouble::Checked;
    f.UpdateCoefficients();
    EXPECT_GT(both, r2Only);
    EXPECT_GT(r2Only, 0.0);
    EXPECT_EQ(f.GetNoiseDensity(50e3), 0.0);
}

TEST(ActiveLoopFilter, GainResistorsComeBeforeTheSynthesis) {
    Design d;
    d.context.spec.chipRecord = std::make_unique<SynthChipContext>();
    d.context.spec.chipRecord->cpOutMax.value = 3.3;
    d.vco.parameter.SetValue(5e-12, 0);
    struct Case {
        double tuningVoltage;
        double r4; // E12 of (g - 1) 1 kohm with g = max(1.2, Vt / (0.7 x 3.3 V))
    } cases[] = {{2.5, 220.0}, {12.0, 3900.0}, {20.0, 8200.0}};
    for (const Case& c : cases) {
        ELO_LoopFilterManager manager(&d.doc.owner, d.context);
        manager.SetFilterType(2, 0);
        auto& f = *static_cast<ELO_LoopFilterA_CP*>(manager.Filter());
        d.context.rules.tuningVoltageAtMax = c.tuningVoltage;
        f.Recompute(&d.doc.manager, 1);
        EXPECT_EQ(f.r3.value, 1000.0);
        EXPECT_NEAR(f.r4.value, c.r4, 1e-9);
        // One recalculation: the parts shown belong to the gain shown.
        EXPECT_NEAR(GainAt(f, 100e3), 1.0, 1e-9) << c.tuningVoltage;
        EXPECT_NEAR(MarginAt(f, 100e3), 45.0, 1e-6) << c.tuningVoltage;
        EXPECT_NEAR(f.coefficients.gain, 1.0 + c.r4 / 1000.0, 1e-12);
        // R2 from Cin: min(1/(8 pi 241.4 kHz 5 pF), 1 k) = 1 k on E12.
        EXPECT_EQ(f.r2.value, 1000.0);
    }
}

TEST(ActiveLoopFilter, BuildNoiseAndOffsets) {
    Design d;
    ELO_LoopFilterManager manager(&d.doc.owner, d.context);
    manager.SetFilterType(2, 0);
    auto& f = *static_cast<ELO_LoopFilterA_CP*>(manager.Filter());
    f.Recompute(&d.doc.manager, 1);
    ASSERT_NEAR(GainAt(f, 100e3), 1.0, 1e-9);
    f.OnBuild();
    for (ELDouble* r : {&f.r1, &f.r2, &f.r3, &f.r4})
        EXPECT_DOUBLE_EQ(r->value, RoundToPreferred(3, r->value));
    for (ELDouble* c : {&f.c1, &f.c2, &f.c3}) EXPECT_DOUBLE_EQ(c->value, RoundToPreferred(2, c->value));
    EXPECT_NEAR(f.loopBandwidth.value / 100e3, 1.0, 0.10);
    EXPECT_NEAR(f.phaseMargin.value, 45.0, 3.0);

    // The noise is the circuit's (checked in the synthesis tests) with the
    // op-amp's figures: an ideal op-amp adds nothing to the resistors' noise.
    const double resistorsOnly = f.GetNoiseDensity(10e3);
    f.opAmp.voltageNoise.SetValue(10e-9, 0);
    const double withEn = f.GetNoiseDensity(10e3);
    const double w = lf::kTwoPi * 10e3;
    const double rc = 1.0 + std::pow(w * f.coefficients.t3, 2);
    const double g = f.coefficients.gain;
    EXPECT_NEAR((withEn - resistorsOnly) / (g * g * 1e-16 / rc), 1.0, 1e-9);

    // Offsets: |bias| + |offset current|, added in the leakage's direction.
    f.opAmp.biasCurrent.SetValue(-8e-9, 0);
    f.opAmp.offsetCurrent.SetValue(2e-9, 0);
    EXPECT_DOUBLE_EQ(f.GetOpAmpOffset(), 10e-9);
    struct Case {
        double leakage, expected;
    } cases[] = {{1e-9, 11e-9}, {-1e-9, -11e-9}, {0.0, 10e-9}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(f.AddOpAmpOffset(c.leakage), c.expected);
    ELO_LoopFilterP3C passive(&d.doc.owner, d.context);
    EXPECT_EQ(passive.AddOpAmpOffset(-1e-9), -1e-9);
    EXPECT_EQ(passive.GetOpAmpOffset(), 0.0);
}

TEST(OpAmpObject, ModelChoicesRailsAndErrors) {
    Design d;
    ELO_OpAmp amp(&d.doc.owner, d.context);
    amp.BindTemplate();
    amp.UpdateParameterStates();
    EXPECT_EQ(amp.opAmpChoice.text, "ideal");
    // Custom values stay in the custom record; "ideal" zeroes every noise,
    // offset and bias value and keeps the rails.
    amp.CustomRecord().VNoise.SetValue(7e-9);
    amp.CustomRecord().IBias.SetValue(3e-9);
    amp.opAmpChoice.SelectText("custom", 1);
    ASSERT_TRUE(amp.ApplyModelChoice());
    EXPECT_EQ(amp.voltageNoise.value, 7e-9);
    EXPECT_EQ(amp.biasCurrent.value, 3e-9);
    amp.vMax.SetValue(5.0, 0);
    amp.vMin.SetValue(0.0, 0);
    ASSERT_EQ(amp.opAmpChoice.SetTextValue("ideal", 1), 1);
    for (ELDouble* p : {&amp.voltageNoise, &amp.currentNoise, &amp.offsetVoltage, &amp.offsetCurrent,
                        &amp.biasCurrent, &amp.vnCorner, &amp.inCorner})
        EXPECT_EQ(p->value, 0.0) << p->name;
    EXPECT_EQ(amp.vMax.value, 5.0);
    EXPECT_EQ(amp.vMin.value, 0.0);
    // A library model that cannot be loaded is refused without a message.
    std::vector<std::string> names{"NoSuchAmp"};
    amp.opAmpChoice.SetOptions(&names, 1);
    amp.opAmpChoice.SelectText("ideal", 1);
    EXPECT_EQ(amp.opAmpChoice.SetTextValue("NoSuchAmp", 1), 0);
    EXPECT_EQ(amp.opAmpChoice.text, "ideal");
    // V Min at or above V Max: error 233.
    amp.vMin.SetValue(5.0, 0);
    EXPECT_EQ(ThrownId([&] { amp.Recompute(&d.doc.manager, 0); }), 233);
    // The rails come from the design's supplies.
    d.context.spec.opAmpSupplyPos = 9.0;
    d.context.spec.opAmpSupplyNeg = -3.0;
    d.context.spec.changeFlags = DesignSpecification::NewDesign;
    amp.Recompute(&d.doc.manager, 0);
    EXPECT_EQ(amp.vMax.value, 9.0);
    EXPECT_EQ(amp.vMin.value, -3.0);
}

TEST(OpAmpObject, LibraryNamesFromAFileStayInTheOpAmpFolder) {
    struct Case {
        const char* stored;
        const char* title;
    } cases[] = {{"OpAmps.lib", "OpAmps.lib"},
                 {"../../etc/passwd", "passwd"},
                 {"C:\\Program Files\\amps\\Low Noise.lib", "Low Noise.lib"},
                 {"/abs/path/x.lib", "x.lib"},
                 {"..", ""},
                 {"dir/", ""},
                 {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(ELO_OpAmp::LibraryTitle(c.stored), c.title) << c.stored;
}

TEST(OpAmpObject, RailChecksDecideWhenAStepIsShortened) {
    Design d;
    ELO_OpAmp amp(&d.doc.owner, d.context);
    amp.vMax.SetValue(5.0, 0);
    amp.vMin.SetValue(0.0, 0);
    EXPECT_EQ(amp.StartTransient(5.0005), 0); // outside the closed range
    EXPECT_EQ(amp.outputState, ELO_OpAmp::kAtUpperRail);
    ASSERT_EQ(amp.StartTransient(2.5), 1);
    EXPECT_EQ(amp.outputState, ELO_OpAmp::kLinear);

    // 0.5 mV above V Max at the end of a step: saturates there, no shorter step.
    ELO_OpAmp::StepControl step{1e-6, 0, 0, 0.0};
    amp.lastOutput = 4.9;
    EXPECT_EQ(amp.CheckLinear(5.0005, &step), 1);
    EXPECT_EQ(amp.outputState, ELO_OpAmp::kAtUpperRail);
    EXPECT_EQ(amp.railVoltage, 5.0005);
    EXPECT_EQ(step.reject, 0);
    // Falling back below the rail by less than the tolerance on a first try:
    // linear again without shortening.
    amp.railVoltage = 5.0;
    EXPECT_EQ(amp.CheckLeaveSaturation(4.9995, &step), 1);
    EXPECT_EQ(amp.outputState, ELO_OpAmp::kLinear);

    // Overshooting the rail from 4.8 V to 5.2 V in 1 us: the step that just
    // reaches 5 V is (5 - 4.8) / (5.2 - 4.8) x 1 us = 0.5 us, then shrunk by
    // the retries so far (linear check: odd 3..19 by 1 - e/20, other odd
    // halve, even keep; saturation check: odd 3..19 by 1 - e/20, odd from 21
    // halve, others keep).
    struct Case {
        int retries;
        double linear, saturated;
    } cases[] = {{0, 0.5e-6, 0.5e-6},     {1, 0.25e-6, 0.5e-6},     {2, 0.5e-6, 0.5e-6},
                 {3, 0.425e-6, 0.425e-6}, {19, 0.025e-6, 0.025e-6}, {21, 0.25e-6, 0.25e-6},
                 {22, 0.5e-6, 0.5e-6}};
    for (const Case& c : cases) {
        amp.StartTransient(2.5);
        amp.lastOutput = 4.8;
        ELO_OpAmp::StepControl s{1e-6, c.retries, 0, 0.0};
        EXPECT_EQ(amp.CheckLinear(5.2, &s), 0);
        EXPECT_EQ(s.reject, 1);
        EXPECT_NEAR(s.retryStep, c.linear, 1e-15) << c.retries;
        // Saturated and leaving the rail (held at 5 V here) far too fast: the
        // step back to the rail voltage is again 0.5 us before the shrink.
        amp.outputState = ELO_OpAmp::kAtLowerRail;
        amp.railVoltage = 5.0;
        ELO_OpAmp::StepControl t{1e-6, c.retries, 0, 0.0};
        EXPECT_EQ(amp.CheckLeaveSaturation(5.2, &t), 0);
        EXPECT_NEAR(t.retryStep, c.saturated, 1e-15) << c.retries;
    }
    // Without a step in progress a rejection has nothing to shorten.
    amp.StartTransient(2.5);
    amp.lastOutput = 4.8;
    EXPECT_EQ(amp.CheckLinear(5.2, nullptr), 0);

    // A rejected trial step leaves the saturation state as it was.
    amp.StartTransient(2.5);
    const ELO_OpAmp::TransientState before = amp.SaveTransientState();
    amp.lastOutput = 4.99;
    amp.CheckLinear(5.0005, &step);
    ASSERT_EQ(amp.outputState, ELO_OpAmp::kAtUpperRail);
    amp.RestoreTransientState(before);
    EXPECT_EQ(amp.outputState, ELO_OpAmp::kLinear);
    EXPECT_EQ(amp.lastOutput, 0.0);
}

namespace {

// The authored mode table of the chip with the on-chip filter, parsed with the
// chip-data fields that the loop-filter templates declare.
std::unique_ptr<LibraryObject> AuthoredModeTable(ELObjTemplateManager& templates) {
    const std::string text =
        qw::ReadFileText(qwtest::SourceDir() / "data/libraries/auxData/loop_filters.txt");
    const std::size_t begin = text.find(".model \"ZR414\"");
    const std::size_t end = text.find(".endmodel", begin);
    std::string model = text.substr(begin, end + 9 - begin) + "\n";
    ReadTemplateSource(qw::ReadFileText(qwtest::SourceDir() / "data/templates/loop_filters.txt"), templates);
    auto object = std::make_unique<LibraryObject>("ChipData");
    object->BindTemplate(templates.Find("ChipData"));
    std::string errors;
    EXPECT_TRUE(object->ParseModel(&model, errors)) << errors;
    return object;
}

} // namespace

TEST(IntegratedLoopFilter, ModeRowsFromTheChipTable) {
    ELObjTemplateManager chipData;
    Design d;
    d.context.auxData = AuthoredModeTable(chipData);
    d.context.spec.chipCode = 4140;
    d.context.spec.vcoDivider = 1;
    d.context.spec.changeFlags = DesignSpecification::NewDesign;
    // The loop gain of the chip at 915 MHz: N = 915 / 26 = 35.19 and the main
    // Kv of its VCO's table, 82.5 MHz/V.
    auto icp = [&] { return d.pll.parameter.value; };
    d.context.rules.loopGainTerm = [&](double f) {
        return icp() / lf::kTwoPi * 82.5e6 / (cd(0.0, 1.0) * f * (915.0 / 26.0));
    };
    ELO_LoopFilterManager manager(&d.doc.owner, d.context);
    manager.SetFilterType(3, 0);
    auto& f = *static_cast<ELO_LoopFilterIntegrated*>(manager.Filter());
    f.LoadTables();
    EXPECT_EQ(f.table.RowCount(), 3);
    // The main sensitivity is the VCO's item of the same chip data (read by
    // the VCO's area); here it is given as the chip's data gives it.
    const double vcoKv[] = {860e6, 110e6, 900e6, 90e6, 930e6, 75e6, 960e6, 60e6};
    f.table.kvTable.dimension(8);
    for (int i = 0; i < 8; ++i) f.table.kvTable[i] = vcoKv[i];

    // Expected crossings from an independent nodal model of the two paths
    // (a throwaway calculation of the circuits the table's comment names):
    // 31.30 kHz / 58.33 deg, 76.55 kHz / 59.03 deg, 200.2 kHz / 59.35 deg.
    struct Case {
        double dataRate;
        const char* mode;
        double icp, lbw, pm;
    } cases[] = {{9600, "Narrow", 0.5e-3, 31.30e3, 58.33},
                 {10000, "Narrow", 0.5e-3, 31.30e3, 58.33},
                 {38400, "Medium", 1e-3, 76.55e3, 59.03},
                 {250000, "Wide", 2e-3, 200.2e3, 59.35},
                 {1e6, "Wide", 2e-3, 200.2e3, 59.35}}; // above every DRmax: the last mode
    for (const Case& c : cases) {
        d.context.spec.dataRate = c.dataRate;
        f.Recompute(&d.doc.manager, 1);
        EXPECT_EQ(f.data.text, c.mode) << c.dataRate;
        EXPECT_EQ(d.pll.parameter.value, c.icp) << c.dataRate;
        EXPECT_NEAR(f.loopBandwidth.value / c.lbw, 1.0, 0.01) << c.dataRate;
        EXPECT_NEAR(f.phaseMargin.value, c.pm, 0.5) << c.dataRate;
        const double fc = f.loopBandwidth.value;
        EXPECT_NEAR(std::abs(f.ForwardGain(fc) * f.GetImpedance(fc)), 1.0, 0.01);
    }
    // KvLPF / KvTable at 915 MHz: 16.5 / 82.5.
    EXPECT_NEAR(f.coefficients.kvRatio, 0.2, 1e-12);

    // The same chip keeps the loaded table; another chip reloads it.
    f.table.drMax[0] = 1.0;
    f.LoadTables();
    EXPECT_EQ(f.table.drMax[0], 1.0);
    d.context.spec.chipCode = 4141;
    f.LoadTables();
    EXPECT_EQ(f.table.drMax[0], 10000.0);

    // Manual: the typed values stay across recalculations, the PLL's Icp can
    // be edited.
    f.design.SelectId(ELO_LoopFilterIntegrated::kManual);
    f.design.flags |= ELModel::UserChoice;
    ASSERT_EQ(f.UpdateFromView(ELO_LoopFilterIntegrated::kDesign), 1);
    EXPECT_EQ(f.data.text, "Manual");
    EXPECT_TRUE(d.pll.parameter.Has(ELDouble::Editable));
    f.cz.SetValue(10e-9, 0);
    f.Recompute(&d.doc.manager, 1);
    EXPECT_EQ(f.cz.value, 10e-9);
    EXPECT_EQ(f.data.text, "Manual");
    // No pump current in the PLL: no loop gain.
    d.pll.parameter.SetValue(0.0, 0);
    EXPECT_EQ(ThrownId([&] { f.Recompute(&d.doc.manager, 0); }), 211);
}

TEST(IntegratedLoopFilter, WithoutChipDataTheValuesStand) {
    Design d;
    d.context.spec.chipCode = 4140;
    d.context.spec.changeFlags = DesignSpecification::NewDesign;
    ELO_LoopFilterManager manager(&d.doc.owner, d.context);
    manager.SetFilterType(3, 0);
    auto& f = *static_cast<ELO_LoopFilterIntegrated*>(manager.Filter());
    EXPECT_NO_THROW(f.Recompute(&d.doc.manager, 1));
    EXPECT_EQ(f.data.text, "Manual");
    EXPECT_GT(f.loopBandwidth.value, 1.0);
    EXPECT_EQ(f.SupportsTransient(), false);
}

TEST(LoopFilterManager, BindsTheComponentValuesToTheSchematicCells) {
    Design d;
    const YASchematicLib circuits((qwtest::StageDir() / "res" / "schdat.lib").string());
    const YASchematicLib chips((qwtest::StageDir() / "res" / "schChipDat.lib").string());
    ASSERT_NE(circuits.Find("CPP_3C"), nullptr) << circuits.path;
    ASSERT_NE(circuits.Find("Amplified_P2C"), nullptr);
    QorSchematic sheet(&d.doc, &chips, &circuits);
    ELO_LoopFilterManager manager(&d.doc.owner, d.context);
    manager.SetSchematic(&sheet);
    d.context.spec.changeFlags = DesignSpecification::NewDesign;

    // A new design binds the passive filter's parts to the cell's value labels
    // and clears the cell's reload mark, so the next run does not bind again.
    manager.SetFilterType(1, 0);
    auto& passive = *static_cast<ELO_LoopFilterP3C*>(manager.Filter());
    sheet.reloadedCells |= QorSchematic::kLoopFilterCell;
    passive.Recompute(&d.doc.manager, 0);
    EXPECT_EQ(sheet.reloadedCells & QorSchematic::kLoopFilterCell, 0);
    for (const auto& [designator, p] : {std::pair<const char*, ELDouble*>{"R1", &passive.r1},
                                        {"R2", &passive.r2},
                                        {"C1", &passive.c1},
                                        {"C2", &passive.c2},
                                        {"C3", &passive.c3}}) {
        ELStringView* label = sheet.loopFilter->ShowComponent(designator, 1);
        ASSERT_NE(label, nullptr) << designator;
        EXPECT_EQ(label->source, p) << designator;
        EXPECT_EQ(label->GetText(), p->GetText()) << designator;
    }
    passive.AttachSchematicLabels(sheet.loopFilter.get(), 0);
    EXPECT_EQ(sheet.loopFilter->ShowComponent("R1", 1)->source, nullptr);

    // The active filter on its own cell: all seven parts.
    SchematicSpecification spec;
    spec.loopFilterTypeName = "Amplified_P2C";
    sheet.UpdateFromSpecification(spec);
    manager.SetFilterType(2, 0);
    auto& active = *static_cast<ELO_LoopFilterA_CP*>(manager.Filter());
    active.Recompute(&d.doc.manager, 0);
    for (const auto& [designator, p] : {std::pair<const char*, ELDouble*>{"R1", &active.r1},
                                        {"R2", &active.r2},
                                        {"R3", &active.r3},
                                        {"R4", &active.r4},
                                        {"C1", &active.c1},
                                        {"C2", &active.c2},
                                        {"C3", &active.c3}}) {
        ELStringView* label = sheet.loopFilter->ShowComponent(designator, 1);
        ASSERT_NE(label, nullptr) << designator;
        EXPECT_EQ(label->source, p) << designator;
    }
}

TEST(LoopFilterManager, ImpedanceSweepsDesignValuesAndTheBuildBroadcast) {
    Design d;
    ELO_LoopFilterManager manager(&d.doc.owner, d.context);
    manager.SetFilterType(1, 0);
    ELO_LoopFilter& f = *manager.Filter();
    f.Recompute(&d.doc.manager, 1);
    YALogarithmicRange range(10.0, 10e6, 10);
    Vector<std::complex<double>> z;
    f.FillImpedance(range, z);
    ASSERT_EQ(z.size, range.GetCount());
    for (int i = 0; i < z.size; ++i) {
        const std::complex<double> at = f.GetImpedance(range.PointValue(i));
        EXPECT_NEAR(std::abs(z[i] - at) / std::abs(at), 0.0, 1e-12) << i;
    }

    LoopDesignValues v;
    f.GetDesignValues(v);
    EXPECT_EQ(v.loopBandwidth, 100e3);
    EXPECT_EQ(v.mode, 1);
    EXPECT_EQ(v.phaseMargin, 45.0);
    EXPECT_EQ(v.zero, f.zeroLoc.value);
    EXPECT_EQ(v.pole, f.poleLoc.value);
    EXPECT_EQ(v.lastPole, 1e6);
    EXPECT_EQ(v.hasLastPole, 1);

    // The document's tree broadcast reaches the filter through the manager.
    manager.VisitTree(ELO_LoopFilter::kBuildEvent, 0);
    auto& p = static_cast<ELO_LoopFilterP3C&>(f);
    EXPECT_NEAR(p.r2.value, 62e3, 1e-6);
    EXPECT_NEAR(p.c1.value, 10e-12, 1e-18);
}

TEST(PassiveLoopFilter, ParameterStatesFollowTheDesignMode) {
    Design d;
    ELO_LoopFilterManager manager(&d.doc.owner, d.context);
    manager.SetFilterType(1, 0);
    auto& f = *static_cast<ELO_LoopFilterP3C*>(manager.Filter());
    auto state = [](const ELDouble& p) {
        return std::string(p.Has(ELDouble::Editable) ? "E" : "-") + (p.Has(ELDouble::Linkable) ? "P" : "-");
    };
    struct Case {
        int mode;
        std::vector<std::string> design; // LBW, PM, zero, pole, last pole
        std::vector<std::string> parts;  // C1, C2, C3, R1, R2
    } cases[] = {
        {1, {"EP", "EP", "--", "--", "EP"}, {"--", "--", "--", "--", "EP"}},
        {2, {"--", "--", "E-", "E-", "E-"}, {"--", "--", "--", "--", "EP"}},
        {3, {"--", "--", "--", "--", "--"}, {"E-", "E-", "E-", "E-", "E-"}},
    };
    for (const Case& c : cases) {
        f.specify.SelectId(c.mode);
        // The user's choice of mode (the list marks it before the posted
        // recalculation runs) arrives through UpdateFromView.
        f.specify.flags |= ELModel::UserChoice;
        ASSERT_EQ(f.UpdateFromView(ELO_LoopFilter::kSpecify), 1);
        std::vector<std::string> design, parts;
        for (const ELDouble* p : {&f.loopBandwidth, &f.phaseMargin, &f.zeroLoc, &f.poleLoc, &f.lastPole})
            design.push_back(state(*p));
        for (const ELDouble* p : {&f.c1, &f.c2, &f.c3, &f.r1, &f.r2}) parts.push_back(state(*p));
        EXPECT_EQ(design, c.design) << c.mode;
        EXPECT_EQ(parts, c.parts) << c.mode;
    }
}
