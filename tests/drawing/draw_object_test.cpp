/*
 * Tests the drawing object base class and the factory that builds objects from type codes.
 * BareObject only fills in the members the base leaves open, so everything else exercised is the
 * base's own behaviour. The tests check which codes CreateDrawObject builds, that LoadDrawObject
 * reports an unknown code as a malformed archive error, how the text header "{code" is parsed, and
 * the base's bounds-based membership, hit and equality tests.
 */
#include "drawing/draw_object.h"
#include "drawing/drawing_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using drawtest::TextError;

// A class that only has the base's behaviour, to test it.
class BareObject : public DrawObject {
public:
    // One handle and a clone with default fields are enough for the base tests.
    int CreateHandles(SelectionManager*, bool) override { return 1; }
    std::unique_ptr<DrawObject> Clone(bool) const override { return std::make_unique<BareObject>(); }
    std::string Dump(bool) const override { return "bare\n"; }
    bool AssignFrom(const DrawObject&, CYADoc*) override { return false; }
};

TEST(DrawObjectFactory, BuildsExactlyTheClassesThatLoadOnTheirOwn) {
    for (int code : {1, 2, 3, 4, 10, 51, 54}) {
        auto object = CreateDrawObject(code);
        ASSERT_NE(object, nullptr) << code;
        EXPECT_EQ(object->GetTypeCode(), code);
        EXPECT_EQ(object->state, 0);
        // A freshly built object starts with state 0 and is not linked into any list.
        EXPECT_EQ(object->next, nullptr);
    }
    // Cells and the design schematic are never built from a record alone.
    for (int code : {0, 9, 11, 55, 57, -1, 70000}) EXPECT_EQ(CreateDrawObject(code), nullptr) << code;
}

TEST(DrawObjectFactory, AnUnknownTypeCodeIsALoadErrorNotACrash) {
    for (int code : {0, 9, 11, 55, 57, 0xFFFF}) {
        std::vector<std::uint8_t> bytes;
        // Each record is a 16-bit type code followed by a 32-bit zero, so the error offset 2 is
        // just past the code.
        drawtest::Put16(bytes, code);
        drawtest::Put32(bytes, 0);
        qw::Archive ar(bytes, "sheet");
        try {
            LoadDrawObject(ar);
            ADD_FAILURE() << code;
        } catch (const qw::ArchiveError& e) {
            EXPECT_EQ(e.kind, qw::ArchiveError::Malformed);
            EXPECT_EQ(e.offset, 2u); // right after the code
            EXPECT_NE(std::string(e.what()).find("unknown type"), std::string::npos) << e.what();
        }
    }
    // The text form refuses code 57 as well, naming the construct "DrawObject".
    EXPECT_EQ(TextError("{57 }"), "DrawObject");
}

TEST(DrawObjectText, HeaderNeedsABraceThenTheCode) {
    std::istringstream s("  {10 and more");
    EXPECT_EQ(ReadDrawObjectHeader(s), 10);
    // The header reader consumes only the brace and the digits, leaving the rest of the stream for
    // the object.
    EXPECT_EQ(s.peek(), ' '); // left right after the digits
    std::istringstream bad("[10");
    try {
        ReadDrawObjectHeader(bad);
        ADD_FAILURE();
    } catch (const QLM_error& e) {
        EXPECT_EQ(e.construct, "DrawObj - Sig");
    }
    // A missing brace, missing digits and empty input all fail with the same construct name.
    EXPECT_EQ(TextError("{x}"), "DrawObj - Sig");
    EXPECT_EQ(TextError(""), "DrawObj - Sig");
}

TEST(DrawObjectText, BaseFormIsBracesAroundTheCode) {
    BareObject bare;
    // After the header, the base text reader expects only the closing brace, so any extra token
    // fails as "DrawObject".
    EXPECT_EQ(drawtest::Text(bare), "{0}");
    std::istringstream ok("{0}");
    EXPECT_EQ(ReadDrawObjectHeader(ok), 0);
    EXPECT_NO_THROW(bare.DrawObject::ReadText(ok));
    std::istringstream bad("{0 x}");
    ReadDrawObjectHeader(bad);
    try {
        bare.DrawObject::ReadText(bad);
        ADD_FAILURE();
    } catch (const QLM_error& e) {
        EXPECT_EQ(e.construct, "DrawObject");
    }
}

TEST(DrawObjectBase, BoundsPrefixMembershipAndHits) {
    BareObject o;
    o.bounds = {1, -20, 30, 4};
    EXPECT_EQ(FormatBoundsPrefix(o), "B(1, -20, 30, 4) - ");
    // Right and bottom edges are outside a rectangle.
    o.bounds = {0, 0, 10, 10};
    // The object's bounds must lie strictly inside the rectangle, so its own bounds do not contain
    // it.
    EXPECT_TRUE(o.IsInsideRect({0, 0, 11, 11}));
    EXPECT_FALSE(o.IsInsideRect({0, 0, 10, 10}));
    EXPECT_TRUE(o.HitTest({0, 0}, 0));
    EXPECT_FALSE(o.HitTest({10, 5}, 100)); // the tolerance plays no part
    BareObject p;
    p.bounds = o.bounds;
    // Equality compares the bounds, so one unit on the right edge makes the objects differ.
    EXPECT_TRUE(o.IsEqual(p));
    p.bounds.right = 11;
    EXPECT_FALSE(o.IsEqual(p));
    // The base reports 1 from EditProperties and handles no view command, returning 0.
    EXPECT_EQ(o.EditProperties(nullptr), 1);
    EXPECT_EQ(o.OnViewCommand(100, 0, nullptr), 0);
}

} // namespace
