#include "framework/report_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Dates in the form yyyy-mm-dd for the tests (the window layer reads the
// user's locale); anything else is not a date.
std::optional<double> IsoDate(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    return std::stod(std::string(s.substr(0, 4))) * 400 + std::stod(std::string(s.substr(5, 2))) * 32 +
           std::stod(std::string(s.substr(8, 2)));
}

TEST(ReportListSort, ComparisonsByKind) {
    struct Case {
        int kind;
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {ColumnData::kText, "ZR411", "ZR412", -1},
        {ColumnData::kText, "b", "B", 1}, // case counts: 'b' > 'B'
        {ColumnData::kTextNoCase, "b", "B", 0},
        {ColumnData::kTextNoCase, "abc", "ABD", -1},
        {ColumnData::kTextNoCase, "ab", "abc", -1},
        {ColumnData::kInteger, "12 MHz", "9 MHz", 1},           // read as leading integers
        {ColumnData::kInteger, "-5", "x", -1},                  // no integer counts as 0
        {ColumnData::kInteger, "99999999999999999999", "1", 1}, // no overflow
        {ColumnData::kFloat, "2.5e3", "2400", 1},
        {ColumnData::kFloat, "1.0", "1", 0},
        {ColumnData::kFloat, "nan", "-1e300", -1}, // not-a-number sorts first
        {ColumnData::kDateTime, "2024-01-02", "2023-12-31", 1},
        {ColumnData::kDateTime2, "2024-01-02", "2024-01-02", 0},
        {ColumnData::kDateTime, "soon", "2024-01-02", -1}, // not a date sorts first
        {ColumnData::kNotSortable, "a", "b", 0},
        {7, "a", "b", 0},
    };
    for (const Case& c : cases) {
        int r = CompareCells(c.kind, c.a, c.b, IsoDate);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.kind << " " << c.a << " " << c.b;
        int back = CompareCells(c.kind, c.b, c.a, IsoDate);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << "antisymmetry " << c.a << " " << c.b;
    }
}

// Every kind must be a strict weak ordering over awkward mixtures, or sorting
// is undefined: irreflexive, transitive, and with transitive equivalence.
TEST(ReportListSort, EveryKindIsAStrictWeakOrdering) {
    const std::vector<std::string> cells = {
        "",           "0",          "1",         "1.0",    "-1",    "nan", "NaN", "inf", "x",         "X",
        "2024-01-02", "2023-12-31", "bad-da-te", "12 MHz", "9e999", " 7",  "abc", "ABC", "2024-01-02"};
    for (int kind = 0; kind <= 7; ++kind) {
        auto less = [&](const std::string& a, const std::string& b) {
            return CompareCells(kind, a, b, IsoDate) < 0;
        };
        auto equiv = [&](const std::string& a, const std::string& b) { return !less(a, b) && !less(b, a); };
        for (const auto& a : cells) {
            EXPECT_FALSE(less(a, a)) << kind << " " << a;
            for (const auto& b : cells)
                for (const auto& c : cells) {
                    if (less(a, b) && less(b, c)) {
                        EXPECT_TRUE(less(a, c)) << kind << a << b << c;
                    }
                    if (equiv(a, b) && equiv(b, c)) {
                        EXPECT_TRUE(equiv(a, c)) << kind << a << b << c;
                    }
                }
        }
    }
}

TEST(ReportListSort, SortKindsOutsideTheKnownSetAreRefused) {
    Vector<ColumnData> columns(3);
    EXPECT_TRUE(ValidSortKinds(columns));
    columns[1].sortKind = 7;
    EXPECT_FALSE(ValidSortKinds(columns));
}

} // namespace
