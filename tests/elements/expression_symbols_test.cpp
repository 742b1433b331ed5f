/*
 * Checks the symbol table that SymbolParser fills and the symbol kinds it holds: walking First and
 * Next in definition order, ArraySymbol slots that take ownership only of items they accept,
 * GetVector on vector and non-vector symbols, and the Dump text of each kind.
 */
#include "elements/expression_symbols.h"
#include "elements/symbol_parser.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ExpressionSymbols, TableWalksInDefinitionOrder) {
    std::string text = "b = 1\na = 2";
    CharStream stream(text);
    SymbolParser p(stream);
    p.ParseStatements();
    Symbol* first = p.symbols.First();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "b");
    EXPECT_EQ(p.symbols.Next(first)->name, "a");
    EXPECT_EQ(p.symbols.Next(p.symbols.Next(first)), nullptr);
}

TEST(ExpressionSymbols, ArraySlots) {
    ArraySymbol a("arr");
    a.SetDimension(2);
    auto one = std::make_unique<Symbol>("arr", 1.0);
    auto two = std::make_unique<Symbol>("arr", 2.0);
    // Valid slots run from 0 to the dimension minus one, so 2 and -1 give null and a dimension of
    // 0 accepts nothing.
    EXPECT_TRUE(a.SetItem(0, one));
    EXPECT_EQ(one, nullptr);         // taken over
    EXPECT_FALSE(a.SetItem(0, two)); // a filled slot stays
    EXPECT_NE(two, nullptr);
    EXPECT_DOUBLE_EQ(a.GetItem(0)->value, 1.0);
    EXPECT_EQ(a.GetItem(2), nullptr); // index == count
    EXPECT_EQ(a.GetItem(-1), nullptr);
    EXPECT_FALSE(a.SetItem(2, two));
    // RemoveItem empties the slot, so a second removal fails and the slot can be filled again.
    EXPECT_TRUE(a.RemoveItem(0));
    EXPECT_FALSE(a.RemoveItem(0));
    EXPECT_TRUE(a.SetItem(0, two));
    EXPECT_DOUBLE_EQ(a.GetItem(0)->value, 2.0);

    ArraySymbol empty("e");
    empty.SetDimension(0);
    EXPECT_EQ(empty.GetItem(0), nullptr);
    auto three = std::make_unique<Symbol>("e", 3.0);
    EXPECT_FALSE(empty.SetItem(0, three));
}

TEST(ExpressionSymbols, GetVectorOnlyForNumberVectors) {
    VectorSymbol v("v");
    v.elements.dimension(2);
    // The element storage is sized 2, but count is set on its own and is what GetVector reports.
    v.elements[0] = 4, v.elements[1] = 5;
    v.count = 2;
    Vector<double> out;
    EXPECT_EQ(v.GetVector(out), 2);
    EXPECT_EQ(out.Size(), 2);
    EXPECT_DOUBLE_EQ(out[1], 5);
    Symbol n("n", 3);
    EXPECT_EQ(n.GetVector(out), 0);
    StringSymbol s("s", "t");
    EXPECT_EQ(s.GetVector(out), 0);
}

TEST(ExpressionSymbols, DumpFormats) {
    std::string text = "n = 2.5\nv = {1, 2, 3, 4, 5}\ns = \"hi\"\n<b>raw</b>\nl = {\"x\", \"y\"}\n"
                       "arr.dim = 2\narr[1] = 7";
    CharStream stream(text);
    SymbolParser p(stream);
    p.ParseStatements();
    std::ostringstream out;
    for (Symbol* s = p.symbols.First(); s; s = p.symbols.Next(s)) s->Dump(out);
    // Vector elements are tab-separated with a line break after the fourth, a raw block prints
    // only its text, and an unassigned array slot prints as NULL.
    EXPECT_EQ(out.str(), "(n = 2.5)\n"
                         "VectorSymbol: v = {1\t2\t3\t4\t\n5\t}\n"
                         "StringSymbol: s = \"hi\"\n"
                         "raw\n"
                         "Vector of Strings Symbol: l has 2 elements\n"
                         "l[0] = \"x\"\n"
                         "l[1] = \"y\"\n"
                         "Array Symbol: arr has 2 elements\n"
                         "arr[0] is NULL\n"
                         "arr[1] = (arr = 7)\n");
}

} // namespace
