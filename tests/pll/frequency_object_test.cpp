#include "pll/frequency_object.h"

#include "platform/archive.h"
#include "pll_design_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using plltest::Design;

struct Channel : Design {
    explicit Channel(int M) {
        context.spec.fracModulus = M;
        doc.manager.autoRecalc = 0;
        Show(freq, "Channel");
        freq.Recompute(nullptr, 1);
    }
    ELOFrequency freq{&doc.owner, context};
};

TEST(ChannelFrequency, WordsFromTheFrequencyAndBack) {
    // u = 1 MHz (PD frequency 1 MHz, no VCO divider), M = 4000:
    // c = 868.3 x 4000 = 3473200, INT = c / M = 868, FRAC = c mod M = 1200.
    Channel c(4000);
    EXPECT_EQ(c.freq.StepUnit(), 1e6);
    ASSERT_EQ(c.freq.frequency.EnterValue(868.3e6, 1, 1), 1);
    EXPECT_EQ(c.freq.intWord.value, 868);
    EXPECT_EQ(c.freq.fracWord.value, 1200);
    // The words of a user's frequency are the user's too.
    EXPECT_TRUE(c.freq.intWord.Has(ELDouble::UserValue));
    int i = 0, f = 0;
    EXPECT_EQ(c.freq.CalcNAndFrac(868.3e6, i, f), 1);
    EXPECT_EQ(i, 868);
    EXPECT_EQ(f, 1200);
    // And back: INT 865 with FRAC 1200 is 865.3 MHz; INT 870 gives 870.3 MHz,
    // above the last channel.
    ASSERT_EQ(c.freq.intWord.EnterValue(865, 1, 1), 1);
    EXPECT_EQ(c.freq.frequency.value, 865.3e6);
    EXPECT_TRUE(c.freq.frequency.Has(ELDouble::UserValue));
    EXPECT_EQ(c.freq.intWord.EnterValue(870, 1, 1), 0);
    EXPECT_EQ(Design::LastMessage(), "Invalid N value - PLL Frequency out of range");
    EXPECT_EQ(c.freq.intWord.value, 865);
    EXPECT_EQ(c.freq.frequency.value, 865.3e6);
    // The text the captions use is the row's.
    EXPECT_EQ(c.context.FreqHooks().frequencyText(), c.freq.frequency.GetText());
    EXPECT_FALSE(c.freq.GetFrequencyText().empty());
}

TEST(ChannelFrequency, FracEditsAtTheRangeEdge) {
    Channel c(4000);
    c.context.spec.lastChannel = 868.75e6;
    c.freq.SetModulus(4000);
    ASSERT_EQ(c.freq.frequency.EnterValue(868.3e6, 1, 1), 1);
    // FRAC = M - 1: 868 MHz + 3999/4000 MHz lies above the last channel.
    EXPECT_EQ(c.freq.fracWord.EnterValue(3999, 1, 1), 0);
    EXPECT_EQ(Design::LastMessage(), "Invalid FRAC value - PLL Frequency out of range");
    EXPECT_EQ(c.freq.fracWord.value, 1200);
    // 3000/4000 lands exactly on the last channel: accepted.
    EXPECT_EQ(c.freq.fracWord.EnterValue(3000, 1, 1), 1);
    EXPECT_EQ(c.freq.frequency.value, 868.75e6);
    // FRAC's limit is M - 1.
    EXPECT_EQ(c.freq.fracWord.maximum, 3999);
}

TEST(ChannelFrequency, IntegerNAndTheModulusRow) {
    Channel c(0);
    // M = 0: INT = 868 and FRAC is left alone; its row is hidden.
    c.freq.fracWord.SetValue(77, 0);
    ASSERT_EQ(c.freq.frequency.EnterValue(868.3e6, 1, 1), 1);
    EXPECT_EQ(c.freq.intWord.value, 868);
    EXPECT_EQ(c.freq.fracWord.value, 77);
    EXPECT_FALSE(Design::RowShown(c.freq.fracWord));
    // A later modulus shows the row with its limit and recomputes the words.
    c.freq.SetModulus(1000);
    EXPECT_TRUE(Design::RowShown(c.freq.fracWord));
    EXPECT_EQ(c.freq.fracWord.maximum, 999);
    EXPECT_EQ(c.freq.intWord.value, 868);
    EXPECT_EQ(c.freq.fracWord.value, 300);
    c.freq.SetModulus(0);
    EXPECT_FALSE(Design::RowShown(c.freq.fracWord));
}

TEST(ChannelFrequency, NoPlanYetLeavesTheWordsUnset) {
    Design d;
    d.context.plan.pdFrequency = 0; // no phase-detector frequency: u = 0
    d.context.spec.fracModulus = 4000;
    ELOFrequency freq(&d.doc.owner, d.context);
    d.Show(freq, "Channel");
    freq.Recompute(nullptr, 1);
    EXPECT_EQ(freq.StepUnit(), 0.0);
    EXPECT_EQ(freq.frequency.value, 865e6);
    EXPECT_EQ(freq.intWord.value, 0);
    EXPECT_EQ(freq.fracWord.value, 0);
    int i = -1, f = -1;
    EXPECT_EQ(freq.CalcNAndFrac(865e6, i, f), 0);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(f, 0);
    std::string message;
    EXPECT_FALSE(freq.Update(ELOFrequency::kInt, message));
    EXPECT_EQ(message, "Invalid N value - PLL Frequency out of range");
}

TEST(ChannelFrequency, RecomputePullsAUserFrequencyBackOntoTheChannels) {
    Channel c(4000);
    // Without a user value: the centre, 865 MHz, with its words.
    EXPECT_EQ(c.freq.frequency.value, 865e6);
    EXPECT_EQ(c.freq.intWord.value, 865);
    EXPECT_EQ(c.freq.fracWord.value, 0);
    // The divider record's step unit for the chip that plans through one.
    c.context.spec.designFlags |= DesignSpecification::DividerRecordPath;
    c.context.divider.pdFrequency = 26e6;
    c.context.divider.stepDivider = 2;
    EXPECT_EQ(c.freq.StepUnit(), 13e6);
    c.context.spec.designFlags &= ~DesignSpecification::DividerRecordPath;
    // A user frequency that the new channels leave outside is pulled onto
    // the nearest channel inside.
    ASSERT_EQ(c.freq.frequency.EnterValue(868.3e6, 1, 1), 1);
    c.context.spec.lastChannel = 866e6;
    c.context.spec.bandUpper = 866e6;
    c.freq.Recompute(nullptr, 0);
    EXPECT_EQ(c.freq.frequency.value, 866e6);
    EXPECT_EQ(c.freq.intWord.value, 866);
    EXPECT_EQ(c.freq.fracWord.value, 0);
}

TEST(ChannelFrequency, DesignFileRecord) {
    Channel c(4000);
    ASSERT_EQ(c.freq.frequency.EnterValue(868.3e6, 1, 1), 1);
    qw::Archive out;
    c.context.LinksOf(DesignContext::Model::Frequency).serialize(out);
    const auto bytes = out.Bytes();
    // Version 1, then M = 4000 (0x0FA0).
    ASSERT_GT(bytes.size(), 6u);
    const std::uint8_t head[] = {1, 0, 0xA0, 0x0F, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);

    Design d;
    ELOFrequency back(&d.doc.owner, d.context);
    back.BindTemplate(&d.templates);
    qw::Archive in(bytes);
    back.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.modulus, 4000);
    EXPECT_EQ(back.frequency.value, 868.3e6);
    EXPECT_EQ(back.intWord.value, 868);
    EXPECT_EQ(back.fracWord.value, 1200);
    // Any version number reads the same layout.
    auto other = bytes;
    other[0] = 7;
    ELOFrequency seven(&d.doc.owner, d.context);
    qw::Archive in7(other);
    seven.Serialize(in7);
    EXPECT_EQ(seven.fracWord.value, 1200);
}

} // namespace
