// The frequency-domain analysis object: sweep defaults and checks, the
// published results, the report statistics it refreshes, and its record.

#include "pll/freq_domain.h"

#include "../framework/flow_fixture.h"
#include "../support/test_paths.h"
#include "synthetic_loop.h"

#include "elements/object_templates.h"
#include "elements/template_source.h"
#include "platform/archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using synthloop::ReferenceLoop;

// Reads the whole file in binary mode through a stringstream, so the template text reaches
// ReadTemplateSource as one string with its line endings untranslated.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The design as the analysis sees it: the reference loop of synthetic_loop.h
// with a settable loop bandwidth.
struct FakeDesign : FreqDomainDesign {
    // Every test leaves changed true, so each Recompute sees a changed design and does a full
    // recalculation.
    bool DesignChanged() const override { return changed; }
    double LoopBandwidth() const override { return bandwidth; }
    LoopValues GetLoopValues() const override { return loop.values; }
    const LoopParts& GetLoopParts() const override { return loop.parts; }
    std::string ChannelFrequencyText() const override { return "868.3MHz"; }
    ReportDesignInputs GetReportInputs() const override {
        ReportDesignInputs r;
        r.carrierFrequency = 868.3e6;
        return r;
    }
    // Returning null when withReport is cleared lets the analysis run with no report to write to;
    // otherwise stats collects the table and jitter flags that the statistics test reads back.
    PLLReportStatistics* GetReportStatistics() override { return withReport ? &stats : nullptr; }

    // The loop values and parts come from the synthetic reference loop, and a test may replace
    // individual parts (VCO and reference noise, leakage) before it recomputes.
    ReferenceLoop loop;
    bool changed = true;
    // The 100 kHz default gives the 1 kHz to 10 MHz sweep that the default test expects.
    double bandwidth = 100e3;
    bool withReport = true;
    PLLReportStatistics stats;
};

// Members are initialised in declaration order, so design is built before fd, which is constructed
// with a reference to it.
struct Analysis {
    Analysis() {
        // The template must be read before BindTemplate, because the object takes its rows and
        // defaults from the bound manager.
        ReadTemplateSource(ReadFile(qwtest::SourceDir() / "data/templates/freq_domain.txt"), templates);
        fd.BindTemplate(&templates);
        host.AttachLog();
        // These are the texts for message ids 219 and 221; the statistics test expects its two
        // logged warnings to begin with them.
        host.strings.texts[219] = "Warning: Frequency range too small for phase jitter calculation";
        host.strings.texts[221] = "Warning: Frequency range too small for ACI calculation";
    }
    flowtest::FakeHost host;
    ELObjTemplateManager templates;
    FakeDesign design;
    ELOFreqDomain fd{&host.owner, design};
};

TEST(FreqDomainObject, DefaultsFollowTheLoopBandwidthUntilTheUserSetsThem) {
    // 10^floor(log10(B/50 + 0.01)) and 10^ceil(log10(50 B + 0.01)). At
    // B = 20 kHz, 50 B is exactly 1 MHz and the 0.01 lifts the logarithm just
    // above 6, so Fmax is 10 MHz.
    struct Case {
        double b, fmin, fmax;
    };
    // At B = 100 kHz, B/50 + 0.01 = 2000.01 (log 3.30, floor 3) gives 1 kHz, and 50 B = 5 MHz (log
    // 6.70, ceil 7) gives 10 MHz. At B = 0 both logarithms are -2, so both limits are 0.01 Hz.
    for (const Case& c :
         {Case{100e3, 1e3, 10e6}, Case{20e3, 100.0, 10e6}, Case{3e3, 10.0, 1e6}, Case{0.0, 0.01, 0.01}})
        EXPECT_EQ(std::make_pair(ELOFreqDomain::DefaultFmin(c.b), ELOFreqDomain::DefaultFmax(c.b)),
                  std::make_pair(c.fmin, c.fmax))
            << c.b;

    Analysis a;
    a.fd.Recompute(&a.host.manager, 1);
    EXPECT_EQ(a.fd.fmin.value, 1e3);
    EXPECT_EQ(a.fd.fmax.value, 10e6);
    EXPECT_EQ(a.fd.pointsPerDecade.value, 10.0);
    // Four decades from 1 kHz to 10 MHz at 10 points per decade make 40 steps, which is 41 points
    // including both ends.
    EXPECT_EQ(a.fd.Sweep().count, 41);
    // A user Fmin stays when the bandwidth changes; the unset Fmax follows.
    a.fd.fmin.EnterValue(500.0, 0, 0);
    ASSERT_TRUE(a.fd.fmin.Has(ELDouble::UserValue));
    a.design.bandwidth = 20e3;
    a.fd.Recompute(&a.host.manager, 1);
    EXPECT_EQ(a.fd.fmin.value, 500.0);
    // At 2 kHz, 50 B + 0.01 = 100000.01, whose logarithm lies just above 5, so the unset Fmax
    // rounds up to 1 MHz while the user's 500 Hz stays.
    a.design.bandwidth = 2e3;
    a.fd.Recompute(&a.host.manager, 1);
    EXPECT_EQ(a.fd.fmin.value, 500.0);
    EXPECT_EQ(a.fd.fmax.value, 1e6);
}

TEST(FreqDomainObject, BadSweepsAreRefusedBeforeAnythingChanges) {
    Analysis a;
    a.fd.Recompute(&a.host.manager, 1);
    const int countBefore = a.fd.Sweep().count;
    struct Case {
        double fmin, fmax, ppd;
        const char* detail;
    };
    // The second case asks for 9 decades at 50 points per decade, 450 points, which is over the
    // limit; the first and third cases fail only on the order of the two limits.
    const Case cases[] = {{1e3, 1e3, 10, " Fmin must be < Fmax"},
                          {1.0, 1e9, 50, " Too many points, reduce points/decade or frequency range"},
                          {1e4, 1e3, 10, " Fmin must be < Fmax"}};
    for (const Case& c : cases) {
        a.fd.fmin.EnterValue(c.fmin, 0, 0);
        a.fd.fmax.EnterValue(c.fmax, 0, 0);
        a.fd.pointsPerDecade.EnterValue(c.ppd, 0, 0);
        try {
            a.fd.Recompute(&a.host.manager, 1);
            ADD_FAILURE() << c.detail;
        } catch (const XRecalc& x) {
            EXPECT_EQ(x.messageId, 217);
            EXPECT_EQ(x.message, c.detail);
        }
        // The count is unchanged after each refusal, so a failed check leaves the previous sweep
        // in place.
        EXPECT_EQ(a.fd.Sweep().count, countBefore);
    }
    // 9 decades at 44.4 points per decade is 399.6 points: allowed, at 44.
    a.fd.fmin.EnterValue(1.0, 0, 0);
    a.fd.fmax.EnterValue(1e9, 0, 0);
    a.fd.pointsPerDecade.EnterValue(44.4, 0, 0);
    a.fd.Recompute(&a.host.manager, 1);
    // The fractional 0.4 is dropped, so there are 9 × 44 steps and 397 points.
    EXPECT_EQ(a.fd.Sweep().count, 9 * 44 + 1);
}

TEST(FreqDomainObject, ResultsCarryTheSweep) {
    Analysis a;
    a.design.loop.parts.vco = [](double f) { return -60.0 - 20 * std::log10(f / 1e3); };
    a.design.loop.parts.ref = [](double) { return -150.0; };
    a.design.loop.values.leakage = 1e-9;
    a.fd.Recompute(&a.host.manager, 1);
    const LoopSweepState& s = a.fd.Sweep();

    auto* gain = dynamic_cast<YARealResult*>(a.fd.FindResult("LoopGain", nullptr));
    ASSERT_NE(gain, nullptr);
    // A second lookup returns the same result object, so repeated recalculations reuse it instead
    // of adding another.
    EXPECT_EQ(a.fd.FindResult("LoopGain", nullptr), gain); // built once
    ASSERT_EQ(gain->samples.size, s.count);
    EXPECT_EQ(gain->title, "Open Loop Gain at 868.3MHz");
    EXPECT_EQ(gain->displayName, "Amplitude");
    auto* phase = dynamic_cast<YARealResult*>(gain->nextCompanion);
    ASSERT_NE(phase, nullptr);
    for (int i = 0; i < s.count; ++i) {
        EXPECT_NEAR(gain->samples[i], 10 * std::log10(std::norm(s.loop[i])), 1e-9);
        // A type-2 loop: the open-loop phase stays between -180 and -90 degrees.
        EXPECT_GT(phase->samples[i], -180.0);
        EXPECT_LT(phase->samples[i], -90.0);
    }

    auto* closed = dynamic_cast<YARealResult*>(a.fd.FindResult("RefToOutput", nullptr));
    ASSERT_NE(closed, nullptr);
    // With Fmin at 1 kHz and 10 points per decade, point 10 is one decade up, at 10 kHz.
    const int i = 10; // 10 kHz
    EXPECT_NEAR(closed->samples[i], 10 * std::log10(a.design.loop.ClosedSquared(s.frequency[i])), 1e-6);

    auto* fm = dynamic_cast<YARealResult*>(a.fd.FindResult("ModulationResponse", nullptr));
    ASSERT_NE(fm, nullptr);
    EXPECT_NEAR(fm->samples[i], 10 * std::log10(a.design.loop.ErrorSquared(s.frequency[i])), 1e-6);

    auto* noise = dynamic_cast<YARealResult*>(a.fd.FindResult("OutputPhaseNoise", nullptr));
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->yMin, -160.0);
    std::vector<std::string> names;
    for (YAResult* c = noise->nextCompanion; c; c = c->nextCompanion) names.push_back(c->name);
    // The companions hang off the total in this fixed order, and the prescaler is first.
    EXPECT_EQ(names, (std::vector<std::string>{"Prescaler", "Loop Filter", "Chip", "Ref", "VCO"}));
    for (YAResult* c = noise->nextCompanion; c; c = c->nextCompanion) {
        auto* trace = dynamic_cast<YARealResult*>(c);
        // The prescaler trace is hidden and its samples are not compared; each other trace's kind
        // minus 6 indexes its row in s.contributors.
        if (c->kind == ELOFreqDomain::kPrescalerKind) {
            EXPECT_TRUE(trace->plotFlags & YAResult::kTraceHidden);
            continue;
        }
        ASSERT_EQ(trace->samples.size, s.count) << c->name;
        EXPECT_NEAR(trace->samples[i], DensityToDb(s.contributors[c->kind - 6][i]), 1e-12);
    }
    EXPECT_NEAR(noise->samples[i], DensityToDb(s.total[i]), 1e-12);

    auto* spurs = dynamic_cast<YARealResult*>(a.fd.FindResult("ReferenceSpurs", nullptr));
    ASSERT_NE(spurs, nullptr);
    // There are 21 samples from -10 MHz to +10 MHz. Index 10 is the carrier at 0 dB, and indices 9
    // and 11 are the first spur on each side with equal power.
    ASSERT_EQ(spurs->samples.size, 21);
    EXPECT_EQ(spurs->range->GetStart(), -10e6);
    EXPECT_EQ(spurs->range->GetStop(), 10e6);
    EXPECT_EQ(spurs->samples[10], 0.0);
    EXPECT_EQ(spurs->samples[11], spurs->samples[9]);
    EXPECT_NEAR(spurs->samples[11], DensityToDb(s.spurPower[0]), 1e-12);

    YAResult* dual = a.fd.FindResult("VCOToOutput", nullptr);
    ASSERT_NE(dual, nullptr);
    // The VCO-to-output result exists, but this design gives it no samples.
    EXPECT_EQ(dual->HasData(), 0);
}

TEST(FreqDomainObject, RefreshesTheReportStatisticsAndLogsTheirWarnings) {
    Analysis a;
    a.fd.Recompute(&a.host.manager, 1);
    EXPECT_EQ(a.design.stats.tableValid, 1);
    EXPECT_EQ(a.design.stats.jitterValid, 1);
    EXPECT_TRUE(a.host.log.lines.empty());
    // A sweep from 20 kHz leaves the jitter band and channel 1 partly outside.
    a.fd.fmin.EnterValue(20e3, 0, 0);
    // The count is reset so that only the warnings of the next recalculation are counted.
    a.host.manager.warningCount = 0;
    a.fd.Recompute(&a.host.manager, 1);
    EXPECT_EQ(a.host.manager.warningCount, 2);
    EXPECT_EQ(
        a.host.log.lines,
        (std::vector<std::string>{
            "\tWarning: Frequency range too small for phase jitter calculation channel not within limits of "
            "frequency domain analysis",
            "\tWarning: Frequency range too small for ACI calculation channel 1 not within limits of "
            "frequency "
            "domain analysis"}));
}

TEST(FreqDomainObject, EditingTheSweepRecalculatesTheWholeDesign) {
    Analysis a;
    a.fd.Recompute(&a.host.manager, 1);
    a.fd.fmin.EnterValue(100.0, 0, 0);
    a.host.modified = 0;
    // Editing Fmin returns 1 and marks the document modified. An unhandled row id, such as 7,
    // returns 0.
    EXPECT_EQ(a.fd.UpdateFromView(ELOFreqDomain::kFmin), 1);
    EXPECT_EQ(a.host.modified, 1);
    EXPECT_EQ(a.fd.Sweep().frequency[0], 100.0); // the Recalc All ran the new sweep
    EXPECT_EQ(a.fd.UpdateFromView(7), 0);
}

TEST(FreqDomainObject, GridsForTheSpectrumAnalyser) {
    Analysis a;
    a.fd.Recompute(&a.host.manager, 1);
    Vector<std::complex<float>> h;
    // The spacing is 1 kHz, so h[0] is the DC response of exactly 1 and h[10] falls on the sweep's
    // 10 kHz point.
    a.fd.FillModulationResponse(h, 513, 1e3);
    ASSERT_EQ(h.size, 513);
    EXPECT_EQ(h[0], std::complex<float>(1.0f, 0.0f));
    EXPECT_NEAR(std::norm(std::complex<double>(h[10])), a.design.loop.ClosedSquared(1e4), 1e-5);
    Vector<float> d;
    a.fd.FillPhaseNoiseDensity(d, 512, 1e3);
    // d[9] matches the sweep's 10 kHz total, so the density grid starts one 1 kHz step above zero.
    EXPECT_NEAR(d[9], a.fd.Sweep().total[10], 1e-6 * a.fd.Sweep().total[10]);
}

TEST(FreqDomainObject, RecordRoundTrip) {
    Analysis a;
    a.fd.fmin.EnterValue(300.0, 0, 0);
    a.fd.fmax.EnterValue(3e6, 0, 0);
    a.fd.Recompute(&a.host.manager, 1);
    qw::Archive out;
    a.fd.Serialize(out);
    const std::vector<std::uint8_t> bytes = out.Bytes();
    ASSERT_GE(bytes.size(), 2u);
    // The record opens with version 1 in its first two bytes.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);

    Analysis b;
    qw::Archive in(bytes);
    b.fd.Serialize(in);
    EXPECT_EQ(b.fd.fmin.value, 300.0);
    EXPECT_TRUE(b.fd.fmin.Has(ELDouble::UserValue));
    EXPECT_EQ(b.fd.fmax.value, 3e6);
    YALogarithmicRange range(1, 10, 10);
    // The range's own start, stop and count (1, 10, 10) are all overwritten by the restored sweep,
    // and the count equals that of the object that wrote the record.
    b.fd.CopySweepRange(range);
    EXPECT_EQ(range.start, 300.0);
    EXPECT_EQ(range.stop, 3e6);
    EXPECT_EQ(range.count, a.fd.Sweep().count);

    // A record from a newer version of the program is refused, not misread.
    std::vector<std::uint8_t> newer = bytes;
    // Setting only the version byte to 2 is enough to make reading throw instead of parsing the
    // rest.
    newer[0] = 2;
    qw::Archive newerIn(newer);
    EXPECT_THROW(b.fd.Serialize(newerIn), qw::ArchiveError);
}

} // namespace
