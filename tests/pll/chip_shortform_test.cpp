#include "pll/chip_shortform.h"

#include "platform/archive.h"
#include "pll/chip_record.h"
#include "pll/pll_context.h"
#include "pll_objects_support.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

constexpr std::uint32_t NU = ParamValue::kNotUsed | ParamValue::kDefault;
constexpr std::uint32_t DEF = ParamValue::kDefined;

ParamValue Table(std::initializer_list<double> entries) {
    ParamValue v(0.0, DEF | ParamValue::kTable);
    v.table.dimension(static_cast<int>(entries.size()));
    int i = 0;
    for (double e : entries) v.table[i++] = e;
    return v;
}

// An integer-N chip for 300-500 MHz with prescalers 4/8, 12-bit N and a
// 10 MHz phase detector limit.
SynthChipContext PlainChip() {
    SynthChipContext chip;
    chip.chipName = "ZT1";
    chip.rfMin = ParamValue(300e6, DEF);
    chip.rfMax = ParamValue(500e6, DEF);
    chip.refMax = ParamValue(40e6, DEF);
    chip.pdMax = ParamValue(10e6, DEF);
    chip.prescaler = Table({4, 8});
    chip.nMin = Table({12, 56});
    chip.prescalerNMin = ParamValue(1, DEF);
    chip.nCounterBits = ParamValue(12, DEF);
    chip.rCounterBits = ParamValue(10, DEF);
    return chip;
}

using plltest::Band;

} // namespace

TEST(PLLChipShortform, PrescalerRows) {
    SynthChipContext chip = PlainChip();
    Vector<PrescalerConfig> rows;
    ASSERT_EQ(chip.BuildPrescalerRows(rows), 2);
    // 2^12 * 4 - 1 and 2^12 * 8 - 1; fMax 0 because prescalerFMax is a default.
    EXPECT_EQ(rows[0], (PrescalerConfig{4, 1, 12, 16383, 0}));
    EXPECT_EQ(rows[1], (PrescalerConfig{8, 1, 56, 32767, 0}));

    // 2^30 * 8 - 1 does not fit in 32 bits: saturated, never undefined.
    chip.nCounterBits = ParamValue(40, DEF);
    chip.BuildPrescalerRows(rows);
    EXPECT_EQ(rows[1].nMax, INT_MAX);

    // Without a prescaler table: one row; a default counter width gives no N maximum.
    SynthChipContext bare;
    ASSERT_EQ(bare.BuildPrescalerRows(rows), 1);
    EXPECT_EQ(rows[0], (PrescalerConfig{1, 1, 1, 0, 0}));
}

TEST(PLLChipShortform, SummaryOfARecord) {
    SynthChipContext chip = PlainChip();
    chip.rMin = ParamValue(0.5, DEF);
    chip.capabilityFlags = SynthChipContext::DividerOutsideLoopB | 0x800;
    chip.isFractionalN = 1;
    chip.modulus = ParamValue(4095.9, DEF);
    chip.phaseNoiseFOM = Table({-212, -218});
    chip.nCodeList = Table({3, 7});
    PLLChipShortform s;
    s.integratedVCOSummary = std::make_unique<VCOShortform>();
    chip.MakeShortform(s);
    EXPECT_EQ(s.chipName, "ZT1");
    EXPECT_EQ(s.rMin, 1); // a doubler (rMin below 1) counts as 1
    EXPECT_EQ(s.rMax, 1023);
    EXPECT_EQ(s.modulus, 4095);
    EXPECT_EQ(s.phaseNoiseFOM, -218);
    EXPECT_FALSE(s.integratedVCOSummary);
    std::uint32_t expected = PLLChipShortform::KnownRfMin | PLLChipShortform::KnownRfMax |
                             PLLChipShortform::KnownRefMax | PLLChipShortform::KnownPdMax |
                             PLLChipShortform::KnownPhaseNoiseFOM | PLLChipShortform::KnownNCounterBits |
                             PLLChipShortform::LimitedRMax | PLLChipShortform::KnownPrescaler |
                             PLLChipShortform::KnownNMin | PLLChipShortform::KnownPrescalerNMin |
                             PLLChipShortform::KnownRMin | PLLChipShortform::HasDoubler |
                             SynthChipContext::DividerOutsideLoopB | 0x800;
    EXPECT_EQ(s.infoFlags, expected);
    ASSERT_EQ(s.nCodeList.Size(), 2);
    EXPECT_EQ(s.nCodeList[1], 7);
}

TEST(PLLChipShortform, PhaseDetectorFrequency) {
    PLLChipShortform s;
    s.refMax = 40e6;
    s.rMin = 1;
    s.rMax = 15;
    // R = ceil(10 / 3) = 4: 2.5 MHz.
    EXPECT_DOUBLE_EQ(s.PdFrequency(10e6, 3e6), 2.5e6);
    // With the doubler R = ceil(20 / 3) = 7: 20 / 7 = 2.857 MHz wins.
    s.infoFlags = PLLChipShortform::HasDoubler;
    EXPECT_DOUBLE_EQ(s.PdFrequency(10e6, 3e6), 20e6 / 7);
    EXPECT_EQ(s.PdFrequency(50e6, 3e6), 0.0); // above refMax
    EXPECT_EQ(s.PdFrequency(10e6, 0.0), 0.0); // no division by zero
    s.infoFlags = 0;
    EXPECT_EQ(s.PdFrequency(10e6, 0.5e6), 0.0); // R = 20 exceeds rMax
}

TEST(PLLChipShortform, MatchingAPlainChip) {
    SynthChipContext chip = PlainChip();
    PLLChipShortform s;
    chip.MakeShortform(s);

    PLLContext req = Band(433e6, 435e6);
    ASSERT_TRUE(s.MatchContext(req));
    ASSERT_EQ(s.candidateCount, 1);
    EXPECT_EQ(s.candidates[0].divider, 1);
    // Prescaler 4: nmin 12, pd = min(433 MHz / 12, 10 MHz) = 10 MHz; 435 MHz / 16383 fits below it.
    EXPECT_EQ(s.candidates[0].prescaler, 4);
    EXPECT_EQ(s.candidates[0].pdFrequency, 10e6);
    EXPECT_EQ(s.candidates[0].configFlags, CandidateConfig::NoVCOSummary | CandidateConfig::PrescalerFits);
    EXPECT_EQ(s.candidates[0].valid, 1);

    // A fixed 10 MHz reference: R = 1 gives 10 MHz.
    req.requirementFlags |= PLLContext::FixedReference;
    req.reference = 10e6;
    ASSERT_TRUE(s.MatchContext(req));
    EXPECT_EQ(s.candidates[0].pdFrequency, 10e6);
    // A reference above refMax fails.
    req.reference = 50e6;
    EXPECT_FALSE(s.MatchContext(req));

    // A fractional-N requirement fails before any frequency test; so does a band outside the chip.
    PLLContext fractional = Band(433e6, 435e6);
    fractional.SetKindOne();
    EXPECT_EQ(fractional.modeCode, 2);
    EXPECT_FALSE(s.MatchContext(fractional));
    EXPECT_FALSE(s.MatchContext(Band(868e6, 870e6)));
    EXPECT_EQ(s.candidateCount, 0);
}

TEST(PLLChipShortform, MatchingAnOnChipVCOWithDividers) {
    SynthChipContext chip = PlainChip();
    chip.rfMax = ParamValue(1e9, DEF);
    chip.capabilityFlags = SynthChipContext::DividerOutsideLoopA | SynthChipContext::DividerOutsideLoopB;
    chip.integratedVCO = std::make_unique<VCOContext>();
    VCOContext& vco = *chip.integratedVCO;
    vco.tuningLaw = VCOContext::TwoPoint;
    vco.F1 = ParamValue(860e6, DEF);
    vco.F2 = ParamValue(880e6, DEF);
    vco.Fmin.flags = NU;
    vco.Fmax.flags = NU;
    vco.DividerN = Table({1, 2});
    PLLChipShortform s;
    chip.MakeShortform(s);
    ASSERT_TRUE(s.integratedVCOSummary);

    // 434-435 MHz: divider 1 gives nothing; divider 2 puts the VCO at 868-870 MHz.
    ASSERT_TRUE(s.MatchContext(Band(434e6, 435e6)));
    EXPECT_EQ(s.plainMatch, 0);
    ASSERT_EQ(s.candidateCount, 2);
    EXPECT_EQ(s.candidates[0].divider, 2);
    EXPECT_FALSE(s.candidates[0].configFlags & CandidateConfig::CounterSeesVCO);
    EXPECT_EQ(s.candidates[1].divider, 2);
    EXPECT_TRUE(s.candidates[1].configFlags & CandidateConfig::CounterSeesVCO);

    // 865-870 MHz: answers with dividers 1 only; a later match starts afresh.
    ASSERT_TRUE(s.MatchContext(Band(865e6, 870e6)));
    ASSERT_EQ(s.candidateCount, 1);
    EXPECT_EQ(s.candidates[0].divider, 1);

    // Both divider answers (1 and 2) with both capabilities give three candidates.
    vco.F1 = ParamValue(430e6, DEF);
    vco.F2 = ParamValue(880e6, DEF);
    chip.MakeShortform(s);
    ASSERT_TRUE(s.MatchContext(Band(434e6, 435e6)));
    ASSERT_EQ(s.candidateCount, 3);
    EXPECT_EQ(s.candidates[0].divider, 1);
    EXPECT_EQ(s.candidates[1].divider, 2);
    EXPECT_EQ(s.candidates[2].divider, 2);
    EXPECT_TRUE(s.candidates[2].configFlags & CandidateConfig::CounterSeesVCO);

    // An output-divider requirement refuses a chip with its own VCO.
    PLLContext withDivider = Band(868e6, 870e6);
    withDivider.requirementFlags |= PLLContext::OutputDivider;
    EXPECT_FALSE(s.MatchContext(withDivider));
}

TEST(PLLChipShortform, CacheRecordRoundTripAndOlderVersions) {
    SynthChipContext chip = PlainChip();
    chip.productLink = "www.example.test/zt1";
    chip.integratedVCO = std::make_unique<VCOContext>();
    chip.integratedVCO->name = "on chip";
    chip.nCodeList = Table({5});
    PLLChipShortform s;
    chip.MakeShortform(s);
    qw::Archive out;
    s.Serialize(out);
    std::vector<std::uint8_t> bytes = out.TakeBytes();

    PLLChipShortform back;
    qw::Archive in(bytes);
    back.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.chipName, "ZT1");
    EXPECT_EQ(back.rMax, s.rMax);
    ASSERT_TRUE(back.integratedVCOSummary);
    EXPECT_EQ(back.integratedVCOSummary->vcoName, "on chip");
    ASSERT_EQ(back.prescalerRows.Size(), 2);
    EXPECT_EQ(back.prescalerRows[1], s.prescalerRows[1]);
    ASSERT_EQ(back.nCodeList.Size(), 1);

    // Version 3 lacks the N-code list at the end: it is left as it was.
    std::vector<std::uint8_t> v3(bytes.begin(), bytes.end() - 8);
    v3[0] = 3;
    PLLChipShortform older;
    older.nCodeList.dimension(2);
    qw::Archive in3(v3);
    older.Serialize(in3);
    EXPECT_TRUE(in3.AtEnd());
    EXPECT_EQ(older.nCodeList.Size(), 2);

    std::vector<std::uint8_t> v5 = bytes;
    v5[0] = 5;
    qw::Archive in5(v5);
    EXPECT_THROW(older.Serialize(in5), qw::ArchiveError);
}

TEST(PLLChipShortform, LinksOpenWithoutADoubledScheme) {
    std::vector<std::string> opened;
    qw::SetWebAddressHandler([&opened](const std::string& address) {
        opened.push_back(address);
        return true;
    });
    PLLChipShortform s;
    s.productLink = "www.example.test/zr401";
    s.secondLink = "www.example.test/notes";
    EXPECT_TRUE(s.HasLink(0));
    EXPECT_FALSE(s.HasLink(1)); // the second column is off until enabled
    EXPECT_EQ(s.GetLinkText(0), "http://www.example.test/zr401");
    EXPECT_EQ(s.OpenLink(0), 1);
    EXPECT_EQ(s.OpenLink(1), 0);
    s.secondLinkEnabled = 1;
    EXPECT_EQ(s.OpenLink(1), 1);
    qw::SetWebAddressHandler(nullptr);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "www.example.test/zr401");
    EXPECT_EQ(opened[1], "www.example.test/notes");
}
