// The Frequency Wizard's rules: opening solves at once, the mode switch
// changes texts only, Calculate solves in the chosen mode, the arrows step the
// PD frequency, and OK is offered only for a plan that the last solve filled.

#include "design/frequency_wizard.h"
#include "plan_chips.h"

#include <gtest/gtest.h>

using namespace plantest;

namespace {

// The transmitter's plan at 9600 bit/s from a desired 10 MHz crystal, and
// the wizard opened on it.
struct OpenedWizard {
    explicit OpenedWizard(int modulation) {
        SetUpPlan(plan, chip, 4030, modulation);
        plan.planDataRate = 9600;
        plan.crystal = 10e6;
        wizard.Open();
    }
    const SynthChipContext chip = ReadChip(kTransmitter);
    FreqPlan plan;
    FrequencyWizard wizard{plan};
};

} // namespace

TEST(FrequencyWizard, OpeningSolvesInDataRateMode) {
    // GFSK at 9600 bit/s from a desired 10 MHz: the nearest crystal that is a
    // multiple of 16 x 9600 Hz is 65 x 153.6 kHz = 9.984 MHz (hand-worked),
    // divided by R 1 to the PD frequency.
    OpenedWizard opened(ModulationCode::GFSK);
    FreqPlan& plan = opened.plan;
    FrequencyWizard& wizard = opened.wizard;
    EXPECT_EQ(wizard.mode, 0);
    EXPECT_EQ(wizard.desiredCrystal, 10e6);
    EXPECT_DOUBLE_EQ(wizard.actualCrystal, 9.984e6);
    EXPECT_EQ(wizard.actualRate, 0.0);
    EXPECT_DOUBLE_EQ(wizard.pd, 9.984e6);
    EXPECT_EQ(wizard.dividerText, "Reference Divider R = 1");
    EXPECT_EQ(wizard.reportText, plan.reportText);
    EXPECT_FALSE(wizard.messageIsError);
    EXPECT_TRUE(wizard.okEnabled);
    EXPECT_TRUE(wizard.okIsDefault);
    EXPECT_EQ(wizard.rateLabel, "Data Rate: ");
    EXPECT_EQ(wizard.crystalLabel, "Desired Crystal Freq: ");
    EXPECT_TRUE(wizard.actualCrystalShown);
    EXPECT_FALSE(wizard.actualRateShown);

    // The mode switch changes texts and visibility only.
    wizard.SetMode(1);
    EXPECT_EQ(wizard.rateLabel, "Desired Data Rate: ");
    EXPECT_EQ(wizard.crystalLabel, "Crystal Freq: ");
    EXPECT_EQ(wizard.stepText, "2. Press 'Calculate' to determine the nearest Data Rate to that desired");
    EXPECT_FALSE(wizard.actualCrystalShown);
    EXPECT_TRUE(wizard.actualRateShown);
    EXPECT_EQ(wizard.actualRate, 0.0);
    EXPECT_DOUBLE_EQ(plan.crystal, 9.984e6);
}

TEST(FrequencyWizard, TypedValuesAndCalculateDecideOk) {
    OpenedWizard opened(ModulationCode::GFSK);
    FrequencyWizard& wizard = opened.wizard;
    ASSERT_TRUE(wizard.okEnabled);
    EXPECT_TRUE(wizard.UpdateFromView(0, 9600)); // the same value again
    EXPECT_TRUE(wizard.okEnabled);
    EXPECT_FALSE(wizard.UpdateFromView(4, 1e6));   // the PD field is not typed into
    EXPECT_TRUE(wizard.UpdateFromView(0, 200000)); // above the chip's 100 kbit/s
    EXPECT_FALSE(wizard.okEnabled);
    wizard.Calculate();
    // A failed solve says why in red and leaves OK disabled.
    EXPECT_EQ(wizard.messageText, "Data Rate out of range for chip");
    EXPECT_TRUE(wizard.messageIsError);
    EXPECT_FALSE(wizard.okEnabled);
    EXPECT_FALSE(wizard.okIsDefault);
    EXPECT_TRUE(wizard.UpdateFromView(0, 9600));
    wizard.Calculate();
    EXPECT_TRUE(wizard.okEnabled);
    EXPECT_FALSE(wizard.messageIsError);

    // Crystal mode keeps the crystal: 9.984 MHz / (65 x 16) = 9600 bit/s exactly.
    wizard.SetMode(1);
    EXPECT_TRUE(wizard.UpdateFromView(2, 9.984e6));
    EXPECT_FALSE(wizard.okEnabled);
    wizard.Calculate();
    EXPECT_EQ(wizard.focusField, 2);
    EXPECT_DOUBLE_EQ(wizard.actualRate, 9600);
    EXPECT_TRUE(wizard.okEnabled);
}

TEST(FrequencyWizard, ArrowsStepThePdFrequency) {
    // FSK on the transmitter from a 10 MHz crystal: R 1 gives 10 MHz; the down
    // arrow moves to R 2 (5 MHz); the up arrow back to R 1; another up stays
    // and says so (the same steps as the plan's own tests).
    OpenedWizard opened(ModulationCode::FSK);
    FreqPlan& plan = opened.plan;
    FrequencyWizard& wizard = opened.wizard;
    ASSERT_TRUE(wizard.okEnabled) << wizard.messageText;
    ASSERT_EQ(plan.rDivider, 1);
    wizard.StepPd(+1);
    EXPECT_EQ(wizard.dividerText, "Reference Divider R = 2");
    EXPECT_DOUBLE_EQ(wizard.pd, 5e6);
    wizard.StepPd(-1);
    EXPECT_DOUBLE_EQ(wizard.pd, 10e6);
    wizard.StepPd(-1);
    EXPECT_DOUBLE_EQ(wizard.pd, 10e6);
    EXPECT_EQ(wizard.messageText, "R divider already at minimum\r\n");
    EXPECT_DOUBLE_EQ(wizard.actualCrystal, 10e6);
}
