// The transient analysis object on a fake design: its defaults and the Stop
// Time estimate, channel quantisation of typed frequencies, the placeholder
// without a loop filter, a real channel change through the passive filter and
// an on-chip VCO, the lock times handed to the report, and its record.

#include "pll/time_domain.h"

#include "framework/recalc_manager.h"
#include "framework/results.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "pll/loop_filter_manager.h"
#include "pll/loop_filter_passive.h"
#include "pll/pll_object.h"
#include "pll/pll_report.h"
#include "pll/vco_object.h"
#include "time_design_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

using timetest::TimeDesign;

TEST(TimeDomainObject, DefaultsAndTheStopTimeEstimate) {
    TimeDesign d;
    d.Synthesise(100e3);
    d.time.Recompute(&d.doc.manager, 1);
    // fPD 1 MHz: Max Timestep 0.2 / fPD.
    EXPECT_NEAR(d.time.maxTimestep.value, 200e-9, 1e-18);
    EXPECT_EQ(d.time.oldFreq.value, 860e6);
    EXPECT_EQ(d.time.newFreq.value, 870e6);
    EXPECT_EQ(d.time.frequency.value, 865e6); // the band centre
    // Channel change 860 -> 870 MHz, B = 100 kHz: e = 1e7 x 0.152 x 1e6 /
    // (8.7e8 x 1e10) = 1.747e-7 s, Stop Time = e + 5 / B.
    EXPECT_NEAR(d.time.stopTime.value, 1.0e7 * 0.152 * 1e6 / (8.7e8 * 1e10) + 5.0 / 100e3, 1e-12);
}

TEST(TimeDomainObject, TypedFrequenciesSnapToTheChannelGrid) {
    TimeDesign d;
    d.time.oldFreq.SetValue(868.31e6, 0);
    EXPECT_EQ(d.time.UpdateFromView(ELOTimeDomain::kOldFreq), 1);
    EXPECT_NEAR(d.time.oldFreq.value, 868.3e6, 1e-3);
}

TEST(TimeDomainObject, AChannelChangeSettlesAndReportsItsLockTimes) {
    TimeDesign d;
    d.Synthesise(20e3);
    d.time.stopTime.SetValue(1e-3, 0);
    d.time.stopTime.flags |= ELDouble::UserValue;
    d.time.Recompute(&d.doc.manager, 1);
    ASSERT_EQ(d.time.LastOutcome(), TransientOutcome::Complete);
    const TransientTraces& t = d.time.Traces();
    ASSERT_GT(t.time.size(), 100u);
    // Starts on the old channel and ends on the new one; the last sample is kept.
    EXPECT_NEAR(t.frequency.front(), 860e6, 1.0);
    EXPECT_NEAR(t.frequency.back(), 870e6, 100.0);
    EXPECT_NEAR(t.time.back(), 1e-3, 2e-6);
    // Settling from 10 MHz to 1 kHz at about 20 kHz loop bandwidth takes a
    // few hundred microseconds (ln(1e4) / (zeta wn) with wn near 2 pi 10 kHz).
    ASSERT_EQ(d.report.stats.frequencyLock1.valid, 1);
    EXPECT_GT(d.report.stats.frequencyLock1.time, 50e-6);
    EXPECT_LT(d.report.stats.frequencyLock1.time, 600e-6);
    EXPECT_EQ(d.report.stats.lastLockTimeSelection, ELOTimeDomain::kChannelChange);

    // The results over time.
    YAResult* r = d.time.CreateResult(ELOTimeDomain::kTransientResponse, nullptr);
    ASSERT_EQ(d.time.FillResult(r, 0), 1);
    auto* real = dynamic_cast<YARealResult*>(r);
    EXPECT_EQ(real->title, "Channel Change Transient");
    EXPECT_EQ(real->samples.Size(), static_cast<int>(t.time.size()));
    YAResult* err = d.time.CreateResult(ELOTimeDomain::kFrequencyError, nullptr);
    ASSERT_EQ(d.time.FillResult(err, 0), 1);
    auto* e = dynamic_cast<YARealResult*>(err);
    EXPECT_NEAR(e->samples[0], 10e6, 1.0);
    EXPECT_EQ(e->yMin, 0.1); // the largest error exceeds 10 Hz
}

TEST(TimeDomainObject, WithoutAFilterOrSwitchedOff) {
    plltest::Design base;
    ReadTemplateSource(qw::ReadFileText(qwtest::SourceDir() / "data" / "templates" / "time_domain.txt"),
                       base.templates);
    ELOTimeDomain time(&base.doc.owner, base.context);
    time.BindTemplate(&base.templates);
    time.Recompute(nullptr, 1);
    ASSERT_EQ(time.Traces().time.size(), 10u);
    EXPECT_EQ(time.Traces().frequency[3], static_cast<float>(1 - std::exp(-3.0)));

    time.transientSim.SelectId(0);
    YAResult* r = time.CreateResult(ELOTimeDomain::kTransientResponse, nullptr);
    EXPECT_EQ(time.FillResult(r, 0), 0);

    // Disabled for the chip: results hidden, nothing runs.
    time.transientSim.SelectId(1);
    base.context.TimeHooks().setDisabled(1);
    EXPECT_TRUE(time.Disabled());
    EXPECT_EQ(time.FillResult(r, 0), 0);
    EXPECT_NE(r->plotFlags & YAResult::kFrameHidden, 0u);
}

TEST(TimeDomainObject, RecordRoundTrip) {
    TimeDesign d;
    d.time.SetDisabled(1);
    d.time.newFreq.SetValue(869.5e6, 0);
    d.time.stopTime.SetValue(2e-3, 0);
    qw::Archive out;
    d.time.Serialize(out);
    ELOTimeDomain copy(&d.doc.owner, d.context);
    copy.BindTemplate(&d.templates);
    qw::Archive in(out.Bytes(), "time");
    copy.Serialize(in);
    EXPECT_TRUE(copy.Disabled());
    EXPECT_EQ(copy.newFreq.value, 869.5e6);
    EXPECT_EQ(copy.stopTime.value, 2e-3);
    qw::Archive again;
    copy.Serialize(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
    // A newer record is refused.
    std::vector<std::uint8_t> newer = out.Bytes();
    newer[0] = 9;
    qw::Archive bad(newer, "time");
    EXPECT_THROW(copy.Serialize(bad), qw::ArchiveError);
}
