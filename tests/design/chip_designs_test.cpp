// Every chip of the shipped chip library, designed at a band it is made for:
// making the design record current finds a usable frequency plan (or, for the
// divider-record chip, fills its divider record), the PLL set-up at the band
// centre has N within the chip's counters, and a band far below what the
// chip's N counter can reach is refused with the messages and no plan.

#include "design/design_context.h"
#include "platform/ui_services.h"
#include "pll/chip_source.h"
#include "pll/modulation_codes.h"
#include "pll/pll_setup.h"
#include "support/fake_design_context.h"
#include "support/test_paths.h"
#include "tests/support/shipped_templates.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct ChipBand {
    const char* chip;
    double lower, upper; // Hz; 25 kHz channels
    double crystal;      // Hz, the crystal the design asks for
};

// The bands: the 433 MHz and 868 MHz short-range bands and the 915 MHz band,
// each inside the chip's own frequency range.
const ChipBand kChips[] = {
    {"ZR401", 433.05e6, 434.79e6, 10e6}, // 80-650 MHz transmitter
    {"ZR402", 868.0e6, 868.6e6, 10e6},   // 400-960 MHz transmitter
    {"ZR403", 433.05e6, 434.79e6, 10e6}, //
    {"ZR404", 902.0e6, 928.0e6, 10e6},   //
    {"ZR411", 433.05e6, 434.79e6, 10e6}, // 80-960 MHz transceiver
    {"ZR411_1", 868.0e6, 868.6e6, 10e6}, //
    {"ZR412", 433.05e6, 434.79e6, 10e6}, // 220-960 MHz
    {"ZR412-N", 868.0e6, 868.6e6, 10e6}, //
    {"ZR412-V", 902.0e6, 928.0e6, 10e6}, // 425-975 MHz; its VCO runs at twice the output
    {"ZR413", 433.05e6, 434.79e6, 10e6}, // 300-960 MHz
    {"ZR414", 868.0e6, 868.6e6, 26e6},   // 430-960 MHz; needs exactly 26 MHz
    {"ZR415", 433.05e6, 434.79e6, 10e6}, // 300-960 MHz
    {"ZR421", 868.0e6, 868.6e6, 10e6},   // 860-960 MHz
};

std::unique_ptr<DesignSpecification> MakeSpec(const ChipBand& c, double lower, double upper) {
    auto spec = std::make_unique<DesignSpecification>();
    spec->SetChipName(c.chip);
    spec->chipRecord = std::make_unique<SynthChipContext>();
    std::string error;
    EXPECT_TRUE(LoadChipSource(qwtest::SourceDir() / "data" / "chips" / (std::string(c.chip) + ".chip"),
                               *spec->chipRecord, error))
        << error;
    const double width = 25e3;
    const int n = static_cast<int>(std::floor((upper - lower) / width + 0.5));
    spec->bandLower = lower;
    spec->bandUpper = upper;
    spec->channelWidth = spec->channelSpacing = width;
    spec->firstChannel = lower + width / 2;
    spec->lastChannel = (n - 1) * width + spec->firstChannel;
    if (n == 1) spec->designFlags |= DesignSpecification::SingleChannel;
    spec->modulation = ModulationCode::FSK;
    spec->modulationFamily = 1;
    spec->dataRate = 9600;
    spec->changeFlags = DesignSpecification::NewDesign;
    spec->designFlags |= DesignSpecification::CrystalSpecified;
    spec->crystalFrequency = c.crystal;
    spec->optionPdFrequency = c.crystal;
    spec->vcoMultiplier = spec->chipCode == ChipCode::ZR412_V ? 2 : 1;
    spec->fracModulus = std::max(1, TruncToInt(spec->chipRecord->modulus.value));
    return spec;
}

std::vector<std::string> TakeMessages() {
    std::vector<std::string> texts;
    for (const auto& m : qw::GetHeadlessPresenter().messages) texts.push_back(m.text);
    qw::GetHeadlessPresenter().messages.clear();
    return texts;
}

TEST(ChipDesigns, EveryChipPlansItsBand) {
    qwtest::ShippedTemplates templates;
    TakeMessages();
    for (const ChipBand& c : kChips) {
        SCOPED_TRACE(c.chip);
        qwtest::FakeDesignDocument doc;
        QorDesignContext context(&doc.owner, (qwtest::StageDir() / "res" / "auxData.ldr").string());
        context.SetPending(MakeSpec(c, c.lower, c.upper));
        ASSERT_EQ(context.ApplySpecification(1), 1);
        EXPECT_EQ(TakeMessages(), std::vector<std::string>());
        EXPECT_NE(context.ChipAuxData(), nullptr);

        const DesignSpecification& spec = context.Spec();
        if (spec.HasDesignFlag(DesignSpecification::DividerRecordPath)) {
            EXPECT_DOUBLE_EQ(context.Divider().pdFrequency, c.crystal);
        } else {
            const FreqPlan& plan = context.Plan();
            EXPECT_EQ(plan.planValid, 1) << plan.errorText;
            EXPECT_GT(plan.crystal, 0.0);
            EXPECT_LE(plan.crystal, spec.chipRecord->refMax.value);
            EXPECT_GT(plan.pdFrequency, 0.0);
            EXPECT_LE(plan.pdFrequency, spec.chipRecord->pdMax.value);
        }
        // The synthesiser reaches the band centre with N inside its counters.
        PLLSetup setup;
        ASSERT_TRUE(context.GetPLLSetup(context.GetBandCentre(), setup));
        EXPECT_NEAR(setup.outputFrequency, context.GetBandCentre(), context.GetChannelStep());
        EXPECT_GE(setup.nDivider, spec.chipRecord->nMin.GetMinValue());
        EXPECT_LE(setup.nDivider, spec.chipRecord->MaxNCounter() + 1);
    }
}

TEST(ChipDesigns, ABandBelowTheNCounterIsRefused) {
    qwtest::ShippedTemplates templates;
    // At 2 MHz, N 23 needs a PD frequency of at most 87 kHz, but 10 MHz divided
    // by the largest R counter of these chips stays far above it; there is no
    // Frequency Wizard here.
    TakeMessages();
    for (const ChipBand& c : kChips) {
        SCOPED_TRACE(c.chip);
        qwtest::FakeDesignDocument doc;
        QorDesignContext context(&doc.owner, (qwtest::StageDir() / "res" / "auxData.ldr").string());
        auto spec = MakeSpec(c, 1.9875e6, 2.0125e6);
        if (spec->HasDesignFlag(DesignSpecification::DividerRecordPath)) {
            // The divider-record chip has no plan to search: its fixed divider
            // record takes any band, and the chip choice keeps it to its own.
            continue;
        }
        context.SetPending(std::move(spec));
        ASSERT_EQ(context.ApplySpecification(1), 1);
        EXPECT_EQ(TakeMessages(),
                  (std::vector<std::string>{QorDesignContext::kNoPlan, QorDesignContext::kError801}));
        // A new design has no earlier plan: it keeps its own crystal, marked
        // unusable, and no PD frequency covers the band.
        EXPECT_EQ(context.Plan().planValid, 0);
        EXPECT_EQ(context.Plan().crystal, c.crystal);
        EXPECT_EQ(context.GetChannelStep(), 0.0);
    }
}

} // namespace
