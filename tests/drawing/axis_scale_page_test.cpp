/*
 * Tests the axis scale dialog page against a headless presenter that records messages instead of
 * showing them. Each test builds an AxisSettings record, opens a page on it with OnInitDialog,
 * then drives it through UpdateFromView, OnSpin and the mode handlers (OnCentreSpan, OnStartStop,
 * OnNumberOfDivisions, OnLogarithmicScale). It checks field values, control states and the message
 * texts collected. The page writes back into the record it was built from: OnInitDialog repairs
 * it, and SaveToRecord or OnKillActive store the edits, which the last test applies to a
 * RectPlotAxis.
 */
#include "drawing/axis_scale_page.h"

#include "platform/ui_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <string>
#include <vector>

namespace {

using Page = AxisScalePage;

// Builds a linear record that opens in start/stop mode with autoscale on; byCount makes the
// division count, not the scale per division, the typed value.
AxisSettings Linear(double start, double stop, double scalePerDivision, bool byCount = false,
                    int divisions = 10) {
    AxisSettings s;
    s.startOrCentre = start;
    s.stopOrSpan = stop;
    s.scalePerDivision = scalePerDivision;
    s.divisionsByCount = byCount ? 1 : 0;
    s.divisions = divisions;
    // Autoscale starts on so the tests can see typed scale edits turn it off.
    s.autoScale = 1;
    return s;
}

struct AxisPage : ::testing::Test {
    // Clears the presenter's message list so each test sees only the messages it caused.
    AxisPage() { Messages().clear(); }
    static std::vector<qw::MessageRequest>& Messages() { return qw::GetHeadlessPresenter().messages; }
    // Keeps only each message's text, in order, so expectations compare plain strings.
    static std::vector<std::string> Texts() {
        std::vector<std::string> t;
        for (const auto& m : Messages()) t.push_back(m.text);
        return t;
    }
};

TEST_F(AxisPage, OpeningRepairsTheRecordAndSetsTheControls) {
    AxisSettings s = Linear(0.0, 10.0, 3.0);
    s.minorTicsLog = 5; // repaired to 0
    Page page(s);
    page.OnInitDialog();
    // 10 / 3 rounds to 3 divisions; the scale per division stays as entered.
    EXPECT_DOUBLE_EQ(page.Value(Page::kDivisions), 3.0);
    EXPECT_DOUBLE_EQ(page.Value(Page::kScalePerDivision), 3.0);
    // On a linear scale the spin step is the scale per division.
    EXPECT_DOUBLE_EQ(page.spinUnit, 3.0);
    EXPECT_DOUBLE_EQ(page.Value(Page::kCentre), 5.0);
    EXPECT_DOUBLE_EQ(page.Value(Page::kSpan), 10.0);
    EXPECT_DOUBLE_EQ(page.Value(Page::kMinorTics), 0.0);
    // The repair made at opening reaches the caller's record, not just the page.
    EXPECT_EQ(s.minorTicsLog, 0);
    EXPECT_FALSE(page.State(Page::kEditMinorTics).enabled);
    EXPECT_TRUE(page.State(Page::kEditCentre).readOnly);
    EXPECT_FALSE(page.State(Page::kEditStart).readOnly);
    EXPECT_FALSE(page.State(Page::kSpinCentre).enabled);
    EXPECT_TRUE(page.State(Page::kEditDivisions).readOnly);
    EXPECT_FALSE(page.State(Page::kSpinDivisions).enabled);

    // Switching to a count and typing 4 gives 2.5 per division.
    page.OnNumberOfDivisions();
    // In count mode the division count becomes editable and the scale per division is derived from
    // it: span 10 over 4 divisions gives 2.5.
    EXPECT_FALSE(page.State(Page::kEditDivisions).readOnly);
    EXPECT_TRUE(page.State(Page::kEditScalePerDivision).readOnly);
    // UpdateFromView returns 1 when the value is accepted and 0 when it is refused.
    EXPECT_EQ(page.UpdateFromView(Page::kDivisions, 4.0), 1);
    EXPECT_DOUBLE_EQ(page.Value(Page::kScalePerDivision), 2.5);

    // A logarithmic record opens with the minor tics and without the
    // centre/span and division controls.
    AxisSettings log;
    log.logarithmic = 1;
    log.startOrCentre = 10.0;
    log.stopOrSpan = 1e4;
    log.minorTicsLog = 3;
    Page logPage(log);
    logPage.OnInitDialog();
    EXPECT_EQ(logPage.logarithmic, 1);
    EXPECT_TRUE(logPage.State(Page::kEditMinorTics).enabled);
    EXPECT_FALSE(logPage.State(Page::kRadioCentreSpan).enabled);
    EXPECT_FALSE(logPage.State(Page::kEditDivisions).enabled);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(AxisPage, TypedValuesAreCheckedWithTheirMessages) {
    AxisSettings s = Linear(0.0, 10.0, 1.0);
    Page page(s);
    page.OnInitDialog();
    struct Case {
        int id;
        double value;
        const char* message;
    };
    // Each refused value must produce exactly its one message and leave the field's previous value
    // in place.
    const Case refused[] = {
        {Page::kSpan, 0.0, "Span must be > 0"},
        {Page::kScalePerDivision, -1.0, "Scale / Division must be > 0"},
        {Page::kDivisions, 51.0, "Number of divisions must be between 1 and 50"},
        {Page::kDivisions, 0.0, "Number of divisions must be between 1 and 50"},
        {Page::kMinorTics, 4.0, "Minor tics per decade must be 0, 3 or 9"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.message);
        Messages().clear();
        const double before = page.Value(c.id);
        EXPECT_EQ(page.UpdateFromView(c.id, c.value), 0);
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
        EXPECT_DOUBLE_EQ(page.Value(c.id), before);
    }
    Messages().clear();
    // An unknown field id and a NaN are refused without any message.
    EXPECT_EQ(page.UpdateFromView(99, 1.0), 0); // no such field
    EXPECT_EQ(page.UpdateFromView(Page::kStart, std::nan("")), 0);
    EXPECT_TRUE(Messages().empty());
    // Start 0 is fine on a linear scale, not on a logarithmic one.
    EXPECT_EQ(page.UpdateFromView(Page::kStart, 0.0), 1);
    // Start 1 with stop 10 satisfies Stop > Start > 0, so log mode can be entered next.
    page.UpdateFromView(Page::kStart, 1.0);
    ASSERT_TRUE(page.OnLogarithmicScale());
    // Once logarithmic, zero or negative bounds are refused, each with its own message.
    EXPECT_EQ(page.UpdateFromView(Page::kStart, 0.0), 0);
    EXPECT_EQ(page.UpdateFromView(Page::kStop, -5.0), 0);
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Start must be > 0 in Log mode", "Stop must be > 0 in Log mode"}));
    EXPECT_EQ(page.UpdateFromView(Page::kMinorTics, 9.0), 1);
}

TEST_F(AxisPage, EveryTypedScaleChangeClearsAutoscale) {
    const std::pair<int, double> edits[] = {{Page::kStart, 1.0},
                                            {Page::kStop, 20.0},
                                            {Page::kCentre, 4.0},
                                            {Page::kSpan, 6.0},
                                            {Page::kScalePerDivision, 2.0},
                                            {Page::kDivisions, 5.0}};
    for (auto [id, value] : edits) {
        SCOPED_TRACE(id);
        AxisSettings s = Linear(0.0, 10.0, 1.0);
        Page page(s);
        page.OnInitDialog();
        ASSERT_EQ(page.autoScale, 1);
        // Switches first to the mode in which the field is the one the user types.
        if (id == Page::kCentre || id == Page::kSpan) page.OnCentreSpan();
        if (id == Page::kDivisions) page.OnNumberOfDivisions();
        EXPECT_EQ(page.UpdateFromView(id, value), 1);
        EXPECT_EQ(page.autoScale, 0);
    }
    // Minor tics per decade leave it alone.
    AxisSettings s = Linear(0.0, 10.0, 1.0);
    Page page(s);
    page.OnInitDialog();
    // The minor tics setting does not touch the scale, so autoscale stays on.
    page.UpdateFromView(Page::kMinorTics, 3.0);
    EXPECT_EQ(page.autoScale, 1);
}

TEST_F(AxisPage, DependentFieldsFollowTheRangeMode) {
    AxisSettings s = Linear(0.0, 10.0, 2.0);
    Page page(s);
    page.OnInitDialog();
    // Start/stop: a new stop moves centre, span and the division count.
    page.UpdateFromView(Page::kStop, 20.0);
    EXPECT_DOUBLE_EQ(page.Value(Page::kCentre), 10.0);
    EXPECT_DOUBLE_EQ(page.Value(Page::kSpan), 20.0);
    EXPECT_DOUBLE_EQ(page.Value(Page::kDivisions), 10.0);
    // A scale per division above the range is cut to it.
    page.UpdateFromView(Page::kScalePerDivision, 50.0);
    EXPECT_DOUBLE_EQ(page.Value(Page::kScalePerDivision), 20.0);
    EXPECT_DOUBLE_EQ(page.Value(Page::kDivisions), 1.0);
    // Centre/span: start and stop follow.
    page.OnCentreSpan();
    EXPECT_TRUE(page.State(Page::kEditStart).readOnly);
    EXPECT_TRUE(page.State(Page::kSpinSpan).enabled);
    EXPECT_FALSE(page.State(Page::kSpinStart).enabled);
    // With the span held at 20, centre 100 puts start at 90 and stop at 110.
    page.UpdateFromView(Page::kCentre, 100.0);
    EXPECT_DOUBLE_EQ(page.Value(Page::kStart), 90.0);
    EXPECT_DOUBLE_EQ(page.Value(Page::kStop), 110.0);
    // In centre/span mode the record's startOrCentre and stopOrSpan hold centre and span, so 100
    // and 20 are stored.
    page.SaveToRecord();
    EXPECT_EQ(s.centreSpan, 1);
    EXPECT_DOUBLE_EQ(s.startOrCentre, 100.0);
    EXPECT_DOUBLE_EQ(s.stopOrSpan, 20.0);
    EXPECT_EQ(s.divisions, 1);
    EXPECT_EQ(s.autoScale, 0);
    // Back to start/stop from the centre and span.
    page.OnStartStop();
    EXPECT_DOUBLE_EQ(page.Value(Page::kStart), 90.0);
    page.SaveToRecord();
    EXPECT_EQ(s.centreSpan, 0);
    EXPECT_DOUBLE_EQ(s.stopOrSpan, 110.0);
}

TEST_F(AxisPage, LogModeNeedsStartStopAboveZero) {
    AxisSettings s = Linear(0.0, 10.0, 1.0);
    Page page(s);
    page.OnInitDialog();
    // Start 0 fails Stop > Start > 0, so the switch is refused and the controls stay linear.
    EXPECT_FALSE(page.OnLogarithmicScale());
    EXPECT_EQ(Texts(),
              std::vector<std::string>{"Must select Start/Stop and have Stop > Start > 0 to enter Log mode"});
    EXPECT_EQ(page.logarithmic, 0);
    EXPECT_FALSE(page.State(Page::kEditMinorTics).enabled);
    EXPECT_TRUE(page.State(Page::kEditSpan).enabled);
    // Centre/span selected: refused as well.
    page.UpdateFromView(Page::kStart, 1.0);
    page.OnCentreSpan();
    // Refused here only because centre/span is selected; start 1 and stop 10 are otherwise valid.
    EXPECT_FALSE(page.OnLogarithmicScale());
    page.OnStartStop();
    EXPECT_TRUE(page.OnLogarithmicScale());
    // Log mode disables the span control again.
    EXPECT_FALSE(page.State(Page::kEditSpan).enabled);
    page.SaveToRecord();
    EXPECT_EQ(s.logarithmic, 1);
}

TEST_F(AxisPage, SpinsStepByUnitDecadeOrOneTwoFive) {
    AxisSettings s = Linear(0.0, 10.0, 2.0);
    Page page(s);
    page.OnInitDialog();
    ASSERT_DOUBLE_EQ(page.spinUnit, 2.0);
    page.OnSpin(Page::kStart, -1); // up: floor(0 / 2 + 1.01) * 2
    EXPECT_DOUBLE_EQ(page.Value(Page::kStart), 2.0);
    page.UpdateFromView(Page::kStart, 3.0);
    // 3 / 2 = 1.5, ceil(1.5 - 1.01) = 1, times the unit 2 gives 2.
    page.OnSpin(Page::kStart, 1); // down: ceil(1.5 - 1.01) * 2
    EXPECT_DOUBLE_EQ(page.Value(Page::kStart), 2.0);
    // floor(10 / 2 + 1.01) * 2 = 12, and the span follows: 12 - 2 = 10.
    page.OnSpin(Page::kStop, -1); // 10 -> 12
    EXPECT_DOUBLE_EQ(page.Value(Page::kStop), 12.0);
    EXPECT_DOUBLE_EQ(page.Value(Page::kSpan), 10.0);
    // The scale per division steps through the 1-2-5 series; the span 10 over 5 gives 2 divisions.
    page.OnSpin(Page::kScalePerDivision, -1); // 1-2-5: 2 -> 5
    EXPECT_DOUBLE_EQ(page.Value(Page::kScalePerDivision), 5.0);
    EXPECT_DOUBLE_EQ(page.Value(Page::kDivisions), 2.0);
    page.OnCentreSpan();
    page.OnSpin(Page::kSpan, 1); // 10 -> 5
    EXPECT_DOUBLE_EQ(page.Value(Page::kSpan), 5.0);
    page.OnNumberOfDivisions();
    page.UpdateFromView(Page::kDivisions, 50.0);
    // Spinning up at 50 divisions stays at the upper limit.
    page.OnSpin(Page::kDivisions, -1);
    EXPECT_DOUBLE_EQ(page.Value(Page::kDivisions), 50.0);
    // Spin edits clear autoscale just as typed ones do.
    EXPECT_EQ(page.autoScale, 0);

    // Decades on a logarithmic scale.
    AxisSettings log;
    log.logarithmic = 1;
    log.startOrCentre = 20.0;
    log.stopOrSpan = 1e4;
    Page logPage(log);
    logPage.OnInitDialog();
    logPage.OnSpin(Page::kStart, -1); // 10^floor(log10 20 + 1.01) = 100
    EXPECT_DOUBLE_EQ(logPage.Value(Page::kStart), 100.0);
    logPage.OnSpin(Page::kStart, 1); // 10^ceil(2 - 1.01) = 10
    EXPECT_DOUBLE_EQ(logPage.Value(Page::kStart), 10.0);
    // 10^ceil(1 - 1.01) = 10^0 = 1.
    logPage.OnSpin(Page::kStart, 1);
    EXPECT_DOUBLE_EQ(logPage.Value(Page::kStart), 1.0);
    logPage.OnSpin(Page::kCentre, -1); // keeps its value on a logarithmic scale
    EXPECT_DOUBLE_EQ(logPage.Value(Page::kCentre), log.startOrCentre / 2 + log.stopOrSpan / 2);
}

TEST_F(AxisPage, TheMinorTicsSpinCycles) {
    AxisSettings s;
    s.logarithmic = 1;
    s.startOrCentre = 1.0;
    s.stopOrSpan = 100.0;
    Page page(s);
    page.OnInitDialog();
    std::vector<double> seen;
    // Spinning up moves through 0, 3, 9 and stops at 9; spinning down returns through 3 to 0 and
    // stops there.
    for (int i = 0; i < 3; ++i) {
        page.OnSpin(Page::kMinorTics, -1);
        seen.push_back(page.Value(Page::kMinorTics));
    }
    for (int i = 0; i < 3; ++i) {
        page.OnSpin(Page::kMinorTics, 1);
        seen.push_back(page.Value(Page::kMinorTics));
    }
    EXPECT_EQ(seen, (std::vector<double>{3, 9, 9, 3, 0, 0}));
    EXPECT_EQ(page.autoScale, 1); // the minor tics spin recalculates nothing
}

TEST_F(AxisPage, LeavingThePageValidatesIt) {
    struct Case {
        AxisSettings record;
        std::function<void(Page&)> edit;
        const char* message; // null: the page validates
    };
    // Each case pairs a record and an edit with the one message OnKillActive must produce, or
    // nullptr when the page must validate.
    const Case cases[] = {
        {Linear(0.0, 10.0, 1.0), [](Page&) {}, nullptr},
        {Linear(0.0, 10.0, 1.0), [](Page& p) { p.UpdateFromView(Page::kStop, -1.0); },
         "Must have Stop > Start"},
        // Doubles are 16 apart near 1e17: a hundredth of 32 does not register.
        {Linear(1e17, 1e17 + 32, 1.0, true), [](Page&) {}, "Stop and Start are too close"},
        {Linear(1e17, 32.0, 1.0, true),
         [](Page& p) {
             p.OnCentreSpan();
             p.UpdateFromView(Page::kCentre, 1e17);
         },
         nullptr},
        {Linear(0.0, 10.0, 1.0, true),
         [](Page& p) {
             p.OnCentreSpan();
             p.UpdateFromView(Page::kCentre, 1e17);
         },
         "Span too low for this centre value"},
        {Linear(0.0, 10.0, 0.0), [](Page& p) { p.UpdateFromView(Page::kStop, 20.0); }, nullptr},
    };
    int i = 0;
    // Copies each case so the page gets a writable record of its own.
    for (Case c : cases) {
        SCOPED_TRACE(i++);
        Page page(c.record);
        page.OnInitDialog();
        c.edit(page);
        // Clears after the edit so only messages from leaving the page are compared.
        Messages().clear();
        const bool ok = page.OnKillActive();
        EXPECT_EQ(ok, c.message == nullptr);
        EXPECT_EQ(Texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

TEST_F(AxisPage, TheWrittenRecordAppliesToTheAxis) {
    RectPlotAxis axis;
    axis.pixelStart = 0;
    axis.pixelEnd = 500;
    axis.AutoScale(0.0, 7.0, 0.0);
    AxisSettings s;
    // Fills the record from the autoscaled axis, so the page opens on the axis's current settings.
    axis.GetSettings(s);
    Page page(s);
    page.OnInitDialog();
    page.UpdateFromView(Page::kStart, 2.0);
    page.UpdateFromView(Page::kStop, 4.0);
    // Leaving the page writes the edits into s; the axis is then updated from that record.
    ASSERT_TRUE(page.OnKillActive());
    axis.ApplySettings(s);
    EXPECT_DOUBLE_EQ(axis.start, 2.0);
    EXPECT_DOUBLE_EQ(axis.stop, 4.0);
    // Span 4 - 2 = 2 at the kept scale of 1 per division gives 2 divisions.
    EXPECT_EQ(axis.divisions, 2); // scale per division 1 kept
    EXPECT_EQ(axis.autoScale, 0);
}

} // namespace
