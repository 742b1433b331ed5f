#include "elements/param_value.h"

#include "elements/char_stream.h"
#include "elements/symbol_parser.h"

#include "platform/archive.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

ParamValue WithTable(std::initializer_list<double> entries, std::uint32_t flags) {
    ParamValue v(0.0, flags | ParamValue::kTable);
    v.table.dimension(static_cast<int>(entries.size()));
    int i = 0;
    for (double e : entries) v.table[i++] = e;
    return v;
}

std::vector<std::uint8_t> Store(ParamValue v) {
    qw::Archive ar;
    v.Serialize(ar);
    return ar.TakeBytes();
}

} // namespace

TEST(ParamValue, SetValueDropsTheTableButKeepsTheChoice) {
    ParamValue v =
        WithTable({1, 2}, ParamValue::kNotUsed | ParamValue::kDefault | ParamValue::kChosen | 0x08);
    v.SetValue(7.5);
    EXPECT_EQ(v.value, 7.5);
    EXPECT_EQ(v.flags, ParamValue::kDefined | ParamValue::kChosen);
    EXPECT_EQ(v.table.Size(), 0);
}

TEST(ParamValue, ScaleAndWholeNumbers) {
    ParamValue v = WithTable({4.9, 8.0}, 0);
    v.value = 2.0;
    v.selected = 4.9;
    v.Scale(10.0);
    EXPECT_DOUBLE_EQ(v.value, 20.0);
    EXPECT_DOUBLE_EQ(v.selected, 49.0);
    EXPECT_DOUBLE_EQ(v.table[1], 80.0);

    Vector<int> ints;
    WithTable({4.9, 8.0, -4.9, 1e12, -1e12}, 0).ToIntVector(ints);
    ASSERT_EQ(ints.Size(), 5);
    EXPECT_EQ(ints[0], 4); // toward zero
    EXPECT_EQ(ints[1], 8);
    EXPECT_EQ(ints[2], -4);
    EXPECT_EQ(ints[3], INT_MAX); // saturated, never undefined
    EXPECT_EQ(ints[4], INT_MIN);
}

TEST(ParamValue, Extremes) {
    ParamValue t = WithTable({3, -1, 7}, 0);
    EXPECT_EQ(t.GetMinValue(), -1);
    EXPECT_EQ(t.GetMaxValue(), 7);
    ParamValue plain(4.0, ParamValue::kDefined);
    EXPECT_EQ(plain.GetMinValue(), 4.0);
    EXPECT_EQ(plain.GetMaxValue(), 4.0);
    // A damaged record may carry the table flag without entries.
    ParamValue empty(5.0, ParamValue::kTable);
    EXPECT_EQ(empty.GetMaxValue(), 0.0);
}

// The record's fixed bytes: version 2, value 1.5 (0x3FF8000000000000), flags
// 0x14, then the table {2.0, 3.0} because flag 0x10 is set.
TEST(ParamValue, ArchiveBytesWithTable) {
    const std::vector<std::uint8_t> expected = {
        0x02, 0x00,                                     // version
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F, // 1.5
        0x14, 0x00, 0x00, 0x00,                         // flags
        0x02, 0x00, 0x00, 0x00,                         // two entries
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, // 2.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x40, // 3.0
    };
    ParamValue v = WithTable({2.0, 3.0}, ParamValue::kDefined);
    v.value = 1.5;
    EXPECT_EQ(Store(v), expected);

    ParamValue back;
    qw::Archive in(expected);
    back.Serialize(in);
    EXPECT_TRUE(back == v);
    EXPECT_TRUE(in.AtEnd());
}

TEST(ParamValue, ArchiveWithoutTableEndsAfterTheFlags) {
    ParamValue v(1.5, ParamValue::kDefined);
    EXPECT_EQ(Store(v).size(), 14u);
    // A table the value holds without the flag is not meaningful and not stored.
    v.table.dimension(3);
    EXPECT_EQ(Store(v).size(), 14u);
}

TEST(ParamValue, OlderAndNewerRecords) {
    // Version 1 never carried a table: the table flag keeps the old table.
    std::vector<std::uint8_t> v1 = Store(ParamValue(2.0, ParamValue::kTable));
    v1[0] = 1;
    v1.resize(14);
    ParamValue held = WithTable({9.0}, 0);
    qw::Archive in(v1);
    held.Serialize(in);
    EXPECT_EQ(held.flags, ParamValue::kTable);
    ASSERT_EQ(held.table.Size(), 1);
    EXPECT_EQ(held.table[0], 9.0);

    std::vector<std::uint8_t> v3 = Store(ParamValue(2.0, 0));
    v3[0] = 3;
    qw::Archive newer(v3);
    EXPECT_THROW(held.Serialize(newer), qw::ArchiveError);

    std::vector<std::uint8_t> cut = Store(WithTable({1, 2}, 0));
    cut.pop_back();
    qw::Archive shortStream(cut);
    EXPECT_THROW(held.Serialize(shortStream), qw::ArchiveError);
}

namespace {

// Parses a model text and reads one value from it.
ParamValue ReadSymbol(const std::string& text, const std::string& name, double def, double scale,
                      bool optional) {
    CharStream stream(text);
    SymbolParser parser(stream);
    parser.ParseStatements();
    ParamValue v(42.0, ParamValue::kReserved);
    if (optional) {
        v.ReadFromSymbolOptional(name, parser, def, scale);
    } else {
        v.ReadFromSymbol(name, parser, def, scale);
    }
    return v;
}

} // namespace

TEST(ParamValue, ReadFromLibrarySymbols) {
    // A vector read with scale 1e-3: every entry divided by 1000, the value untouched.
    ParamValue v = ReadSymbol("Icp = {300, 900, 1500}\n", "Icp", 0, 1e-3, false);
    EXPECT_EQ(v.flags, ParamValue::kDefined | ParamValue::kTable);
    EXPECT_EQ(v.value, 42.0);
    ASSERT_EQ(v.table.Size(), 3);
    EXPECT_DOUBLE_EQ(v.table[2], 1.5);

    v = ReadSymbol("F0 = 433.92\n", "F0", 0, 1e6, false);
    EXPECT_EQ(v.flags, ParamValue::kDefined);
    EXPECT_DOUBLE_EQ(v.value, 433.92e6);

    // Absent: the default, not scaled, marked as a default; optional also "not used".
    v = ReadSymbol("x = 1\n", "F0", 5.0, 1e-3, false);
    EXPECT_EQ(v.value, 5.0);
    EXPECT_EQ(v.flags, ParamValue::kDefault | ParamValue::kDefined);
    v = ReadSymbol("x = 1\n", "F0", 5.0, 1e-3, true);
    EXPECT_EQ(v.flags, ParamValue::kNotUsed | ParamValue::kDefault | ParamValue::kDefined);
}

#include "elements/el_double.h"

namespace {

// Taking a parameter's value: a plain value clears the table bits (the table
// itself may stay), a value list becomes the table with the value chosen, and
// the "not used" state follows the parameter; the defined bit is untouched.
TEST(ParamValueFromParameter, ValueListAndNotUsedFollowTheParameter) {
    ELDouble icp("Icp");
    Vector<double> currents(3);
    currents[0] = 0.5e-3, currents[1] = 1e-3, currents[2] = 2e-3;
    icp.SetDiscreteList(currents);
    icp.value = 1e-3;

    ParamValue pv(7.0, ParamValue::kDefault | ParamValue::kDefined);
    pv.SetFromELDouble(icp);
    EXPECT_EQ(pv.value, 1e-3);
    EXPECT_EQ(pv.flags, ParamValue::kDefined | ParamValue::kTable | ParamValue::kChosen);
    ASSERT_EQ(pv.table.size, 3);
    EXPECT_EQ(pv.table[2], 2e-3);
    EXPECT_EQ(pv.selected, 1e-3);

    ELDouble plain("Kv");
    plain.value = 25e6;
    plain.flags |= ELDouble::NotUsed;
    pv.SetFromELDouble(plain);
    EXPECT_EQ(pv.value, 25e6);
    EXPECT_EQ(pv.flags, ParamValue::kDefined | ParamValue::kNotUsed);
}

} // namespace
