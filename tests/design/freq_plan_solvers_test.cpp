// The frequency-plan searches: each mode and chip family on worked cases whose
// answers are derived by hand in the comments, their tie rules, the inputs they
// refuse, and the PD-frequency steps.

#include "plan_chips.h"
#include "pll/chip_table.h"
#include "shipped_chips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

using namespace plantest;

namespace {

// The stored results that an error must leave alone.
void Prime(FreqPlan& plan) {
    plan.crystal = 12.34e6;
    plan.planDataRate = 4321;
    plan.pdFrequency = 1.234e6;
    plan.rDivider = 10;
    plan.reportText = "earlier report";
}

void ExpectPrimedResults(const FreqPlan& plan) {
    EXPECT_DOUBLE_EQ(plan.crystal, 12.34e6);
    EXPECT_DOUBLE_EQ(plan.planDataRate, 4321);
    EXPECT_DOUBLE_EQ(plan.pdFrequency, 1.234e6);
    EXPECT_EQ(plan.rDivider, 10);
    EXPECT_EQ(plan.reportText, "earlier report");
}

TEST(DataRateMode, GfskOnATransmitterGivesAnExactCrystal) {
    // Every candidate crystal is D R w r with w a multiple of 16, so it is a
    // multiple of 16 x 9600 = 153.6 kHz; the nearest to 10 MHz is 65 x 153.6 kHz
    // = 9.984 MHz. Of its factorisations D R w = 1040 the first found (w 16,
    // R 1, D 65) has the highest PD frequency and no later one has a larger w.
    const SynthChipContext chip = ReadChip(kTransmitter);
    FreqPlan plan;
    SetUpPlan(plan, chip, 4030, ModulationCode::GFSK);
    ASSERT_TRUE(plan.SolveDataRateMode(9600, 10e6));
    EXPECT_EQ(plan.planMode, 1);
    EXPECT_EQ(plan.planValid, 1);
    EXPECT_DOUBLE_EQ(plan.crystal, 9.984e6);
    EXPECT_EQ(plan.indexCounter, 16);
    EXPECT_EQ(plan.rDivider, 1);
    EXPECT_EQ(plan.dividerFactor, 65);
    EXPECT_DOUBLE_EQ(plan.crystal, 1.0 * plan.dividerFactor * plan.rDivider * plan.indexCounter * 9600);
    EXPECT_LE(plan.dividerFactor, plan.maxDividerFactor);
    EXPECT_DOUBLE_EQ(plan.pdFrequency, 9.984e6);
    EXPECT_DOUBLE_EQ(plan.planDataRate, 9600);
    EXPECT_EQ(plan.bbosClockDivide, 8);        // 8 MHz <= crystal < 16 MHz
    EXPECT_EQ(plan.sequencerClockDivide, 100); // 9.984 MHz / 100 kHz = 99.84
    EXPECT_NE(plan.reportText.find("INDEX_COUNTER = 16 \t\tDIVIDER_VALUE = 65\n"), std::string::npos);
}

TEST(DataRateMode, GookTieKeepsTheFirstUnlessTheSameProductHasALargerCounter) {
    // 9.68 MHz lies 80 kHz from both 9.6 MHz (60 x 160 kHz) and 9.76 MHz
    // (61 x 160 kHz); 9.6 MHz is found first (w 16, R 1, D 60). Its product
    // 960 recurs as w 32 x D 30 and w 64 x D 15 (both R 1), each with a larger
    // counter, so w 64 ends up holding it; R 2 with w 16 or 32 has a lower PD
    // frequency and the same or a smaller counter, and does not replace it.
    const SynthChipContext chip = ReadChip(kTransmitter);
    FreqPlan plan;
    SetUpPlan(plan, chip, 4030, ModulationCode::GOOK);
    ASSERT_TRUE(plan.SolveDataRateMode(10000, 9.68e6));
    EXPECT_DOUBLE_EQ(plan.crystal, 9.6e6);
    EXPECT_EQ(plan.indexCounter, 64);
    EXPECT_EQ(plan.rDivider, 1);
    EXPECT_EQ(plan.dividerFactor, 15);
    EXPECT_DOUBLE_EQ(plan.pdFrequency, 9.6e6);
}

TEST(DataRateMode, FskOnATransceiverKeepsACrystalWhoseClocksFit) {
    // 9.8304 MHz / 32 = 307.2 kHz = 32 x 9600. The doubled reference (19.66 MHz)
    // would need N below 23 for 433.0625 MHz, so R 1 without the doubler stays.
    const SynthChipContext chip = ReadChip(kTransceiver);
    FreqPlan plan;
    SetUpPlan(plan, chip, 4110, ModulationCode::FSK);
    ASSERT_TRUE(plan.SolveDataRateMode(9600, 9.8304e6));
    EXPECT_DOUBLE_EQ(plan.crystal, 9.8304e6);
    EXPECT_DOUBLE_EQ(plan.pdFrequency, 9.8304e6);
    EXPECT_EQ(plan.rDivider, 1);
    EXPECT_EQ(plan.refDoubler, 0);
    EXPECT_EQ(plan.demodClockDivide, 1);
    EXPECT_EQ(plan.cdrClockDivide, 32);
}

TEST(DataRateMode, FskOnATransceiverMovesTheCrystalToTheNearestClockEdge) {
    // 50 kbit/s needs a CDR clock of 1.6 MHz +- 2 %. From 10 MHz no divider pair
    // fits. The nearest crystals that fit are 6 x 1.632 MHz = 9.792 MHz below
    // (the upper tolerance edge of a divide-by-6) and 7 x 1.568 MHz = 10.976 MHz
    // above; 9.792 MHz is nearer.
    const SynthChipContext chip = ReadChip(kTransceiver);
    FreqPlan plan;
    SetUpPlan(plan, chip, 4110, ModulationCode::FSK);
    ASSERT_TRUE(plan.SolveDataRateMode(50000, 10e6));
    EXPECT_DOUBLE_EQ(plan.crystal, 9.792e6);
    EXPECT_DOUBLE_EQ(plan.pdFrequency, 9.792e6);
    EXPECT_EQ(plan.demodClockDivide, 1);
    EXPECT_EQ(plan.cdrClockDivide, 6);
}

TEST(DataRateMode, FamilyBFindsTheCrystalOfAWholeCdrDivider) {
    // From 10 MHz, 10 MHz / 307.2 kHz = 32.55: 33 x 307.2 kHz = 10.1376 MHz is
    // the nearest crystal whose demodulator clock (divider 1) divides exactly
    // into 32 x 9600; larger demodulator dividers only give crystals further off.
    const SynthChipContext chip = ReadChip(kFamilyB);
    FreqPlan plan;
    SetUpPlan(plan, chip, 4120, ModulationCode::FSK);
    ASSERT_TRUE(plan.SolveDataRateMode(9600, 10e6));
    EXPECT_DOUBLE_EQ(plan.crystal, 10.1376e6);
    EXPECT_EQ(plan.demodClockDivide, 1);
    EXPECT_EQ(plan.cdrClockDivide, 33);
    EXPECT_DOUBLE_EQ(plan.pdFrequency, 10.1376e6);
    EXPECT_EQ(plan.rDivider, 1);
}

TEST(DataRateMode, ChipsWithoutDataClocksKeepTheCrystal) {
    // A chip of code 4130 derives no data clock from the plan: the 10 MHz
    // crystal stays and R 1 gives the highest PD frequency covering the band.
    const SynthChipContext chip = ReadChip(kTransmitter);
    FreqPlan plan;
    SetUpPlan(plan, chip, 4130, ModulationCode::FSK);
    ASSERT_TRUE(plan.SolveDataRateMode(9600, 10e6));
    EXPECT_DOUBLE_EQ(plan.crystal, 10e6);
    EXPECT_DOUBLE_EQ(plan.pdFrequency, 10e6);
    EXPECT_EQ(plan.planValid, 1);
}

TEST(DataRateMode, ACrystalTheChipCannotUseIsNamedWithTheReason) {
    // The crystals of the worked cases above, each with the rule that moved
    // it; a crystal that is kept has no note.
    const SynthChipContext transmitter = ReadChip(kTransmitter);
    const SynthChipContext transceiver = ReadChip(kTransceiver);
    const SynthChipContext familyB = ReadChip(kFamilyB);
    struct Case {
        const SynthChipContext& chip;
        int code, modulation;
        double rate, wanted;
        std::string note;
    };
    const Case cases[] = {
        // 10 MHz / (16 x 9600) = 65.104: no R x D x w of whole numbers with w
        // a multiple of 16 gives 9600 bit/s from it.
        {transmitter, 4030, ModulationCode::GFSK, 9600, 10e6,
         "the design uses 9.984MHz instead of 10MHz, because the ZR403 makes its GFSK data clock by dividing "
         "the crystal by R x D x w (w is 16, 32, 64 or 128), so the crystal must be a whole multiple of 16 x "
         "the data rate (153.6kHz), and 10MHz is 65.1042 x 153.6kHz"},
        // 10 MHz is 100 x 100 kbit/s, but 100 is no multiple of 16.
        {transceiver, 4110, ModulationCode::GFSK, 100000, 10e6,
         "the design uses 9.6MHz instead of 10MHz, because the ZR411 makes its GFSK data clock by dividing "
         "the crystal by R x D x w (w is 16, 32, 64 or 128), so the crystal must be a whole multiple of 16 x "
         "the data rate (1.6MHz), and 10MHz is 6.25 x 1.6MHz"},
        // 20.1216 MHz / 9600 = 2096 = 16 x 131: 131 is prime and beyond both
        // D (at most 127) and R (at most 30; R 1 gives a PD frequency above
        // the chip's 20 MHz).
        {transmitter, 4030, ModulationCode::GFSK, 9600, 20.1216e6,
         "the design uses 19.968MHz instead of 20.1216MHz, because the ZR403 makes its GFSK data clock by "
         "dividing the crystal by R x D x w, so R x D x w must be 20.1216MHz / 9.6kbps = 2096, and no R from "
         "2 "
         "to 30 (for a PD frequency that covers the band), D from 1 to 127 and w of 16, 32, 64 or 128 "
         "multiply "
         "to 2096"},
        // 32 x 50 kbit/s = 1.6 MHz; from 10 MHz the nearest CDR clock is
        // 10 MHz / 6 = 1.66667 MHz, 4.17 % high.
        {transceiver, 4110, ModulationCode::FSK, 50000, 10e6,
         "the design uses 9.792MHz instead of 10MHz, because the receiver of the ZR411 recovers the data "
         "with "
         "a clock of the crystal / i / n (i up to 4, the crystal / i at most 12MHz, n up to 255), which must "
         "lie "
         "within 2% of 32 x the data rate (1.6MHz), and from 10MHz the nearest is 1.66667MHz (4.17% off)"},
        // 10 MHz / 307.2 kHz = 32.55, and 10 MHz / i for i up to 14 is no
        // whole multiple of it either.
        {familyB, 4120, ModulationCode::FSK, 9600, 10e6,
         "the design uses 10.1376MHz instead of 10MHz, because the demodulator clock of the ZR412, the "
         "crystal "
         "/ i with i from 1 to 14, must lie from 2MHz to 15MHz and be a whole multiple, up to 255, of 32 x "
         "the "
         "data rate (307.2kHz), and no i gives that from 10MHz"},
        // 50 MHz is above the 40 MHz the chip takes.
        {transmitter, 4130, ModulationCode::FSK, 9600, 50e6,
         "the design uses 40MHz instead of 50MHz, because the ZR403 takes a reference of at most 40MHz"},
        {transceiver, 4110, ModulationCode::FSK, 9600, 9.8304e6, ""},
    };
    for (const Case& c : cases) {
        FreqPlan plan;
        SetUpPlan(plan, c.chip, c.code, c.modulation);
        ASSERT_TRUE(plan.SolveDataRateMode(c.rate, c.wanted)) << c.note;
        EXPECT_EQ(plan.CrystalNote(c.wanted), c.note);
    }
    // A two-digit crystal reads inside the sentence with one space before it,
    // as the log and the wizard show it.
    FreqPlan plan;
    SetUpPlan(plan, transceiver, 4110, ModulationCode::FSK);
    ASSERT_TRUE(plan.SolveDataRateMode(38400, 13e6));
    const std::string note = plan.CrystalNote(13e6);
    EXPECT_NE(note.find(" instead of 13MHz, "), std::string::npos) << note;
    EXPECT_EQ(note.find("  "), std::string::npos) << note;
    // So does a two-digit clock in the data clock's reason (10.01 MHz is no
    // whole multiple of 16 x 1 kbit/s).
    FreqPlan gfsk;
    SetUpPlan(gfsk, transmitter, 4030, ModulationCode::GFSK);
    ASSERT_TRUE(gfsk.SolveDataRateMode(1000, 10.01e6));
    const std::string rateNote = gfsk.CrystalNote(10.01e6);
    EXPECT_NE(rateNote.find("the data rate (16kHz)"), std::string::npos) << rateNote;
    EXPECT_EQ(rateNote.find("  "), std::string::npos) << rateNote;
}

// The rules a crystal note may name, each checked here from the chip record's
// own limits and the plan's divider ranges, with no call into the plan: true
// when `x` (Hz) keeps the rule.
struct CrystalRules {
    const SynthChipContext& chip;
    const FreqPlan& plan; // only its divider ranges and clock limits are read
    double first, last, rate;

    double Nf() const {
        const double m = chip.modulus.value;
        return chip.MaxNCounter() + (m >= 1.0 ? (std::trunc(m) - 1.0) / std::trunc(m) : 0.0);
    }
    int LargestR() const { return static_cast<int>(std::min(chip.MaxRCounter(), 65535.0)) - 1; }
    // A PD frequency the chip runs that reaches both ends of the band.
    bool UsablePD(double p) const {
        return p <= chip.pdMax.value * (1 + 1e-12) && Nf() * p >= last &&
               chip.nMin.GetMinValue() * p <= first;
    }
    static bool Whole(double x) { return std::fabs(x - std::round(x)) <= 1e-9 * std::max(1.0, x); }

    bool Window(double x) const { return x >= chip.refMin.value && x <= chip.refMax.value; }
    bool ReachesBand(double x) const { return Nf() * x >= last; }
    bool MultipleOf16Rates(double x) const { return Whole(x / (16.0 * rate)); }
    bool SomeRGivesAUsablePD(double x) const {
        for (int R = 1; R <= LargestR(); ++R)
            if (UsablePD(x / R)) return true;
        return false;
    }
    // x = R D w rate with R giving a usable PD frequency, D from 1 to the
    // largest data-clock divider and w a counter.
    bool SplitsIntoDataClockDividers(double x) const {
        for (int R = 1; R <= LargestR(); ++R)
            for (int w : {16, 32, 64, 128})
                for (int D = 1; D <= plan.maxDividerFactor; ++D)
                    if (UsablePD(x / R) && std::fabs(x - 1.0 * R * D * w * rate) <= 1e-9 * x) return true;
        return false;
    }
    // Some demodulator divider i and CDR divider n give crystal / (i n)
    // within the tolerance of 32 x rate, with crystal / i at most the clock limit.
    bool ReceiverClockFits(double x) const {
        const double wanted = 32.0 * rate;
        for (int i = 1; i <= plan.maxDemodDivide; ++i) {
            if (x / i > plan.maxClock) continue;
            for (int n = 1; n <= plan.maxCdrDivide; ++n)
                if (std::fabs(x / (1.0 * i * n) - wanted) <= plan.clockTolerance * wanted * 1.00001)
                    return true;
        }
        return false;
    }
    // Family B: some crystal / i from 2 to 15 MHz is k x 32 x rate with k
    // within the CDR divider.
    bool DemodulatorClockFits(double x) const {
        for (int i = 1; i < plan.maxDemodDivide; ++i) {
            const double clock = x / i, k = clock / (32.0 * rate);
            if (clock >= 2e6 && clock <= 15e6 && Whole(k) && std::round(k) <= plan.maxCdrDivide) return true;
        }
        return false;
    }
    bool SomePDCoversTheBand(double x) const {
        const bool doubler = chip.capabilityFlags & SynthChipContext::ReferenceDoubler;
        for (double from : {x, doubler ? 2.0 * x : x})
            for (int R = 1; R <= LargestR(); ++R)
                if (UsablePD(from / R)) return true;
        return false;
    }

    using Rule = bool (CrystalRules::*)(double) const;
    // The rules by the words that name them in a note.
    static const std::vector<std::pair<std::string, Rule>>& Rules() {
        static const std::vector<std::pair<std::string, Rule>> rules = {
            {"takes a reference", &CrystalRules::Window},
            {"needs at least", &CrystalRules::ReachesBand},
            {"whole multiple of 16 x the data rate", &CrystalRules::MultipleOf16Rates},
            {"multiply to", &CrystalRules::SplitsIntoDataClockDividers},
            {"to the PD frequency, which must lie", &CrystalRules::SomeRGivesAUsablePD},
            {"recovers the data", &CrystalRules::ReceiverClockFits},
            {"demodulator clock of", &CrystalRules::DemodulatorClockFits},
            {"no PD frequency", &CrystalRules::SomePDCoversTheBand},
        };
        return rules;
    }
};

TEST(DataRateMode, EveryMovedCrystalNamesARuleTheWantedCrystalBreaks) {
    // Swept over the shipped chips, each modulation they list, data rates and
    // wanted crystals, in four bands: whenever the search moves the crystal
    // its note names a rule, the wanted crystal breaks it and the chosen one
    // keeps it.
    const struct {
        double lower, upper, width;
    } bands[] = {
        {80e6, 80.5e6, 12.5e3}, {433.05e6, 434.79e6, 25e3}, {868e6, 870e6, 25e3}, {902e6, 928e6, 100e3}};
    const double rates[] = {1200, 4800, 9600, 19200, 38400, 50000, 76800, 100000, 153600};
    std::vector<double> crystals;
    for (double mhz = 3.0; mhz <= 41.0; mhz += 1.75) crystals.push_back(mhz * 1e6);
    for (double mhz : {3.6864, 4.0, 9.6, 9.8304, 10.0, 11.0592, 13.0, 14.7456, 16.0, 19.2, 24.0, 26.0})
        crystals.push_back(mhz * 1e6);
    // 16 x 131 x 9600 bit/s: a whole multiple of 16 data rates whose prime
    // factor 131 is beyond every data-clock divider.
    crystals.push_back(20.1216e6);

    int solved = 0;
    std::map<std::string, int> named; // notes by the rule they name
    for (const SynthChipContext& chip : designtest::ShippedChips().chips) {
        int code = 0;
        ASSERT_TRUE(ZelChipType::LookupChipCode(chip.chipName, code)) << chip.chipName;
        for (const ModType& modulation : chip.modulations)
            for (const auto& band : bands) {
                DesignSpecification spec;
                spec.SetBand(band.lower, band.upper, band.width);
                for (double rate : rates)
                    for (double wanted : crystals) {
                        FreqPlan plan;
                        plan.SetChip(&chip, code);
                        plan.SetFromSpecification(spec.firstChannel, spec.lastChannel, 1, modulation.code);
                        if (!plan.SolveDataRateMode(rate, wanted)) continue;
                        ++solved;
                        const std::string note = plan.CrystalNote(wanted);
                        if (note.empty()) continue;
                        std::ostringstream where;
                        where << chip.chipName << " " << modulation.name << ", band from " << band.lower
                              << " Hz, " << rate << " bit/s, " << wanted << " Hz: " << note;
                        const CrystalRules rules{chip, plan, spec.firstChannel, spec.lastChannel, rate};
                        const auto rule = std::find_if(
                            CrystalRules::Rules().begin(), CrystalRules::Rules().end(),
                            [&](const auto& r) { return note.find(r.first) != std::string::npos; });
                        ASSERT_NE(rule, CrystalRules::Rules().end()) << "no rule named: " << where.str();
                        ++named[rule->first];
                        EXPECT_FALSE((rules.*rule->second)(wanted))
                            << "the wanted crystal keeps the rule: " << where.str();
                        EXPECT_TRUE((rules.*rule->second)(plan.crystal))
                            << "the chosen crystal breaks it: " << where.str();
                    }
            }
    }
    EXPECT_GT(solved, 10000);
    // The sweep reaches the rules that shipped chips meet in these bands (the
    // PD rules need a chip whose R counter cannot bring its crystal down to
    // the band, which none of them is).
    for (const char* words : {"takes a reference", "whole multiple of 16 x the data rate", "multiply to",
                              "recovers the data", "demodulator clock of"})
        EXPECT_GT(named[words], 0) << words;
}

TEST(DataRateMode, RefusalsLeaveTheResultsAndSayWhy) {
    const SynthChipContext chip = ReadChip(kTransmitter);
    struct Case {
        const char* what;
        int modulation;
        double first, last;
        double rate, crystal;
        const char* error;
    };
    const Case cases[] = {
        {"rate below the chip's range", ModulationCode::FSK, kFirst, kLast, 500, 10e6,
         "Data Rate out of range for chip"},
        {"rate above it", ModulationCode::GFSK, kFirst, kLast, 200000, 10e6,
         "Data Rate out of range for chip"},
        {"zero rate", ModulationCode::FSK, kFirst, kLast, 0, 10e6, "Data Rate out of range for chip"},
        // At 100 kbit/s every GFSK PD frequency is at least 16 x 100 kHz, but N 23
        // at 30 MHz needs a PD frequency of at most 1.30 MHz.
        {"no GFSK candidate", ModulationCode::GFSK, 30e6, 31e6, 100000, 10e6,
         "No crystal frequency of at most 40MHz found for this data rate"},
    };
    for (const Case& c : cases) {
        FreqPlan plan;
        plan.SetChip(&chip, 4030);
        plan.SetFromSpecification(c.first, c.last, 1, c.modulation);
        Prime(plan);
        EXPECT_FALSE(plan.SolveDataRateMode(c.rate, c.crystal)) << c.what;
        EXPECT_EQ(plan.planValid, 0) << c.what;
        EXPECT_EQ(plan.errorText, c.error) << c.what;
        ExpectPrimedResults(plan);
    }
}

TEST(DataRateMode, TheChipsReferenceWindowBoundsTheSearch) {
    // The family B chip taking references from `low` to `high` only.
    auto windowed = [](const char* low, const char* high) {
        std::string text = kFamilyB;
        const std::string limits = std::string("refMin = ") + low + "\nrefMax = " + high + "\n";
        text.replace(text.find("refMax = 30e6\n"), 14, limits);
        return ReadChip(text.c_str());
    };
    {
        // From a wanted 2 MHz the search starts at the lowest reference,
        // 3.5 MHz: 3.5 MHz / 307.2 kHz = 11.39, so 11 x 307.2 kHz = 3.3792 MHz
        // is below the window and 12 x 307.2 kHz = 3.6864 MHz the crystal
        // (larger demodulator dividers only give crystals further off).
        const SynthChipContext chip = windowed("3.5e6", "30e6");
        FreqPlan plan;
        SetUpPlan(plan, chip, 4120, ModulationCode::FSK);
        ASSERT_TRUE(plan.SolveDataRateMode(9600, 2e6));
        EXPECT_DOUBLE_EQ(plan.crystal, 3.6864e6);
        EXPECT_EQ(plan.cdrClockDivide, 12);
        EXPECT_EQ(
            plan.CrystalNote(2e6),
            "the design uses 3.6864MHz instead of 2MHz, because the ZR412 takes a reference from 3.5MHz "
            "to 30MHz");
        // Crystal mode refuses a crystal below the window.
        Prime(plan);
        EXPECT_FALSE(plan.SolveCrystalMode(9600, 2e6));
        EXPECT_EQ(plan.errorText, "Reference Frequency out of range for chip");
        ExpectPrimedResults(plan);
    }
    // No whole multiple of 307.2 kHz lies in 10-10.1 MHz (32.55 to 32.88 of
    // them): nothing serves 9600 bit/s, and the plan says where it looked.
    const SynthChipContext narrow = windowed("10e6", "10.1e6");
    FreqPlan plan;
    SetUpPlan(plan, narrow, 4120, ModulationCode::FSK);
    Prime(plan);
    EXPECT_FALSE(plan.SolveDataRateMode(9600, 10e6));
    EXPECT_EQ(plan.planValid, 0);
    EXPECT_EQ(plan.errorText, "No crystal frequency from 10MHz to 10.1MHz found for this data rate");
    ExpectPrimedResults(plan);
}

TEST(CrystalMode, GfskTakesTheExactRateAndTheLastEqualProduct) {
    // 9.984 MHz / 9600 = 1040 = D R w. With w 16 the factorisations R 1 D 65,
    // R 5 D 13 and R 13 D 5 all give 9600 exactly; an equal product replaces
    // the best, so R 13 stays, with a PD frequency of 9.984 MHz / 13 = 768 kHz.
    const SynthChipContext chip = ReadChip(kTransmitter);
    FreqPlan plan;
    SetUpPlan(plan, chip, 4030, ModulationCode::GFSK);
    ASSERT_TRUE(plan.SolveCrystalMode(9600, 9.984e6));
    EXPECT_EQ(plan.planMode, 2);
    EXPECT_DOUBLE_EQ(plan.crystal, 9.984e6);
    EXPECT_DOUBLE_EQ(plan.planDataRate, 9600);
    EXPECT_EQ(plan.indexCounter, 16);
    EXPECT_EQ(plan.rDivider, 13);
    EXPECT_EQ(plan.dividerFactor, 5);
    EXPECT_DOUBLE_EQ(plan.pdFrequency, 768e3);
}

TEST(CrystalMode, FskOnATransceiverMovesTheRateToTheNearestClockEdge) {
    // 10 MHz / 32 = 312.5 kHz must lie within 2 % of (demodulator x CDR
    // divider) x rate. 50 kbit/s fits no pair; the nearest rate that does is
    // 312.5 kHz / 1.02 / 6 = 51.062 kbit/s above (45.554 kbit/s, with / 0.98 / 7,
    // lies further below).
    const SynthChipContext chip = ReadChip(kTransceiver);
    FreqPlan plan;
    SetUpPlan(plan, chip, 4110, ModulationCode::FSK);
    ASSERT_TRUE(plan.SolveCrystalMode(50000, 10e6));
    EXPECT_DOUBLE_EQ(plan.crystal, 10e6);
    EXPECT_NEAR(plan.planDataRate, 10e6 / 32 / 1.02 / 6, 1e-6);
    EXPECT_DOUBLE_EQ(plan.pdFrequency, 10e6);
    EXPECT_EQ(plan.demodClockDivide, 1);
    EXPECT_EQ(plan.cdrClockDivide, 6);
}

TEST(CrystalMode, GfskWithoutACandidateSaysSo) {
    // At a 2 MHz band N 23 needs a PD frequency of at most 87 kHz; 10 MHz over
    // R 30 is still 333 kHz, so no divider triple is valid.
    const SynthChipContext chip = ReadChip(kTransmitter);
    FreqPlan plan;
    plan.SetChip(&chip, 4030);
    plan.SetFromSpecification(1.9875e6, 2.0125e6, 1, ModulationCode::GFSK);
    Prime(plan);
    EXPECT_FALSE(plan.SolveCrystalMode(9600, 10e6));
    EXPECT_EQ(plan.planValid, 0);
    EXPECT_EQ(plan.errorText, "No data rate found for this reference frequency");
    ExpectPrimedResults(plan);
}

TEST(CrystalMode, FamilyBKeepsTheRateInsideTheChipsRange) {
    const SynthChipContext chip = ReadChip(kFamilyB);
    struct Case {
        double wanted;
        double rate;
        int demod, cdr;
    };
    const Case cases[] = {
        // Wanted 1 Mbit/s is taken as the chip's 100 kbit/s. 13 MHz / (32 x 4) =
        // 101.56 kbit/s is nearest but above the range; 13 MHz / (32 x 5) =
        // 81.25 kbit/s is the nearest rate the chip can send.
        {1e6, 81250, 1, 5},
        // Wanted 10 bit/s is taken as 1 kbit/s: 6.5 MHz / (32 x 203) = 1000.6 bit/s.
        {10, 13e6 / (2 * 32 * 203), 2, 203},
    };
    for (const Case& c : cases) {
        FreqPlan plan;
        SetUpPlan(plan, chip, 4120, ModulationCode::FSK);
        ASSERT_TRUE(plan.SolveCrystalMode(c.wanted, 13e6)) << c.wanted;
        EXPECT_DOUBLE_EQ(plan.planDataRate, c.rate) << c.wanted;
        EXPECT_GE(plan.planDataRate, plan.minRate);
        EXPECT_LE(plan.planDataRate, plan.maxRate);
        EXPECT_EQ(plan.demodClockDivide, c.demod) << c.wanted;
        EXPECT_EQ(plan.cdrClockDivide, c.cdr) << c.wanted;
        EXPECT_DOUBLE_EQ(plan.pdFrequency, 13e6);
    }
}

TEST(CrystalMode, RefusalsLeaveTheResultsAndSayWhy) {
    const SynthChipContext tx = ReadChip(kTransmitter);
    const SynthChipContext b = ReadChip(kFamilyB);
    struct Case {
        const char* what;
        const SynthChipContext* chip;
        int code;
        double crystal;
        const char* error;
    };
    const Case cases[] = {
        {"above the chip's reference limit", &tx, 4030, 50e6, "Reference Frequency out of range for chip"},
        // 4095.99 x 100 kHz = 409.6 MHz, below the last channel.
        {"too low for the band", &tx, 4030, 100e3,
         "Reference Frequency too low to reach upper frequency limit"},
        {"family B above its limit", &b, 4120, 31e6, "Reference Frequency out of range for chip"},
        // 1023.99 x 100 kHz = 102.4 MHz: no PD frequency covers the band.
        {"family B without a PD frequency", &b, 4120, 100e3,
         "No valid PD Frequency for this reference frequency"},
    };
    for (const Case& c : cases) {
        FreqPlan plan;
        SetUpPlan(plan, *c.chip, c.code, ModulationCode::FSK);
        Prime(plan);
        EXPECT_FALSE(plan.SolveCrystalMode(9600, c.crystal)) << c.what;
        EXPECT_EQ(plan.planValid, 0) << c.what;
        EXPECT_EQ(plan.errorText, c.error) << c.what;
        ExpectPrimedResults(plan);
    }
}

TEST(StepPDFrequency, FskStepsTheReferenceDivider) {
    const SynthChipContext chip = ReadChip(kTransmitter);
    // Nmin limit: 433.0625 MHz / 23 = 18.8288043 MHz.
    struct Case {
        const char* what;
        int mode;
        double crystal, target;
        int r;
        int result, r2;
        double pd;
        const char* notes;
    };
    const Case cases[] = {
        {"larger from R 1", 1, 10e6, 0, 1, 1, 1, 0, "R divider already at minimum\n"},
        {"larger from R 2", 1, 10e6, 0, 2, 1, 1, 10e6, ""},
        {"larger above the PD limit", 1, 30e6, 0, 2, 1, 2, 0, "Maximum PD frequency is 20MHz\n"},
        {"larger above the Nmin limit", 1, 38e6, 0, 3, 1, 3, 0,
         "Due to Nmin, PD frequency cannot exceed 18.8288043MHz\n"},
        {"smaller at R max", 2, 10e6, 0, 31, 1, 31, 0, "R divider already at maximum\n"},
        // 4096 x 100 kHz = 409.6 MHz cannot reach 434.7775 MHz.
        {"smaller below the band", 2, 1e6, 0, 9, 1, 9, 0,
         "Cannot reduce PD frequency and still achieve 434.7775MHz\n"},
        {"smaller from R 1", 2, 10e6, 0, 1, 1, 2, 5e6, ""},
        {"nearest to 1 MHz", 3, 10e6, 1e6, 1, 1, 10, 1e6, ""},
        {"nearest to 30 MHz", 3, 10e6, 30e6, 4, 1, 1, 10e6, ""},
        // 38 MHz / 20 MHz rounds to R 2, but 19 MHz is above the Nmin limit of
        // 18.83 MHz: R 3 is the smallest divider allowed.
        {"nearest under the Nmin limit", 3, 38e6, 20e6, 5, 1, 3, 38e6 / 3, ""},
        {"another mode", 4, 10e6, 0, 2, 0, 2, 0, ""},
    };
    for (const Case& c : cases) {
        FreqPlan plan;
        SetUpPlan(plan, chip, 4030, ModulationCode::FSK);
        plan.crystal = c.crystal;
        plan.rDivider = c.r;
        plan.pdFrequency = 0;
        EXPECT_EQ(plan.StepPDFrequency(c.mode, c.target), c.result) << c.what;
        EXPECT_EQ(plan.rDivider, c.r2) << c.what;
        EXPECT_DOUBLE_EQ(plan.pdFrequency, c.pd) << c.what;
        EXPECT_EQ(plan.notesText, c.notes) << c.what;
    }
}

TEST(StepPDFrequency, GfskKeepsTheDataClockProduct) {
    const SynthChipContext chip = ReadChip(kTransmitter);
    struct Case {
        const char* what;
        int mode;
        double target;
        int w, r, d; // the plan before
        int result;
        int w2, r2, d2; // after
        const char* notes;
    };
    const Case cases[] = {
        // 16 x 1 x 37: 37 is prime and above R max, so no larger R divides the product.
        {"no smaller PD", 2, 0, 16, 1, 37, 0, 16, 1, 37, "No smaller compatible PD Frequency available\n"},
        {"no larger PD from R 1", 1, 0, 16, 1, 65, 0, 16, 1, 65,
         "No larger compatible PD Frequency available\n"},
        // Product 1040 = 16 x 65: the smallest larger R is 5 (D 13).
        {"smaller PD", 2, 0, 16, 1, 65, 1, 16, 5, 13, ""},
        // From R 13: the largest smaller R is 5; w 16 is the only counter for it.
        {"larger PD", 1, 0, 16, 13, 5, 1, 16, 5, 13, ""},
        // Product 960 = 64 x 15: R 1 with w 64 is the largest counter at R 1.
        {"nearest to 9.6 MHz", 3, 9.6e6, 16, 2, 30, 1, 64, 1, 15, ""},
        {"another mode", 5, 0, 16, 1, 65, 0, 16, 1, 65, ""},
    };
    for (const Case& c : cases) {
        FreqPlan plan;
        SetUpPlan(plan, chip, 4030, ModulationCode::GFSK);
        plan.crystal = 1.0 * c.w * c.r * c.d * (c.mode == 3 ? 10000 : 9600);
        plan.indexCounter = c.w;
        plan.rDivider = c.r;
        plan.dividerFactor = c.d;
        EXPECT_EQ(plan.StepPDFrequency(c.mode, c.target), c.result) << c.what;
        EXPECT_EQ(plan.indexCounter, c.w2) << c.what;
        EXPECT_EQ(plan.rDivider, c.r2) << c.what;
        EXPECT_EQ(plan.dividerFactor, c.d2) << c.what;
        EXPECT_EQ(plan.notesText, c.notes) << c.what;
        if (c.result) {
            EXPECT_DOUBLE_EQ(plan.pdFrequency, plan.crystal / plan.rDivider) << c.what;
        }
    }
}

} // namespace

namespace {

TEST(StepPDFrequency, TheDataClockDividerStaysWithinTheChip) {
    // GOOK at 150 bit/s from 9.984 MHz = 104 x R 5 x w 128 x 150: every
    // smaller R needs D of 130 or more (R 4: 130, R 2: 260, R 1: 520), above
    // the chip's 127, so the plan stays at R 5 whichever way it is asked.
    const SynthChipContext chip = ReadChip(kTransmitter);
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        FreqPlan plan;
        SetUpPlan(plan, chip, 4030, ModulationCode::GOOK);
        plan.crystal = 9.984e6;
        plan.indexCounter = 128;
        plan.rDivider = 5;
        plan.dividerFactor = 104;
        plan.pdFrequency = plan.crystal / 5;
        EXPECT_EQ(plan.StepPDFrequency(mode, 9.984e6), mode == 3 ? 1 : 0);
        EXPECT_EQ(plan.rDivider, 5);
        EXPECT_EQ(plan.dividerFactor, 104);
        EXPECT_EQ(plan.indexCounter, 128);
        EXPECT_DOUBLE_EQ(plan.pdFrequency, 9.984e6 / 5);
    }
}

TEST(StepPDFrequency, TheDoublerFlagAgreesWithThePdFrequency) {
    // FSK from a 10 MHz crystal doubled and divided by 2 (10 MHz PD). Larger
    // (20 MHz, above the Nmin limit of 18.83 MHz) is refused; smaller keeps
    // the doubler (20 MHz / 3); the nearest to 5 MHz divides the crystal
    // itself by 2 with the doubler off.
    const SynthChipContext chip = ReadChip(kTransmitter);
    const struct {
        int mode;
        double target;
        int r, doubler;
        double pd;
    } cases[] = {{1, 0, 2, 1, 10e6}, {2, 0, 3, 1, 20e6 / 3}, {3, 5e6, 2, 0, 5e6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        FreqPlan plan;
        SetUpPlan(plan, chip, 4030, ModulationCode::FSK);
        plan.crystal = 10e6;
        plan.rDivider = 2;
        plan.refDoubler = 1;
        plan.pdFrequency = 10e6;
        EXPECT_EQ(plan.StepPDFrequency(c.mode, c.target), 1);
        EXPECT_EQ(plan.rDivider, c.r);
        EXPECT_EQ(plan.refDoubler, c.doubler);
        EXPECT_DOUBLE_EQ(plan.pdFrequency, c.pd);
        EXPECT_DOUBLE_EQ(plan.pdFrequency, plan.crystal * (plan.refDoubler ? 2 : 1) / plan.rDivider);
        // A step taken describes the plan again, doubler line first.
        if (c.mode != 1) {
            EXPECT_EQ(plan.reportText.rfind(
                          plan.refDoubler ? "Enable Reference Doubler\n" : "Disable Reference Doubler\n", 0),
                      0u);
        }
    }
}

} // namespace

namespace {

// What every plan the program offers must hold: the crystal inside the chip's
// reference window, the PD frequency at most the chip's limit, and the PD
// frequency derived from the crystal (doubled when the doubler is on) by R.
std::string BrokenLimit(const FreqPlan& plan, const SynthChipContext& chip) {
    std::ostringstream out;
    const double reference = plan.crystal * (plan.refDoubler ? 2.0 : 1.0);
    if (plan.crystal < chip.refMin.value || plan.crystal > chip.refMax.value)
        out << "crystal " << plan.crystal << " outside " << chip.refMin.value << ".." << chip.refMax.value;
    else if (plan.pdFrequency > chip.pdMax.value)
        out << "PD " << plan.pdFrequency << " above " << chip.pdMax.value;
    else if (plan.rDivider < 1 || std::fabs(plan.pdFrequency - reference / plan.rDivider) > 1e-9 * reference)
        out << "PD " << plan.pdFrequency << " is not " << reference << " / R " << plan.rDivider;
    return out.str();
}

TEST(PlanLimits, EveryUsablePlanKeepsTheChipsReferenceWindowAndPdLimit) {
    // Every shipped chip with a reference window, each modulation it lists at
    // its lowest, a typical and its highest rate, bands of 70 channels of
    // 25 kHz at the bottom, middle and top of its range, and wanted crystals
    // across 0.5-40 MHz, in both modes and after each PD step.
    const double wantedCrystals[] = {0.5e6, 1e6,  2e6,    3e6,  3.4e6, 3.5e6,  4e6,  6.5e6, 9.8304e6, 10e6,
                                     13e6,  16e6, 19.2e6, 20e6, 24e6,  25.6e6, 26e6, 30e6,  32e6,     40e6};
    int usable = 0, refused = 0, broken = 0;
    std::string examples;
    for (const SynthChipContext& chip : designtest::ShippedChips().chips) {
        if (!(chip.refMin.value > 0.0)) continue;
        int code = 0;
        ASSERT_TRUE(ZelChipType::LookupChipCode(chip.chipName, code)) << chip.chipName;
        const double bottom = chip.rfMin.value + 1e6, top = chip.rfMax.value - 3e6;
        for (const ModType& mod : chip.modulations) {
            const double typical = std::clamp(9600.0, mod.minRate, mod.maxRate);
            for (const double rate : {mod.minRate, typical, mod.maxRate}) {
                for (const double lower : {bottom, (bottom + top) / 2.0, top}) {
                    // 1.75 MHz of 25 kHz channels: centres 12.5 kHz inside each edge.
                    const double first = lower + 12.5e3, last = lower + 1.75e6 - 12.5e3;
                    for (const double wanted : wantedCrystals) {
                        for (const int mode : {1, 2}) {
                            FreqPlan plan;
                            plan.SetChip(&chip, code);
                            plan.SetFromSpecification(first, last, 1, mod.code);
                            const bool found = mode == 1 ? plan.SolveDataRateMode(rate, wanted)
                                                         : plan.SolveCrystalMode(rate, wanted);
                            if (!found) {
                                ++refused;
                                EXPECT_EQ(plan.planValid, 0);
                                EXPECT_FALSE(plan.errorText.empty());
                                continue;
                            }
                            ++usable;
                            for (const int step : {0, 1, 2, 3}) {
                                if (step) plan.StepPDFrequency(step, step == 3 ? wanted / 7 : 0.0);
                                const std::string why = BrokenLimit(plan, chip);
                                if (why.empty()) continue;
                                if (++broken <= 5) {
                                    std::ostringstream line;
                                    line << chip.chipName << " " << mod.name << " " << rate << " bit/s, band "
                                         << lower << ", wanted " << wanted
                                         << (mode == 1 ? ", rate" : ", crystal") << " mode, step " << step
                                         << ": " << why << "\n";
                                    examples += line.str();
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(broken, 0) << examples;
    // Most combinations have a plan; the table is not passing by refusing them.
    EXPECT_GT(usable, 2 * refused) << usable << " usable, " << refused << " refused";
}

} // namespace
