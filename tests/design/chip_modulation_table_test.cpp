// Every chip of the shipped chip data, with every modulation it lists, at its
// lowest, a typical and its highest listed data rate, in a band the chip is
// made for: the design is planned (the chip data promises nothing the program
// cannot plan), every divider stays within the chip's limits, the realised
// deviation of the FSK family lies on the chip's grid, the hand-off holds
// every key the chip needs with a value that agrees with the design, and the
// band choice holds the channels.

#include "design/programming_handoff.h"
#include "design_file_fixture.h"
#include "elements/param_value.h"
#include "link/wizard_data.h"
#include "platform/ui_services.h"
#include "pll/pll_setup.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// The hand-off text as (section, key) -> value.
using Handoff = std::map<std::pair<std::string, std::string>, std::string>;

Handoff Parse(const std::string& text) {
    Handoff out;
    std::istringstream lines(text);
    std::string line, section;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line.front() == '[') {
            section = line.substr(1, line.size() - 2);
        } else {
            const std::size_t eq = line.find('=');
            out[{section, line.substr(0, eq)}] = line.substr(eq + 1);
        }
    }
    return out;
}

// A key's number; NaN when the key is missing.
double Number(const Handoff& h, const char* section, const char* key) {
    auto it = h.find({section, key});
    return it == h.end() ? std::nan("") : std::strtod(it->second.c_str(), nullptr);
}

// The lowest, a typical (9600 bit/s where the chip's range holds it) and the
// highest rate of a modulation entry.
std::vector<double> Rates(const ModType& m) {
    const double typical = m.minRate <= 9600 && 9600 <= m.maxRate
                               ? 9600.0
                               : std::floor(std::sqrt(m.minRate * m.maxRate) / 100.0) * 100.0;
    return {m.minRate, typical, m.maxRate};
}

struct Case {
    std::string chip;
    std::string modulation;
    double rate;
    std::string Name() const { return chip + " " + modulation + " " + std::to_string(rate) + " bit/s"; }
};

// The plan's dividers against the chip's limits; the PD frequency against the
// crystal, the doubler flag and R.
void CheckPlanLimits(const QorDesignContext& context) {
    const DesignSpecification& spec = context.Spec();
    const SynthChipContext& chip = *spec.chipRecord;
    const FreqPlan& plan = context.Plan();
    EXPECT_EQ(plan.planValid, 1) << plan.errorText;
    EXPECT_GE(plan.rDivider, 1);
    EXPECT_LE(plan.rDivider, chip.MaxRCounter());
    EXPECT_GT(plan.crystal, 0.0);
    EXPECT_LE(plan.crystal, chip.refMax.value);
    EXPECT_GT(plan.pdFrequency, 0.0);
    EXPECT_LE(plan.pdFrequency, chip.pdMax.value);
    // The doubler flag agrees with the PD frequency.
    EXPECT_NEAR(plan.pdFrequency, plan.crystal * (plan.refDoubler ? 2.0 : 1.0) / plan.rDivider,
                plan.pdFrequency * 1e-12);
    if (plan.UsesDataClock()) {
        EXPECT_GE(plan.dividerFactor, 1);
        EXPECT_LE(plan.dividerFactor, plan.maxDividerFactor);
        EXPECT_TRUE(plan.indexCounter == 16 || plan.indexCounter == 32 || plan.indexCounter == 64 ||
                    plan.indexCounter == 128)
            << plan.indexCounter;
        // The data clock is the design's rate exactly.
        EXPECT_NEAR(plan.crystal,
                    static_cast<double>(plan.dividerFactor) * plan.indexCounter * plan.rDivider *
                        spec.dataRate,
                    plan.crystal * 1e-12);
    }
    if (plan.planFlags & FreqPlan::HasReceiver) {
        EXPECT_GE(plan.demodClockDivide, 1);
        EXPECT_LE(plan.demodClockDivide, plan.maxDemodDivide);
        EXPECT_GE(plan.cdrClockDivide, 1);
        EXPECT_LE(plan.cdrClockDivide, plan.maxCdrDivide);
        EXPECT_LE(plan.crystal / plan.demodClockDivide, plan.maxClock * (1 + 1e-12));
        // The recovered clock lies within the tolerance of 32 x rate.
        const double cdr = plan.crystal / plan.demodClockDivide / plan.cdrClockDivide;
        EXPECT_NEAR(cdr, 32 * spec.dataRate, 32 * spec.dataRate * plan.clockTolerance * 1.00001);
    }
}

TEST(ChipModulationTable, EveryListedModulationPlansAndHandsOverWhatTheChipNeeds) {
    ASSERT_TRUE(designfile::InstallTemplates(qwtest::StageDir()));
    for (const designfile::ChipBand& band : designfile::kChips) {
        std::string error;
        const auto probe = designfile::MakeSpec(band, qwtest::SourceDir(), error);
        ASSERT_TRUE(probe) << error;
        designfile::DesignRig rig(qwtest::StageDir());
        QorDesignContext& context = rig.context;
        for (const ModType& m : probe->chipRecord->modulations) {
            for (double rate : Rates(m)) {
                const Case c{band.chip, m.name, rate};
                SCOPED_TRACE(c.Name());
                auto spec = designfile::MakeSpec(band, qwtest::SourceDir(), error);
                spec->modulation = m.code;
                spec->modulationFamily = DesignSpecification::FamilyOf(m.code, 0);
                spec->dataRate = rate;
                // A modulation index near 1.
                spec->desiredDeviation = std::max(rate / 2.0, 2000.0);
                context.SetPending(std::move(spec));
                qw::GetHeadlessPresenter().messages.clear();
                ASSERT_EQ(context.ApplySpecification(1), 1);
                context.RequestRecalcAll();
                for (const auto& message : qw::GetHeadlessPresenter().messages) ADD_FAILURE() << message.text;
                qw::GetHeadlessPresenter().messages.clear();

                const DesignSpecification& s = context.Spec();
                const bool dividerRecord = s.HasDesignFlag(DesignSpecification::DividerRecordPath);
                if (!dividerRecord) CheckPlanLimits(context);

                // The synthesiser reaches both ends of the band with N inside
                // its counters.
                for (double f : {s.firstChannel, s.lastChannel}) {
                    PLLSetup setup;
                    ASSERT_TRUE(context.GetPLLSetup(f, setup));
                    EXPECT_GE(setup.nDivider, s.chipRecord->nMin.GetMinValue());
                    EXPECT_LE(setup.nDivider, s.chipRecord->MaxNCounter() + 1);
                }

                // The realised deviation: on the grid (quantising it again
                // gives it back) and above zero.
                ELOWizData& wiz = *context.WizData();
                const bool fskFamily = ModulationCode::IsFrequency(m.code);
                const double actual = wiz.actualDeviation.value;
                if (fskFamily) {
                    EXPECT_GT(actual, 0.0);
                    EXPECT_DOUBLE_EQ(context.QuantiseDeviation(actual, 0), actual);
                    const double factor = ModulationCode::IsFourLevelFsk(m.code) ? 4.0 : 2.0;
                    EXPECT_DOUBLE_EQ(wiz.modulationIndex.value, factor * actual / rate);
                }

                // The band choice is the one that holds the channels.
                const double centre = (s.firstChannel + s.lastChannel) / 2;
                const char* bandText = centre < 400e6   ? "315 MHz"
                                       : centre < 600e6 ? "433 MHz"
                                       : centre < 890e6 ? "868 MHz"
                                                        : "915 MHz";
                EXPECT_EQ(wiz.frequency.text, bandText);

                // The hand-off.
                std::string text;
                ASSERT_TRUE(handoff::BuildHandoffText("/d/x.qor", context, text, error)) << error;
                const Handoff h = Parse(text);
                const FreqPlan& plan = context.Plan();
                const double crystal = dividerRecord ? context.Divider().reference : plan.crystal;
                EXPECT_NEAR(Number(h, "PLL", "CrystalFreq"), crystal / 1e6, 1e-6);
                EXPECT_GE(Number(h, "PLL", "RefDivider"), 1.0);
                if (!dividerRecord) {
                    EXPECT_EQ(Number(h, "PLL", "RefDivider"), plan.rDivider);
                    EXPECT_EQ(Number(h, "PLL", "RefDoubler"), plan.refDoubler);
                }
                if (fskFamily &&
                    !(m.code == ModulationCode::GFSK && plan.UsesDataClock() && !dividerRecord)) {
                    EXPECT_NEAR(Number(h, "Phy", "Deviation_kHz"), actual / 1000, 1e-6);
                    // The deviation code gives the realised deviation on the grid.
                    const double code = Number(h, "Phy", "TX_FREQUENCY_DEVIATION");
                    EXPECT_GE(code, 1.0);
                    double step = context.Divider().deviationStep;
                    if (!dividerRecord) {
                        const int steps =
                            m.code == ModulationCode::GFSK ? plan.gfskSteps : plan.deviationSteps;
                        const int div =
                            (plan.planFlags & FreqPlan::DividerScalesDeviation) ? plan.vcoDivider : 1;
                        step = plan.pdFrequency / (div * steps);
                    }
                    EXPECT_NEAR(code * step, actual, actual * 1e-9);
                }
                if (m.code == ModulationCode::GOOK ||
                    (m.code == ModulationCode::GFSK && plan.UsesDataClock())) {
                    const double d = Number(h, "Phy", "DIVIDER_FACTOR");
                    EXPECT_GE(d, 1.0);
                    EXPECT_LE(d, 127.0);
                    EXPECT_FALSE(std::isnan(Number(h, "Phy", "INDEX_COUNTER")));
                    if (dividerRecord) {
                        // The record's data clock, reference / (D w), within 1 % of the rate.
                        const double w = Number(h, "Phy", "INDEX_COUNTER");
                        EXPECT_NEAR(crystal / (d * w), rate, rate * 0.01);
                    } else {
                        EXPECT_EQ(d, plan.dividerFactor);
                    }
                }
                if (!s.HasDesignFlag(DesignSpecification::TransmitterOnly)) {
                    for (const char* key : {"BBOS_CLK_DIVIDE", "DEMOD_CLK_DIVIDE", "CDR_CLOCK_DIVIDE",
                                            "SEQUENCER_CLOCK_DIVIDE"})
                        EXPECT_GE(Number(h, "Rx", key), 1.0) << key;
                    if (!dividerRecord) {
                        EXPECT_EQ(Number(h, "Rx", "DEMOD_CLK_DIVIDE"), plan.demodClockDivide);
                        EXPECT_EQ(Number(h, "Rx", "CDR_CLOCK_DIVIDE"), plan.cdrClockDivide);
                    }
                }
            }
        }
    }
}

} // namespace
