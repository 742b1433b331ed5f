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

#include <algorithm>
#include <cmath>
#include <complex>
#include <ctime>
#include <numbers>
#include <regex>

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

namespace {

// Records the log's lines.
struct LineLog : qw::LogSink {
    void ClearLog() override { lines.clear(); }
    void LogMessage(int id, const std::string& detail) override {
        lines.push_back(std::to_string(id) + ":" + detail);
    }
    void WriteLine(const std::string&) override {}
    void ShowLog() override {}
    std::vector<std::string> lines;
};

// A progress box that cancels once the run reports `at` per cent, with a
// processor clock that makes it appear at once.
struct CancellingBox : TransientProgress {
    explicit CancellingBox(int at) : at(at) {}
    bool Update(int percent) override { return percent < at; }
    int at;
};

struct ProgressInstalled {
    explicit ProgressInstalled(int cancelAt) {
        ELOTimeDomain::SetProgressFactory([cancelAt] { return std::make_unique<CancellingBox>(cancelAt); });
        ELOTimeDomain::SetProcessorClock([this] { return clock += 2000; });
    }
    ~ProgressInstalled() {
        ELOTimeDomain::SetProgressFactory({});
        ELOTimeDomain::SetProcessorClock(
            [] { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; });
    }
    double clock = 0;
};

// A channel change of 1 ms through a 20 kHz loop.
void SetUpChannelChange(TimeDesign& d) {
    d.Synthesise(20e3);
    d.time.stopTime.SetValue(1e-3, 0);
    d.time.stopTime.flags |= ELDouble::UserValue;
}

} // namespace

TEST(TimeDomainObject, ACancelledRunIsShownUpToTheCancelWithoutLockTimes) {
    TimeDesign d;
    LineLog log;
    d.doc.manager.logView = &log;
    SetUpChannelChange(d);
    {
        ProgressInstalled progress(30);
        d.time.Recompute(&d.doc.manager, 1);
    }
    ASSERT_EQ(d.time.LastOutcome(), TransientOutcome::Cancelled);
    // Cancelled at 30 % of 1 ms, at most 500 steps of 200 ns later.
    const double reached = d.time.LastTimeReached();
    EXPECT_GE(reached, 0.3e-3);
    EXPECT_LE(reached, 0.3e-3 + 500 * 200e-9);
    // The traces run to the cancel (the run keeps two points in each 1 us bin).
    const TransientTraces& t = d.time.Traces();
    ASSERT_GT(t.time.size(), 100u);
    EXPECT_NEAR(t.time.back(), reached, 1e-6);
    auto* r = dynamic_cast<YARealResult*>(d.time.CreateResult(ELOTimeDomain::kTransientResponse, nullptr));
    ASSERT_EQ(d.time.FillResult(r, 0), 1);
    EXPECT_EQ(r->xMax, t.time.back());
    // No lock times, and the report and the log say why.
    const PLLReportStatistics& st = d.report.stats;
    EXPECT_EQ(st.frequencyLock1.valid + st.frequencyLock2.valid + st.phaseLock1.valid + st.phaseLock2.valid +
                  st.lockDetect.valid,
              0);
    EXPECT_EQ(st.lastLockTimeSelection, ELOTimeDomain::kChannelChange);
    // Each says it as one sentence with single spaces: the time reached (some
    // 300 us, three digits) of the 1 ms Stop Time.
    EXPECT_TRUE(std::regex_match(
        st.lockTimeNote, std::regex(R"(the simulation was cancelled at 3\d\dus of its 1\.00ms Stop Time)")))
        << st.lockTimeNote;
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        log.lines[0],
        std::regex(R"(0:Transient simulation cancelled at 3\d\dus of its 1\.00ms Stop Time; no lock times)")))
        << log.lines[0];
    d.doc.manager.logView = nullptr;
}

TEST(TimeDomainObject, LockTimesBelongToTheRunThePlotsShow) {
    TimeDesign d;
    LineLog log;
    d.doc.manager.logView = &log;
    SetUpChannelChange(d);
    d.time.Recompute(&d.doc.manager, 1);
    ASSERT_EQ(d.report.stats.frequencyLock1.valid, 1);
    EXPECT_TRUE(d.report.stats.lockTimeNote.empty());
    // Every plot rescales to a new run; the error's log axis stops at the
    // run's resolution (1e-12 of the 870 MHz carrier).
    for (int id = ELOTimeDomain::kTransientResponse; id <= ELOTimeDomain::kLockDetectOutput; ++id) {
        auto* r = dynamic_cast<YARealResult*>(d.time.CreateResult(id, nullptr));
        ASSERT_EQ(d.time.FillResult(r, 0), 1) << id;
        EXPECT_NE(r->plotFlags & 0x2u, 0u) << id;
        if (id == ELOTimeDomain::kFrequencyError) {
            const double floor = 870e6 * 1e-12;
            EXPECT_GE(*std::min_element(r->samples.begin(), r->samples.end()), floor);
            EXPECT_GE(r->yMin, floor);
        }
    }

    // A run that fails leaves no lock times, and says why.
    d.context.rules.pllSetup = [](double, PLLSetup&) { return false; };
    try {
        d.time.Recompute(&d.doc.manager, 1);
        ADD_FAILURE() << "the run without a divider setting went through";
    } catch (const XRecalc& e) {
        EXPECT_EQ(e.messageId, 216);
    }
    EXPECT_EQ(d.report.stats.frequencyLock1.valid, 0);
    EXPECT_EQ(d.report.stats.lockTimeNote, "the simulation failed (no divider setting for the channel)");
    d.context.rules.pllSetup = nullptr;

    // Switched off: no transient, no lock times.
    d.time.Recompute(&d.doc.manager, 1);
    ASSERT_EQ(d.report.stats.frequencyLock1.valid, 1);
    d.time.transientSim.SelectId(0);
    d.time.Recompute(&d.doc.manager, 1);
    EXPECT_EQ(d.report.stats.frequencyLock1.valid, 0);
    EXPECT_EQ(d.report.stats.lastLockTimeSelection, 0);
    EXPECT_EQ(d.report.stats.lockTimeNote, "the Transient Simulation is set to Off");
    // A chip whose loop the simulation does not model has none either.
    d.time.transientSim.SelectId(1);
    d.time.SetDisabled(1);
    d.time.Recompute(&d.doc.manager, 1);
    EXPECT_EQ(d.report.stats.lockTimeNote, "the transient simulation does not model this chip's loop");
    d.doc.manager.logView = nullptr;
}

TEST(TimeDomainObject, AChangeFromAChannelToItselfIsNotSimulated) {
    // A single-channel design shows its power-on transient instead.
    TimeDesign d;
    LineLog log;
    d.doc.manager.logView = &log;
    d.context.spec.firstChannel = d.context.spec.lastChannel = 865e6;
    d.Synthesise(100e3);
    d.time.Recompute(&d.doc.manager, 1);
    EXPECT_EQ(d.time.lockTime.GetSelectedId(), ELOTimeDomain::kPowerOn);
    EXPECT_EQ(d.report.stats.lastLockTimeSelection, ELOTimeDomain::kPowerOn);
    EXPECT_FALSE(d.time.Traces().time.empty());
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];

    // The user asks for the change all the same: nothing runs, the plots
    // empty and the log says why.
    d.time.lockTime.SelectId(ELOTimeDomain::kChannelChange);
    d.time.lockTime.flags |= ELModel::UserChoice;
    ASSERT_EQ(d.time.UpdateFromView(ELOTimeDomain::kLockTime), 1);
    d.time.Recompute(&d.doc.manager, 1);
    EXPECT_EQ(d.time.lockTime.GetSelectedId(), ELOTimeDomain::kChannelChange);
    EXPECT_TRUE(d.time.Traces().time.empty());
    YAResult* r = d.time.CreateResult(ELOTimeDomain::kTransientResponse, nullptr);
    EXPECT_EQ(d.time.FillResult(r, 0), 0);
    EXPECT_EQ(d.report.stats.lastLockTimeSelection, 0);
    EXPECT_EQ(d.report.stats.lockTimeNote, "Old Freq and New Freq are the same channel");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "0:Transient simulation not run: Old Freq and New Freq are the same channel");

    // Back to a design with channels to change between: the default returns.
    d.time.lockTime.flags &= ~ELModel::UserChoice;
    d.context.spec.lastChannel = 870e6;
    d.time.Recompute(&d.doc.manager, 1);
    EXPECT_EQ(d.time.lockTime.GetSelectedId(), ELOTimeDomain::kChannelChange);
    EXPECT_EQ(d.report.stats.lastLockTimeSelection, ELOTimeDomain::kChannelChange);
    d.doc.manager.logView = nullptr;
}

TEST(TimeDomainObject, APowerOnStartsBelowTheTuningTableAndAnOldChannelOutsideItIsRefused) {
    // An on-chip VCO tuned by a table from 0.3 V, the fixture's line f = 845
    // MHz + 10 MHz/V x V up to 2 V (865 MHz); a single channel at 865 MHz.
    TimeDesign d;
    LineLog log;
    d.doc.manager.logView = &log;
    auto table = std::make_unique<VCOContext>();
    table->tuningLaw = VCOContext::TableLaw;
    table->V1.SetValue(0.3);
    table->V2.SetValue(2.0);
    table->TuningTable.dimension(6);
    const double points[] = {0.3, 848e6, 1.5, 860e6, 2.0, 865e6};
    for (int i = 0; i < 6; ++i) table->TuningTable[i] = points[i];
    d.context.spec.chipRecord->integratedVCO = std::move(table);
    d.context.spec.changeFlags = DesignSpecification::NewDesign;
    d.vco.Recompute(nullptr, 1);
    d.context.spec.changeFlags = 0;
    ASSERT_EQ(d.vco.SelectedLaw(), VCOContext::TableLaw);
    d.context.spec.firstChannel = d.context.spec.lastChannel = 865e6;
    SetUpChannelChange(d);
    d.time.Recompute(&d.doc.manager, 1);

    // Power-on: the filter is discharged, so the VCO starts at its frequency
    // at 1e-6 V, the table's first interval extended below 0.3 V:
    // 848 MHz + (1e-6 - 0.3) V x 10 MHz/V = 845.00001 MHz. It reaches 865 MHz.
    ASSERT_EQ(d.time.lockTime.GetSelectedId(), ELOTimeDomain::kPowerOn);
    ASSERT_EQ(d.time.LastOutcome(), TransientOutcome::Complete);
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
    const TransientTraces& t = d.time.Traces();
    ASSERT_GT(t.time.size(), 100u);
    EXPECT_NEAR(t.frequency.front(), 845.00001e6, 100.0); // stored as float
    EXPECT_NEAR(t.frequency.back(), 865e6, 100.0);
    EXPECT_EQ(d.report.stats.frequencyLock1.valid, 1);
    EXPECT_EQ(d.report.stats.lockTimeNote, "");

    // A channel change from a channel the table does not reach (869 MHz) has
    // no start voltage: the run fails and says why.
    d.context.spec.lastChannel = 870e6;
    d.time.lockTime.SelectId(ELOTimeDomain::kChannelChange);
    d.time.lockTime.flags |= ELModel::UserChoice;
    d.time.oldFreq.SetValue(869e6, 0);
    d.time.oldFreq.flags |= ELDouble::UserValue;
    d.time.newFreq.SetValue(865e6, 0);
    d.time.newFreq.flags |= ELDouble::UserValue;
    try {
        d.time.Recompute(&d.doc.manager, 1);
        ADD_FAILURE() << "the channel change ran";
    } catch (const XRecalc& e) {
        EXPECT_EQ(e.message, "start frequency out of range");
    }
    EXPECT_EQ(d.report.stats.lockTimeNote, "the simulation failed (start frequency out of range)");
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
