#include "drawing/sub_schematic.h"

#include "drawing/draw_primitives.h"
#include "drawing/draw_text.h"
#include "drawing/schematic_component.h"
#include "drawing/schematic_library.h"
#include "drawing/selection.h"
#include "drawing_test_support.h"
#include "platform/files.h"
#include "platform/recording_dc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

using qw::Point;
using qw::Rect;

std::unique_ptr<SchematicComponent> Component(int type, const std::string& designator,
                                              const std::string& link = "") {
    auto c = std::make_unique<SchematicComponent>(type);
    c->designator.SetText(designator);
    c->SetLinkingLabel(link);
    return c;
}

// A cell that holds, in drawing order, a line A, a dot B and a terminal C.
std::unique_ptr<YASubSchematic> Abc() {
    auto cell = std::make_unique<YASubSchematic>();
    cell->name = "ABC";
    cell->Append(std::make_unique<DrawLine>(Point{0, 0}, Point{100, 0}, qw::PenSolid));
    cell->Append(std::make_unique<DrawDot>(Point{50, 50}, 5));
    cell->Append(std::make_unique<YASchTerminal>(Point{200, -100}, 3));
    cell->RecalcBounds();
    return cell;
}

std::vector<int> Codes(const YASubSchematic& cell) {
    std::vector<int> codes;
    for (DrawObject* c = cell.children.head; c; c = c->next) codes.push_back(c->GetTypeCode());
    return codes;
}

TEST(SchTerminal, RecordsBoundsAndVisibility) {
    YASchTerminal t;
    EXPECT_EQ(t.bounds, (Rect{-15, -15, 15, 15}));
    EXPECT_EQ(drawtest::Text(t), "{54 {x:0,y:0}15 -1 }");
    YASchTerminal t2({100, -50}, 11);
    std::vector<std::uint8_t> expected;
    drawtest::Put16(expected, 54);
    for (int v : {100, -50, 15, 11}) drawtest::Put32(expected, v);
    EXPECT_EQ(drawtest::Stored(t2), expected);
    auto back = drawtest::Loaded(expected);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->bounds, (Rect{85, -65, 115, -35}));
    EXPECT_EQ(drawtest::Text(*drawtest::FromText("{54 {x:100,y:-50}15 11 }")), "{54 {x:100,y:-50}15 11 }");
    EXPECT_EQ(drawtest::TextError("{54 {x:100,y:-50}15 11 "), "SchTerm");
    // A short record fails in the archive.
    expected.resize(6);
    EXPECT_THROW(drawtest::Loaded(expected), qw::ArchiveError);

    // Drawn as its square in dark red until command 101 hides it.
    qw::RecordingContext dc;
    t2.Draw(dc, false);
    ASSERT_EQ(dc.Calls("Line").size(), 4u);
    EXPECT_EQ(dc.Calls("Line")[0].pen.colour, 128u);
    t2.OnViewCommand(ViewCommand::ShowTerminals, 0, nullptr);
    dc.Clear();
    t2.Draw(dc, false);
    EXPECT_TRUE(dc.Calls().empty());
    EXPECT_EQ(t2.Dump(false), "SchTerminal at (100, -50) \n");
}

TEST(SubSchematic, CopyReversesChildrenAndTakesTheExtent) {
    auto abc = Abc();
    abc->flags = 0; // extent current
    YASubSchematic copy;
    copy.CopyFrom(*abc);
    EXPECT_EQ(Codes(copy), (std::vector<int>{54, 10, 1}));
    EXPECT_EQ(copy.name, "ABC");
    YASubSchematic again;
    again.CopyFrom(copy);
    EXPECT_EQ(Codes(again), (std::vector<int>{1, 10, 54}));

    // A current extent is copied as it stands, a pending one recomputed.
    abc->bounds = {1, 2, 3, 4};
    copy.CopyFrom(*abc);
    EXPECT_EQ(copy.bounds, (Rect{1, 2, 3, 4}));
    abc->flags = YASubSchematic::kExtentPending;
    copy.CopyFrom(*abc);
    EXPECT_EQ(copy.bounds, (Rect{0, -115, 215, 55})); // the line widened by 5 across, the dot, the terminal
    EXPECT_EQ(copy.flags, YASubSchematic::kExtentPending);

    // A cell without children, and texts not yet measured, add nothing.
    YASubSchematic empty;
    empty.RecalcBounds();
    EXPECT_EQ(empty.bounds, (Rect{0, 0, 0, 0}));
    empty.Append(std::make_unique<YADrawText>(Point{500, 500}, "far away", kTextLeft | kTextBottom));
    empty.Append(std::make_unique<DrawDot>(Point{10, 10}, 2));
    empty.RecalcBounds();
    EXPECT_EQ(empty.bounds, (Rect{8, 8, 12, 12}));
}

TEST(SubSchematic, TerminalsAreFoundByIdFirstInListOrder) {
    YASubSchematic cell;
    cell.Append(std::make_unique<YASchTerminal>(Point{10, 0}, 1));
    cell.Append(std::make_unique<YASchTerminal>(Point{20, 0}, 2));
    cell.Append(std::make_unique<YASchTerminal>(Point{30, 0}, 2));
    Point p{-1, -1};
    EXPECT_TRUE(cell.FindTerminalPosition(2, p));
    EXPECT_EQ(p, (Point{20, 0}));
    p = {-1, -1};
    EXPECT_FALSE(cell.FindTerminalPosition(11, p));
    EXPECT_EQ(p, (Point{-1, -1}));
}

TEST(SubSchematic, ShowComponentByLinkKeyAndMode) {
    YASubSchematic cell;
    cell.Append(Component(1, "R1"));
    cell.Append(Component(0, "X1", "Crystal"));
    auto& r1 = static_cast<SchematicComponent&>(*cell.children.head);
    auto& x1 = static_cast<SchematicComponent&>(*cell.children.head->next);

    // The linking label finds the crystal, its designator does not.
    EXPECT_EQ(cell.ShowComponent("Crystal", 2), &x1.value);
    EXPECT_EQ(cell.ShowComponent("X1", 1), nullptr);
    EXPECT_EQ(cell.ShowComponent("r1", 1), nullptr); // exact case
    EXPECT_FALSE(x1.IsHidden());

    struct Case {
        int mode;
        bool hidden, designator, value;
    };
    // From hidden with both labels shown: the state after each mode.
    const Case cases[] = {
        {0, true, true, true},    {1, false, true, true},    {2, true, true, true},
        {3, false, true, true},   {9, false, true, true},    {11, false, true, false},
        {13, false, false, true}, {15, false, false, false}, {6, true, true, true},
    };
    for (const Case& c : cases) {
        r1.SetHidden(true);
        r1.designator.visible = r1.value.visible = true;
        EXPECT_EQ(cell.ShowComponent("R1", c.mode), &r1.value);
        EXPECT_EQ(r1.IsHidden(), c.hidden) << c.mode;
        EXPECT_EQ(r1.designator.visible, c.designator) << c.mode;
        EXPECT_EQ(r1.value.visible, c.value) << c.mode;
    }
    // A hidden component can be found and shown again.
    cell.ShowComponent("R1", 0);
    qw::RecordingContext dc;
    cell.Draw(dc, false);
    EXPECT_EQ(dc.Calls("Text").size(), 1u); // the crystal's designator only
    cell.ShowComponent("R1", 1);
    EXPECT_FALSE(r1.IsHidden());
}

TEST(SubSchematic, ArchiveAndTextForms) {
    auto abc = Abc();
    std::vector<std::uint8_t> bytes = drawtest::Stored(*abc);
    ASSERT_GE(bytes.size(), 2u + 4u + 4u);
    EXPECT_EQ(bytes[0], 55);
    EXPECT_EQ(bytes[2], 3); // the counted name "ABC"

    // Reading puts each child at the front: the order reverses.
    qw::Archive ar(bytes);
    ASSERT_EQ(ar.ReadUInt16(), 55);
    YASubSchematic back;
    back.Serialize(ar);
    EXPECT_TRUE(ar.AtEnd());
    EXPECT_EQ(back.name, "ABC");
    EXPECT_EQ(Codes(back), (std::vector<int>{54, 10, 1}));
    EXPECT_EQ(back.flags & YASubSchematic::kExtentPending, YASubSchematic::kExtentPending);

    // A child of a code that builds nothing is a malformed record.
    std::vector<std::uint8_t> bad;
    drawtest::Put16(bad, 55);
    bad.push_back(1);
    bad.push_back('X');
    drawtest::Put32(bad, 1);
    drawtest::Put16(bad, 57);
    qw::Archive badAr(bad);
    badAr.ReadUInt16();
    YASubSchematic refused;
    EXPECT_THROW(refused.Serialize(badAr), qw::ArchiveError);

    // The text form has no closing brace of its own.
    const std::string text = drawtest::Text(*abc);
    EXPECT_EQ(text, "{55 {3 ABC}3 {1 {x:0,y:0}{x:100,y:0}1 0 0}{10 {x:50,y:50}5 0 }{54 {x:200,y:-100}15 3 }");
    std::istringstream in(text);
    ASSERT_EQ(ReadDrawObjectHeader(in), 55);
    YASubSchematic fromText;
    fromText.ReadText(in);
    EXPECT_EQ(Codes(fromText), (std::vector<int>{54, 10, 1}));
    for (const char* broken : {"{3 ABC}1 [1 {x:0,y:0}{x:1,y:0}1 0 0}", "{3 ABC}1 {57 }", "{3 ABC}-1 "}) {
        std::istringstream b(broken);
        YASubSchematic cell;
        try {
            cell.ReadText(b);
            ADD_FAILURE() << broken;
        } catch (const QLM_error& e) {
            EXPECT_EQ(e.construct, "SubSchematic") << broken;
        }
    }
}

TEST(SubSchematic, MovesCommandsAndHandles) {
    auto abc = Abc();
    abc->Offset({10, -10});
    Point p;
    ASSERT_TRUE(abc->FindTerminalPosition(3, p));
    EXPECT_EQ(p, (Point{210, -110}));
    EXPECT_EQ(abc->bounds, (Rect{10, -125, 225, 45}));
    abc->MoveHandle(1, {0, 0}); // (left, top) to the point
    EXPECT_EQ(abc->bounds.left, 0);
    EXPECT_EQ(abc->bounds.top, 0);
    abc->OnViewCommand(ViewCommand::ShowTerminals, 0, nullptr);
    EXPECT_FALSE(static_cast<YASchTerminal&>(*abc->children.tail).visible);
    // A shallow clone is the cell's frame only; a deep one (a selection's
    // drag copy) holds the children in their order and draws as the cell.
    auto frame = abc->Clone(false);
    EXPECT_EQ(frame->bounds, abc->bounds);
    EXPECT_EQ(static_cast<YASubSchematic&>(*frame).children.head, nullptr);
    auto clone = abc->Clone(true);
    EXPECT_EQ(clone->bounds, abc->bounds);
    EXPECT_EQ(clone->Dump(true), abc->Dump(true));
    qw::RecordingContext a, b;
    abc->Draw(a, false);
    clone->Draw(b, false);
    EXPECT_EQ(b.Summary(), a.Summary());
    EXPECT_EQ(abc->Dump(false).substr(0, 32), "YASubSchematic \"ABC\"containing:\n");
}

// Cells and terminals move by one whole-object handle with the move cursor;
// a terminal's handle is grabbed at its position, so a drag moves the
// position by the mouse's move.
TEST(SubSchematic, CellsAndTerminalsHaveOneMoveHandle) {
    SelectionManager selection;
    auto abc = Abc();
    ASSERT_EQ(abc->CreateHandles(&selection, false), 1);
    ASSERT_NE(selection.handles.head, nullptr);
    EXPECT_EQ(selection.handles.head->next, nullptr);
    EXPECT_EQ(selection.handles.head->handleType, 1);
    EXPECT_EQ(selection.handles.head->flags,
              HandleFlag::WholeObject | HandleFlag::Vertical | HandleFlag::Horizontal);
    EXPECT_EQ(selection.handles.head->cursor, CursorShape::SizeAll);
    selection.Clear();

    YASchTerminal terminal({100, -40}, 3);
    ASSERT_EQ(terminal.CreateHandles(&selection, false), 1);
    SelectHandle& h = *selection.handles.head;
    EXPECT_EQ(h.flags, HandleFlag::WholeObject | HandleFlag::Vertical | HandleFlag::Horizontal);
    EXPECT_EQ(h.grabOffset, (qw::Size{15, 15}));
    EXPECT_EQ(h.HitTest({110, -50}), 2);
    EXPECT_EQ(h.HitTest({120, -40}), 0);
    h.BeginMove({110, -50});
    h.DragTo({130, -60});
    h.Drop({135, -75});
    EXPECT_EQ(terminal.position, (Point{125, -65}));
    EXPECT_EQ(terminal.bounds, (Rect{110, -80, 140, -50}));
    EXPECT_EQ(terminal.CreateHandles(nullptr, false), 1);
}

// --- Libraries ----------------------------------------------------------------------

class LibraryFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("schlib_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::filesystem::path p = dir_ / name;
        qw::WriteFileAtomically(p, bytes.data(), bytes.size());
        return p.string();
    }
    std::filesystem::path dir_;
};

std::unique_ptr<YASubSchematic> Named(const std::string& name, int terminalId) {
    auto cell = std::make_unique<YASubSchematic>();
    cell->name = name;
    cell->Append(std::make_unique<YASchTerminal>(Point{0, 0}, terminalId));
    return cell;
}

TEST_F(LibraryFile, StoresAndLoadsCellsByName) {
    YASchematicLib lib;
    EXPECT_TRUE(lib.Add(Named("VCO", 1)));
    EXPECT_TRUE(lib.Add(Named("CPP_3C", 1)));
    EXPECT_FALSE(lib.Add(Named("VCO", 2))); // the first of a name stays
    qw::Archive ar;
    lib.Write(ar);
    const std::string path = Write("two.lib", ar.TakeBytes());

    YASchematicLib loaded(path);
    EXPECT_EQ(loaded.openFailed, 0);
    EXPECT_TRUE(loaded.LoadError().empty());
    EXPECT_EQ(loaded.Count(), 2);
    ASSERT_NE(loaded.Find("VCO"), nullptr);
    Point p;
    EXPECT_FALSE(loaded.Find("VCO")->FindTerminalPosition(2, p));
    EXPECT_EQ(loaded.Find("vco"), nullptr);
    EXPECT_EQ(loaded.CellNames(), lib.CellNames());

    // Two cells of one name in a file: the first wins. A count of 0 is empty.
    std::vector<std::uint8_t> twice;
    drawtest::Put32(twice, 2);
    for (int id : {5, 6}) {
        qw::Archive cell;
        Named("Dup", id)->Serialize(cell);
        auto b = cell.TakeBytes();
        twice.insert(twice.end(), b.begin(), b.end());
    }
    YASchematicLib dup(Write("dup.lib", twice));
    ASSERT_EQ(dup.Count(), 1);
    EXPECT_TRUE(dup.Find("Dup")->FindTerminalPosition(5, p));
    std::vector<std::uint8_t> none;
    drawtest::Put32(none, 0);
    EXPECT_EQ(YASchematicLib(Write("none.lib", none)).Count(), 0);
}

TEST_F(LibraryFile, MissingOrDamagedFilesGiveEmptyLibraries) {
    YASchematicLib missing((dir_ / "absent.lib").string());
    EXPECT_EQ(missing.openFailed, 1);
    EXPECT_EQ(missing.Count(), 0);
    EXPECT_TRUE(missing.LoadError().empty());

    YASchematicLib lib;
    lib.Add(Named("A", 1));
    lib.Add(Named("B", 1));
    qw::Archive ar;
    lib.Write(ar);
    const std::vector<std::uint8_t> good = ar.TakeBytes();

    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 5);
    std::vector<std::uint8_t> countTooLarge = good;
    countTooLarge[0] = 0xFF;
    countTooLarge[3] = 0x7F;
    std::vector<std::uint8_t> unknownChild = good;
    // The first child's type code, after count (4), cell code (2), name (2) and child count (4).
    unknownChild[12] = 99;
    // A terminal far outside the drawing range, whose bounds overflowed int:
    // what the fuzzer found (x 1246382592, half size 74).
    std::vector<std::uint8_t> farTerminal(good.begin(), good.begin() + 14);
    for (std::int64_t v : {1246382592, 0, 74, 1}) drawtest::Put32(farTerminal, v);
    farTerminal.insert(farTerminal.end(), good.begin() + 30, good.end());
    for (const auto& [name, bytes] : {std::pair{"truncated", truncated}, std::pair{"count", countTooLarge},
                                      std::pair{"child", unknownChild}, std::pair{"terminal", farTerminal}}) {
        SCOPED_TRACE(name);
        std::unique_ptr<YASchematicLib> damaged;
        ASSERT_NO_THROW(damaged = std::make_unique<YASchematicLib>(Write(std::string(name) + ".lib", bytes)));
        EXPECT_EQ(damaged->Count(), 0); // none of the cells read before the damage is kept
        EXPECT_EQ(damaged->openFailed, 0);
        EXPECT_NE(damaged->LoadError().find("damaged"), std::string::npos) << damaged->LoadError();
        EXPECT_NE(damaged->LoadError().find(name + std::string(".lib")), std::string::npos)
            << damaged->LoadError();
    }
}

TEST_F(LibraryFile, TheApplicationsLibrariesAreForgottenWhenTheyGo) {
    auto circuits = std::make_unique<YASchematicLib>();
    YASchematicLib chips;
    YASchematicLib::SetApplicationLibraries(circuits.get(), &chips);
    EXPECT_EQ(YASchematicLib::Circuits(), circuits.get());
    circuits.reset();
    EXPECT_EQ(YASchematicLib::Circuits(), nullptr);
    EXPECT_EQ(YASchematicLib::Chips(), &chips);
    YASchematicLib::SetApplicationLibraries(nullptr, nullptr);
}

} // namespace
