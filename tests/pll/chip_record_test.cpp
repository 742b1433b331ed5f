/*
 * Tests SynthChipContext: the N and R counter maxima it derives from counter widths, prescaler
 * tables and explicit limits, how SetDefaults and Clone treat its fields, and its archive format.
 * The schema-12 byte layout is built by hand with ByteBuilder and compared with what StoredBytes
 * writes. The same Serialize call then loads those bytes back. Further cases check that truncated
 * streams throw ArchiveError, that a schema-3 record leaves later fields alone, and that schemas
 * 13 and 0 are refused. Table and Mod build table-valued ParamValues and modulation rows, and
 * DefaultValueBlock writes the value block of an otherwise default record.
 */
#include "pll/chip_record.h"

#include "byte_builder.h"
#include "platform/archive.h"
#include "support/stored_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr std::uint32_t NotUsed = ParamValue::kNotUsed;
constexpr std::uint32_t D = ParamValue::kDefault;
// NU marks a value that is both not used and at its default, the pair most items of the default
// value block carry.
constexpr std::uint32_t NU = NotUsed | D;
constexpr std::uint32_t DEF = ParamValue::kDefined;
constexpr std::uint32_t TABLE = ParamValue::kTable;

// Adds kTable to the given flags, keeps the value 0 and sizes the table to the entries in order,
// so Table({4, 8}) gives flags DEF|TABLE and table [4, 8].
ParamValue Table(std::initializer_list<double> entries, std::uint32_t flags = DEF) {
    ParamValue v(0.0, flags | TABLE);
    v.table.dimension(static_cast<int>(entries.size()));
    int i = 0;
    for (double e : entries) v.table[i++] = e;
    return v;
}

// Min rate 1000 and rate clock limit 12e6 are fixed here, and they are the f64(1000).f64(12e6)
// that ArchiveBytes expects after each row's max rate.
ModType Mod(const std::string& name, int code, double maxRate) {
    ModType m;
    m.name = name;
    m.code = code;
    m.maxRate = maxRate;
    m.minRate = 1000;
    m.rateClockLimit = 12e6;
    return m;
}

// The value block of a record whose values are all at their defaults except
// the prescaler, in the order of the format's table.
void DefaultValueBlock(ByteBuilder& b, std::initializer_list<double> prescalerTable) {
    b.pv(0, DEF | TABLE, prescalerTable);                                                    // 42 prescaler
    b.vec({});                                                                               // 43
    b.pv(1, NU).pv(30, NU).pv(1, NU).pv(1e10, NU).pv(0, NU).pv(5e9, NU);                     // 44-49
    b.pv(5000, D).pv(26, D).pv(0, D).pv(0, D).pv(100000, D).pv(5000, D);                     // 50-55
    b.pv(1, NU).pv(1, NU);                                                                   // 56-57
    b.pv(0, D).pv(-310, NotUsed).pv(0, NU).pv(1, D).pv(0, D);                                // 58-62
    b.pv(0, NotUsed).pv(1, NU).pv(1, NU).pv(0, D).pv(0, D).pv(0, D);                         // 63-68
    b.pv(0, NotUsed).pv(0, D).pv(0, NotUsed);                                                // 69-71
    b.pv(32, NU).pv(1, NU).pv(1e9, NU).pv(0, NU).pv(5, NU).pv(0, NU).pv(5, NU).pv(1e8, NU);  // 72-79
    // pv(0, 0) writes a value whose flags are zero, neither default nor defined, which
    // SetDefaults-style records store at these positions.
    b.pv(0.001, D).pv(0, 0).pv(-210, D);                                                     // 80-82
    b.vec({}).vec({});                                                                       // 83-84
    b.pv(5, D).pv(0, D).pv(2e-8, D).pv(1e-7, D).pv(5, D).pv(63, 0).pv(0.001, 0).pv(0.01, D); // 85-92
    b.pv(0, 0).pv(0, 0);                                                                     // 93-94
}

} // namespace

TEST(SynthChipContext, CounterMaxima) {
    SynthChipContext chip;
    chip.nCounterBits = ParamValue(16, DEF);
    chip.prescaler = Table({4, 8});
    EXPECT_EQ(chip.MaxNCounter(), 524287.0); // 2^16 * 8 - 1
    chip.prescaler = ParamValue(1, NU);
    chip.nCounterBits = ParamValue(12, DEF);
    EXPECT_EQ(chip.MaxNCounter(), 4095.0); // 2^12 - 1
    // An explicit nMax table overrides the width: its largest entry, 3000, is taken although the
    // 12-bit width would allow 4095.
    chip.nMax = Table({1000, 3000});
    EXPECT_EQ(chip.MaxNCounter(), 3000.0);

    chip.rCounterBits = ParamValue(14, DEF);
    // rMax at its default sets no limit, so the 14-bit width decides.
    chip.rMax = ParamValue(0, D);
    EXPECT_EQ(chip.MaxRCounter(), 16383.0); // 2^14 - 1
    // When the width itself is only a default, no width limit applies and the maximum becomes
    // 2147483647, the largest 32-bit signed value.
    chip.rCounterBits = ParamValue(14, D);
    EXPECT_EQ(chip.MaxRCounter(), 2147483647.0);
    // A defined rMax of 63 takes over from the 14-bit width.
    chip.rMax = ParamValue(63, DEF);
    EXPECT_EQ(chip.MaxRCounter(), 63.0);
    // With FixedRCounter set, the maximum is rMin, here 1, even though rMax is 63.
    chip.capabilityFlags = SynthChipContext::FixedRCounter;
    chip.rMin = ParamValue(1, DEF);
    EXPECT_EQ(chip.MaxRCounter(), 1.0);
}

// A damaged record may hold NaN or a huge value as a counter width (the fuzzer
// found a record whose N counter width read as NaN); the limits stay defined:
// NaN counts as no bits, widths are capped at 1000 bits.
TEST(SynthChipContext, CounterLimitsOfDamagedWidths) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SynthChipContext chip;
    chip.prescaler = ParamValue(1, NU);
    chip.nCounterBits = ParamValue(nan, DEF);
    EXPECT_EQ(chip.MaxNCounter(), 0.0); // 2^0 - 1
    chip.prescaler = ParamValue(8, DEF);
    EXPECT_EQ(chip.MaxNCounter(), 7.0); // 2^0 * 8 - 1
    // A negative width counts as no bits as well, so the result stays 2^0 * 8 - 1 = 7.
    chip.nCounterBits = ParamValue(-5, DEF);
    EXPECT_EQ(chip.MaxNCounter(), 7.0);
    // A width of 1e300 is capped at 1000 bits, so the expected value is 8 * 2^1000 - 1, computed
    // with ldexp.
    chip.nCounterBits = ParamValue(1e300, DEF);
    EXPECT_EQ(chip.MaxNCounter(), std::ldexp(8.0, 1000) - 1.0);

    // With rMax at its default the R width decides, and a NaN width gives 0 as it does for N.
    chip.rMax = ParamValue(0, D);
    chip.rCounterBits = ParamValue(nan, DEF);
    EXPECT_EQ(chip.MaxRCounter(), 0.0);
}

TEST(SynthChipContext, DefaultsKeepIdentityAndModulations) {
    SynthChipContext chip;
    chip.auxText1 = "first";
    chip.chipName = "ZR412";
    chip.productLink = "x";
    chip.featureFlags = 0x100;
    chip.modulations.dimension(1);
    chip.modulations[0] = Mod("FSK", 3, 1e5);
    chip.integratedVCO = std::make_unique<VCOContext>();
    chip.icp = Table({1e-3, 2e-3});
    // SetDefaults keeps auxText1, chipName, featureFlags and the modulation list, but it clears
    // productLink, drops the on-chip VCO and turns icp into a plain default with an empty table.
    chip.SetDefaults();
    EXPECT_EQ(chip.auxText1, "first");
    EXPECT_EQ(chip.chipName, "ZR412");
    EXPECT_EQ(chip.productLink, "");
    EXPECT_EQ(chip.featureFlags, 0x100);
    EXPECT_EQ(chip.modulations.Size(), 1);
    EXPECT_FALSE(chip.integratedVCO);
    EXPECT_EQ(chip.icp.flags, D);
    EXPECT_EQ(chip.icp.table.Size(), 0);
}

TEST(SynthChipContext, CloneCopiesTheVCODeeply) {
    SynthChipContext chip;
    chip.integratedVCO = std::make_unique<VCOContext>();
    chip.integratedVCO->name = "on-chip";
    std::unique_ptr<SynthChipContext> copy = chip.Clone();
    // Renaming the clone's VCO must leave the original's name, so the VCO is a separate object and
    // not shared.
    copy->integratedVCO->name = "changed";
    EXPECT_EQ(chip.integratedVCO->name, "on-chip");
    // The copy constructor must also give a record whose stored fields equal the original's.
    EXPECT_TRUE(chip.SameStoredFields(SynthChipContext(chip)));
}

// A schema-12 record, item by item as the format lists it.
TEST(SynthChipContext, ArchiveBytes) {
    SynthChipContext chip;
    chip.auxText1 = "A1";
    chip.chipName = "ZRT";
    chip.productLink = "p.example";
    chip.isFractionalN = 1;
    chip.featureFlags = 0x100;
    chip.capabilityFlags = 0x40000;
    chip.hasReceiver = 1;
    chip.maxDataRate = 1e5;
    chip.prescaler = Table({4, 8});
    chip.modulations.dimension(1);
    chip.modulations[0] = Mod("FSK", 3, 1e5);

    ByteBuilder b;
    // The 16-bit schema 12 comes first, then eight strings, of which only auxText1, chipName and
    // productLink are set here.
    b.u16(12).str("A1").str("ZRT").str("").str("").str("p.example").str("").str("").str("");
    // The chip leaves these at their defaults, which store as 0, 0, 0, 1, 1.
    b.i32(0).i32(0).i32(0).i32(1).i32(1); // auxInt1-5
    b.i32(0).i32(1).i32(0);               // icpSetType, isFractionalN, lockDetectMask
    b.i32(0).i32(0).i32(0).i32(0);        // auxInt6-9
    // featureFlags and capabilityFlags follow as set above, then three empty strings.
    b.i32(0x100).i32(0x40000).str("").str("").str("");
    b.f64(0).f64(0).f64(0).f64(0);         // tuningVoltageMax, summary values
    b.i32(0).i32(0).i32(0).str("").i32(0); // auxInt13, has VCO, text list, auxText4, auxInt10
    // hasReceiver 1 and maxDataRate 1e5 as set, followed by integers the chip holds at their
    // defaults.
    b.i32(1).f64(1e5).i32(4096).i32(4096).i32(1);
    // The prescaler table {4, 8} is the only value in the block that differs from its default.
    DefaultValueBlock(b, {4, 8});
    // A 16-bit row count of 1, then the row's name, code, max rate, min rate 1000, rate clock
    // limit 12e6 and two zero integers.
    b.u16(1).str("FSK").i32(3).f64(1e5).f64(1000).f64(12e6).i32(0).i32(0);

    EXPECT_EQ(qwtest::StoredBytes(chip), b.bytes);

    SynthChipContext back;
    qw::Archive in(b.bytes);
    // The bytes are read back with the same Serialize call, and AtEnd confirms that no byte is
    // left over.
    back.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(back.SameStoredFields(chip));
}

TEST(SynthChipContext, RoundTripWithVCOAndCarriedFigures) {
    SynthChipContext chip;
    chip.chipName = "ZR412";
    chip.auxTextList.dimension(2);
    chip.auxTextList[0] = "one";
    chip.auxTextList[1] = "two";
    // Fields without their own names, auxInt, auxFigure and auxTable2, must survive the round trip
    // too.
    chip.auxInt[13] = 13;
    chip.auxFigure[25] = ParamValue(2.5, DEF);
    chip.auxTable2.dimension(3);
    chip.icp = Table({3e-4, 9e-4});
    chip.integratedVCO = std::make_unique<VCOContext>();
    chip.integratedVCO->name = "int";
    chip.integratedVCO->tuningLaw = VCOContext::TwoPoint;
    chip.modulations.dimension(2);
    chip.modulations[0] = Mod("FSK", 3, 1e5);
    chip.modulations[1] = Mod("GFSK", 4, 5e4);

    std::vector<std::uint8_t> bytes = qwtest::StoredBytes(chip);
    SynthChipContext back;
    qw::Archive in(bytes);
    back.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(back.SameStoredFields(chip));

    // Every shorter stream ends in an archive error, never in a crash.
    for (std::size_t n = 0; n < bytes.size(); n += 7) {
        SynthChipContext scratch;
        // Cut points step by 7 bytes, starting with the empty stream at n = 0, and each prefix
        // must throw ArchiveError.
        qw::Archive cut(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
        EXPECT_THROW(scratch.Serialize(cut), qw::ArchiveError) << n;
    }
}

TEST(SynthChipContext, OlderSchemaLeavesLaterFieldsAlone) {
    // Schema 3 stores the header items of schemas 1-3 and values 42-55 and 72-92.
    ByteBuilder b;
    // Schema 3 has five header strings rather than eight, and it has no isFractionalN between
    // icpSetType and lockDetectMask.
    b.u16(3).str("a").str("ZR401").str("b").str("sch").str("c");
    b.i32(0).i32(0).i32(0).i32(1).i32(1); // auxInt1-5
    b.i32(1).i32(7);                      // icpSetType, lockDetectMask
    b.i32(0).i32(0).i32(0).i32(0);        // auxInt6-9
    // The value block follows auxInt9 directly, with none of the schema-12 items between them.
    b.pv(4, DEF).vec({}).pv(1, NU).pv(20, DEF).pv(1, NU).pv(1e9, DEF).pv(1e8, DEF).pv(2e9, DEF);
    b.pv(5000, D).pv(26, D).pv(0, D).pv(0, D).pv(100000, D).pv(5000, D);
    b.pv(18, DEF).pv(1, NU).pv(4e7, DEF).pv(0, NU).pv(5, NU).pv(0, NU).pv(3.3, DEF).pv(1e7, DEF);
    b.pv(0.001, D).pv(0, 0).pv(-215, DEF).vec({}).vec({});
    b.pv(5, D).pv(0, D).pv(2e-8, D).pv(1e-7, D).pv(5, D).pv(63, 0).pv(0.001, 0).pv(0.01, D);

    SynthChipContext chip;
    // These fields are preset to values that a schema-3 load would not write, so the checks can
    // tell kept fields from reset ones.
    chip.productLink = "kept";
    chip.summaryText1 = "kept too";
    chip.isFractionalN = 1;
    chip.featureFlags = 0x100;
    chip.capabilityFlags = 0x800;
    chip.integratedVCO = std::make_unique<VCOContext>();
    chip.nMax = ParamValue(99, DEF);
    chip.modulations.dimension(1);

    qw::Archive in(b.bytes);
    chip.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(chip.chipName, "ZR401");
    EXPECT_EQ(chip.schematicName, "sch");
    EXPECT_EQ(chip.productLink, "kept");
    EXPECT_EQ(chip.summaryText1, "kept too");
    // Fields newer than schema 3 are reset rather than kept: isFractionalN, both flag words and
    // the VCO, and nMax and rMax become not used.
    EXPECT_EQ(chip.isFractionalN, 0);
    EXPECT_EQ(chip.featureFlags, 0);
    EXPECT_EQ(chip.capabilityFlags, 0);
    EXPECT_FALSE(chip.integratedVCO);
    EXPECT_EQ(chip.nMax.flags, NotUsed);
    EXPECT_EQ(chip.rMax.flags, NotUsed);
    EXPECT_EQ(chip.icpSetType, 1);
    EXPECT_EQ(chip.lockDetectMask, 7);
    // rCounterBits is 18, the first item of the 72-79 group, and phaseNoiseFOM is -215, from the
    // line after it.
    EXPECT_EQ(chip.rCounterBits.value, 18);
    EXPECT_EQ(chip.phaseNoiseFOM.value, -215);
    EXPECT_EQ(chip.modulations.Size(), 1); // no rows before schema 11: the list stays
}

TEST(SynthChipContext, LoadingDropsAbsentVCOAndRows) {
    SynthChipContext plain;
    std::vector<std::uint8_t> bytes = qwtest::StoredBytes(plain);
    SynthChipContext chip;
    chip.integratedVCO = std::make_unique<VCOContext>();
    chip.modulations.dimension(3);
    qw::Archive in(bytes);
    // A schema-12 record without a VCO or rows removes the VCO and empties the list, unlike the
    // schema-3 load above.
    chip.Serialize(in);
    EXPECT_FALSE(chip.integratedVCO);
    EXPECT_EQ(chip.modulations.Size(), 0);

    // A newer schema, or a schema that no record has, is refused.
    for (std::uint8_t schema : {13, 0}) {
        std::vector<std::uint8_t> other = bytes;
        // Overwriting the first byte sets the schema to 13 or 0, since the high byte of the 16-bit
        // schema is zero here.
        other[0] = schema;
        qw::Archive a(other);
        SynthChipContext scratch;
        EXPECT_THROW(scratch.Serialize(a), qw::ArchiveError) << int(schema);
    }
}
