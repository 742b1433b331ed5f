#include "drawing/design_schematic.h"

#include "drawing/draw_primitives.h"
#include "drawing/schematic_component.h"
#include "drawing/schematic_library.h"
#include "drawing/selection.h"
#include "drawing/view_services.h"
#include "drawing_test_support.h"
#include "platform/numbers.h"
#include "platform/recording_dc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

using qw::Point;
using qw::Rect;

// Small cells whose placement can be worked out by hand. Every cell is drawn
// around its terminal 1 at (0, 0); a terminal's square reaches 15 above it.
//   chip      terminals 1 (0, 0), 2 (-100, -100), 11 (200, -50), 15 (200, -200),
//             20 (100, -300); its upper edge is terminal 1's square, y = 15
//   filter    terminals 1 (0, 0), 11 (300, 0), component "R1"
//   VCO       terminals 1 (0, 0), 2 (200, 0), a VCO symbol 70 high
// Layout: the chip moves by (400, -215), so its terminals lie at
//   1 (400, -215), 2 (300, -315), 11 (600, -265), 15 (600, -415), 20 (500, -515).
std::unique_ptr<YASubSchematic> Cell(const std::string& name, std::map<int, Point> terminals,
                                     const std::string& designator = "") {
    auto cell = std::make_unique<YASubSchematic>();
    cell->name = name;
    for (const auto& [id, p] : terminals) cell->Append(std::make_unique<YASchTerminal>(p, id));
    if (!designator.empty()) {
        auto c = std::make_unique<SchematicComponent>(1);
        c->symbol->SetOrigin({100, 0});
        c->designator.SetText(designator);
        cell->Append(std::move(c));
    }
    cell->RecalcBounds();
    return cell;
}

const std::map<int, Point> kChipTerminals = {
    {1, {0, 0}}, {2, {-100, -100}}, {11, {200, -50}}, {15, {200, -200}}, {20, {100, -300}}};

struct DesignSchematic : ::testing::Test {
    DesignSchematic() {
        chips.Add(Cell("ZR401", kChipTerminals, "U1"));
        chips.Add(Cell("ZR414", kChipTerminals, "U414"));
        std::map<int, Point> noAntenna = kChipTerminals;
        noAntenna.erase(20);
        chips.Add(Cell("NOANT", noAntenna));

        circuits.Add(Cell("CPP_3C", {{1, {0, 0}}, {11, {300, 0}}}, "R1"));
        circuits.Add(Cell("Amplified_P2C", {{1, {0, 0}}, {11, {500, 0}}}, "R4"));
        auto tall = Cell("TALL", {{1, {0, 0}}, {11, {300, 0}}});
        tall->Append(std::make_unique<DrawLine>(Point{100, 0}, Point{100, 400}, qw::PenSolid));
        tall->RecalcBounds();
        circuits.Add(std::move(tall));
        auto vco = Cell("VCO", {{1, {0, 0}}, {2, {200, 0}}});
        vco->Append(std::make_unique<SchematicComponent>(5)); // the circle reaches y = 70
        vco->RecalcBounds();
        circuits.Add(std::move(vco));
        circuits.Add(Cell("CrystalOsc", {{1, {0, 0}}}, "X1"));
        circuits.Add(Cell("AnLockDetect", {{1, {0, 0}}}, "D20"));
        circuits.Add(Cell("AnLockDetectOD", {{1, {0, 0}}}, "R20"));
        circuits.Add(Cell("DigLockDetect", {{1, {0, 0}}}, "LD"));
        circuits.Add(Cell("QorTxAntenna", {{1, {0, 0}}}, "TX"));
        circuits.Add(Cell("QorTxRxAntenna", {{1, {0, 0}}}, "TXRX"));
        circuits.Add(Cell("Qor TxRxZR414", {{1, {0, 0}}}, "ANT414"));
    }

    static SchematicSpecification Spec(const char* chip, int code, std::uint32_t flags, int lock,
                                       const char* filter = "CPP_3C") {
        SchematicSpecification s;
        s.chipName = chip;
        s.chipCode = code;
        s.designFlags = flags;
        s.lockDetectType = lock;
        s.loopFilterTypeName = filter;
        return s;
    }

    static Point Terminal(const YASubSchematic& cell, int id) {
        Point p{-99999, -99999};
        cell.FindTerminalPosition(id, p);
        return p;
    }

    static std::vector<std::string> Wires(const QorSchematic& sheet) {
        std::vector<std::string> out;
        for (DrawObject* w = sheet.wires.head; w; w = w->next) {
            auto& l = static_cast<DrawLine&>(*w);
            out.push_back(
                qw::CFormat("(%d,%d)-(%d,%d) %d", l.start.x, l.start.y, l.end.x, l.end.y, l.penStyle));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    static bool TerminalsVisible(const YASubSchematic& cell) {
        for (DrawObject* c = cell.children.head; c; c = c->next)
            if (c->GetTypeCode() == DrawTypeCode::SchTerminal && static_cast<YASchTerminal*>(c)->visible)
                return true;
        return false;
    }

    YASchematicLib chips, circuits;
};

TEST_F(DesignSchematic, TransmitterWithSeparateVcoAndLockDetect) {
    QorSchematic sheet(nullptr, &chips, &circuits);
    sheet.UpdateFromSpecification(Spec(
        "ZR401", 4010, SchematicSpecification::kTransmitterOnly | SchematicSpecification::kSeparateVco, 2));
    EXPECT_EQ(sheet.Layout(), 1);
    EXPECT_EQ(sheet.flags, QorSchematic::kVcoShown);
    EXPECT_EQ(sheet.antennaCellName, "QorTxAntenna");
    EXPECT_EQ(sheet.lockDetectCellName, "AnLockDetectOD");

    // Chip terminal 1 at the anchor, the chip's upper edge 200 below y = 0.
    EXPECT_EQ(Terminal(*sheet.chip, 1), (Point{400, -215}));
    EXPECT_EQ(sheet.chip->bounds.bottom, -200);
    // Each cell's terminal 1 on the chip's terminal (the filter 50 to the right,
    // the lock detect 100 down and 50 right), the VCO after the filter.
    EXPECT_EQ(Terminal(*sheet.crystal, 1), (Point{300, -315}));
    EXPECT_EQ(Terminal(*sheet.loopFilter, 1), (Point{650, -265}));
    EXPECT_EQ(Terminal(*sheet.lockDetect, 1), (Point{650, -515}));
    EXPECT_EQ(Terminal(*sheet.vco, 1), (Point{1000, -265}));
    EXPECT_EQ(Terminal(*sheet.antenna, 1), (Point{500, -515}));
    // Feedback at y = max(chip top -200 + 100, VCO top -195 + 50, filter top
    // -250 + 50) = -100, dotted from the VCO's output back to chip terminal 1.
    EXPECT_EQ(Wires(sheet), (std::vector<std::string>{
                                "(1200,-100)-(1200,-265) 2",
                                "(1200,-100)-(400,-100) 2",
                                "(400,-215)-(400,-100) 2",
                                "(600,-265)-(650,-265) 0",
                                "(600,-415)-(600,-515) 0",
                                "(600,-515)-(650,-515) 0",
                                "(950,-265)-(1000,-265) 0",
                            }));
    for (YASubSchematic* cell : {sheet.chip.get(), sheet.loopFilter.get(), sheet.vco.get()})
        EXPECT_FALSE(TerminalsVisible(*cell));
    EXPECT_EQ(sheet.placedCells, 63);

    // Drawing shows every cell once and the wires.
    qw::RecordingContext dc;
    sheet.Draw(dc, false);
    int dotted = 0;
    for (const auto& call : dc.Calls("Line")) dotted += call.pen.style == qw::PenDot;
    EXPECT_EQ(dotted, 3);
    EXPECT_EQ(sheet.bounds.left, 285); // the square of chip terminal 2 at x = 300
}

TEST_F(DesignSchematic, TransceiverWithoutSeparateVcoFeedsBackFromTheFilter) {
    QorSchematic sheet(nullptr, &chips, &circuits);
    sheet.UpdateFromSpecification(Spec("ZR401", 4110, 0, 0));
    EXPECT_EQ(sheet.Layout(), 1);
    EXPECT_EQ(sheet.antennaCellName, "QorTxRxAntenna");
    EXPECT_FALSE(sheet.IsCellShown(QorSchematic::kVcoCell));
    EXPECT_FALSE(sheet.IsCellShown(QorSchematic::kLockDetectCell));
    // Solid feedback from the filter's output (950, -265).
    EXPECT_EQ(Wires(sheet), (std::vector<std::string>{
                                "(400,-215)-(400,-100) 0",
                                "(600,-265)-(650,-265) 0",
                                "(950,-100)-(400,-100) 0",
                                "(950,-100)-(950,-265) 0",
                            }));
    // Switching the separate VCO on turns the feedback dotted.
    sheet.UpdateFromSpecification(Spec("ZR401", 4110, SchematicSpecification::kSeparateVco, 0));
    for (DrawObject* w = sheet.wires.head; w; w = w->next) {
        auto& l = static_cast<DrawLine&>(*w);
        if (l.start.y == -100 || l.end.y == -100) {
            EXPECT_EQ(l.penStyle, qw::PenDot);
        }
    }
}

TEST_F(DesignSchematic, IntegratedLoopFilterChipShowsChipCrystalAndAntennaOnly) {
    QorSchematic sheet(nullptr, &chips, &circuits);
    SchematicSpecification spec = Spec("ZR414", 4140, SchematicSpecification::kSeparateVco, 3, "Integ_ZR414");
    spec.chipFeatureFlags = SchematicSpecification::kIntegratedLoopFilter;
    sheet.UpdateFromSpecification(spec);
    EXPECT_EQ(sheet.Layout(), 1);
    EXPECT_EQ(sheet.flags, QorSchematic::kVcoShown | QorSchematic::kLoopFilterHidden);
    EXPECT_EQ(sheet.antennaCellName, "Qor TxRxZR414");
    EXPECT_EQ(sheet.wires.head, nullptr);
    EXPECT_EQ(sheet.placedCells,
              QorSchematic::kChipCell | QorSchematic::kCrystalCell | QorSchematic::kAntennaCell);
    for (int bit : {QorSchematic::kLoopFilterCell, QorSchematic::kVcoCell, QorSchematic::kLockDetectCell})
        EXPECT_FALSE(sheet.IsCellShown(bit)) << bit;

    qw::RecordingContext dc;
    sheet.Draw(dc, false);
    std::vector<std::string> texts;
    for (const auto& t : dc.Calls("Text")) texts.push_back(t.text);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"ANT414", "U414", "X1"}));
    // The bounds cover what is drawn, not the cells left where the library has them.
    EXPECT_EQ(sheet.bounds,
              qw::UnionRect(qw::UnionRect(sheet.chip->bounds, sheet.crystal->bounds), sheet.antenna->bounds));
    EXPECT_GE(sheet.bounds.left, 285);
}

TEST_F(DesignSchematic, LockDetectTypeZeroKeepsTheCellUnplacedAndUndrawn) {
    QorSchematic sheet(nullptr, &chips, &circuits);
    sheet.UpdateFromSpecification(Spec("ZR401", 4110, 0, 3));
    EXPECT_EQ(sheet.lockDetect->name, "DigLockDetect");
    sheet.reloadedCells = 0;
    sheet.UpdateFromSpecification(Spec("ZR401", 4110, 0, 0));
    EXPECT_EQ(sheet.lockDetectCellName, "");
    EXPECT_EQ(sheet.lockDetect->name, "DigLockDetect"); // held, not shown
    EXPECT_FALSE(sheet.IsCellShown(QorSchematic::kLockDetectCell));
    EXPECT_EQ(sheet.reloadedCells, 0);
    // A filter type without a name keeps the filter it had.
    sheet.UpdateFromSpecification(Spec("ZR401", 4110, 0, 0, ""));
    EXPECT_EQ(sheet.loopFilter->name, "CPP_3C");
    EXPECT_TRUE(sheet.IsCellShown(QorSchematic::kLoopFilterCell));
}

TEST_F(DesignSchematic, UpdatingTwiceGivesTheSamePlacementAndMarksOnlyRenamedCells) {
    QorSchematic sheet(nullptr, &chips, &circuits);
    const SchematicSpecification spec = Spec("ZR401", 4110, SchematicSpecification::kSeparateVco, 1);
    sheet.reloadedCells = 0; // the model objects have attached their labels
    sheet.UpdateFromSpecification(spec);
    EXPECT_EQ(sheet.reloadedCells, QorSchematic::kAntennaCell | QorSchematic::kLockDetectCell);
    const std::vector<std::string> wires = Wires(sheet);
    sheet.reloadedCells = 0;
    qw::RecordingContext dc;
    sheet.Draw(dc, false); // measures the labels
    const Rect bounds = sheet.bounds;
    sheet.UpdateFromSpecification(spec);
    EXPECT_EQ(Wires(sheet), wires);
    EXPECT_EQ(sheet.bounds, bounds);
    EXPECT_EQ(Terminal(*sheet.antenna, 1), (Point{500, -515}));
    EXPECT_EQ(sheet.reloadedCells, 0);
    sheet.UpdateFromSpecification(
        Spec("ZR401", 4110, SchematicSpecification::kSeparateVco, 1, "Amplified_P2C"));
    EXPECT_EQ(sheet.reloadedCells, QorSchematic::kLoopFilterCell);
}

TEST_F(DesignSchematic, MissingCellsAndTerminalsAreSkippedNeverFollowed) {
    QorSchematic sheet(nullptr, &chips, &circuits);
    // A chip without terminal 20: everything else is placed, the antenna is
    // left out and the terminal marks stay.
    sheet.UpdateFromSpecification(Spec("NOANT", 4110, SchematicSpecification::kSeparateVco, 2));
    EXPECT_EQ(sheet.Layout(), 0);
    EXPECT_FALSE(sheet.IsCellShown(QorSchematic::kAntennaCell));
    EXPECT_TRUE(sheet.IsCellShown(QorSchematic::kVcoCell));
    EXPECT_TRUE(TerminalsVisible(*sheet.chip));
    EXPECT_EQ(Terminal(*sheet.vco, 1), (Point{1000, -265}));

    // Libraries without the cells (an empty or damaged file): nothing to
    // place, nothing drawn, no failure.
    YASchematicLib none;
    QorSchematic bare(nullptr, &none, &none);
    EXPECT_EQ(bare.Layout(), 0);
    bare.UpdateFromSpecification(Spec("ZR401", 4010, 0, 2));
    qw::RecordingContext dc;
    bare.Draw(dc, false);
    EXPECT_TRUE(dc.Calls().empty());
    EXPECT_EQ(bare.bounds, (Rect{0, 0, 0, 0}));
}

TEST_F(DesignSchematic, SheetKeepsItsFeedbackBelowTheTopAndItsLeftEdgeInside) {
    // A filter reaching 400 above its line: the feedback would run at
    // -265 + 400 + 50 = 185, so the sheet moves down by 195 to put it at -10.
    QorSchematic tall(nullptr, &chips, &circuits);
    tall.UpdateFromSpecification(Spec("ZR401", 4110, 0, 0, "TALL"));
    EXPECT_EQ(Terminal(*tall.chip, 1), (Point{400, -410}));
    for (DrawObject* w = tall.wires.head; w; w = w->next) {
        auto& l = static_cast<DrawLine&>(*w);
        EXPECT_LE(std::max(l.start.y, l.end.y), -10);
    }
    EXPECT_EQ(Terminal(*tall.loopFilter, 1), (Point{650, -460}));

    // A crystal reaching 700 to the left of the chip's terminal 2 at x = 300:
    // the sheet moves right until its left edge is at x = 10.
    YASchematicLib wide;
    auto crystal = Cell("CrystalOsc", {{1, {0, 0}}});
    crystal->Append(std::make_unique<DrawLine>(Point{0, 0}, Point{-700, 0}, qw::PenSolid));
    crystal->RecalcBounds();
    wide.Add(std::move(crystal));
    wide.Add(Cell("QorTxRxAntenna", {{1, {0, 0}}}));
    wide.Add(Cell("CPP_3C", {{1, {0, 0}}, {11, {300, 0}}}));
    QorSchematic sheet(nullptr, &chips, &wide);
    sheet.UpdateFromSpecification(Spec("ZR401", 4110, 0, 0));
    EXPECT_EQ(sheet.bounds.left, 10);
    EXPECT_EQ(Terminal(*sheet.chip, 1), (Point{810, -215}));
}

TEST_F(DesignSchematic, ConstructionLaysOutTheDefaultDesign) {
    // The default cells: chip "ZR401", "CPP_3C", "CrystalOsc", "QorTxAntenna";
    // the sheet owns them before its first layout, which places them.
    QorSchematic sheet(nullptr, &chips, &circuits);
    EXPECT_TRUE(sheet.ownsParts);
    EXPECT_EQ(sheet.chip->name, "ZR401");
    EXPECT_EQ(sheet.antenna->name, "QorTxAntenna");
    EXPECT_EQ(Terminal(*sheet.chip, 1), (Point{400, -215}));
    EXPECT_EQ(sheet.reloadedCells, QorSchematic::kChipCell | QorSchematic::kLoopFilterCell |
                                       QorSchematic::kCrystalCell | QorSchematic::kVcoCell |
                                       QorSchematic::kAntennaCell);
    EXPECT_FALSE(qw::IsRectEmpty(sheet.bounds));
    EXPECT_EQ(sheet.Dump(true), "!!!!!! PLL Schematic not yet described !!!!!!\n");
}

TEST_F(DesignSchematic, AShallowCloneIsInertAndOwnsNothing) {
    auto sheet = std::make_unique<QorSchematic>(nullptr, &chips, &circuits);
    sheet->UpdateFromSpecification(Spec("ZR401", 4010, SchematicSpecification::kSeparateVco, 0));
    auto clone = sheet->Clone(false);
    auto& copy = static_cast<QorSchematic&>(*clone);
    EXPECT_EQ(copy.bounds, sheet->bounds);
    EXPECT_FALSE(copy.ownsParts);
    EXPECT_EQ(copy.wires.head, nullptr);
    EXPECT_EQ(copy.chip, nullptr);
    EXPECT_EQ(copy.Layout(), 0);
    qw::RecordingContext dc;
    copy.Draw(dc, false);
    EXPECT_TRUE(dc.Calls().empty());
    // Moving the copy moves its frame only; handing it back moves the sheet.
    copy.MoveHandle(1, {sheet->bounds.left + 100, sheet->bounds.top});
    const Point before = Terminal(*sheet->chip, 1);
    EXPECT_TRUE(sheet->AssignFrom(copy, nullptr));
    EXPECT_EQ(Terminal(*sheet->chip, 1), (Point{before.x + 100, before.y}));
    // The original goes first; the copy still frees nothing of it.
    sheet.reset();
    clone.reset();
}

// A selection's drag copy is deep: it draws what the sheet draws, follows
// the sheet's one whole-sheet handle, and hands the move back.
TEST_F(DesignSchematic, ADragCopyDrawsTheSheetAndMovesByTheMoveHandle) {
    QorSchematic sheet(nullptr, &chips, &circuits);
    sheet.UpdateFromSpecification(Spec("ZR401", 4010, SchematicSpecification::kSeparateVco, 1));
    qw::RecordingContext original;
    sheet.Draw(original, false);
    ASSERT_GT(original.Calls().size(), 20u);

    auto clone = sheet.Clone(true);
    auto& copy = static_cast<QorSchematic&>(*clone);
    EXPECT_TRUE(copy.ownsParts);
    EXPECT_EQ(copy.Layout(), 0); // a copy never lays itself out
    qw::RecordingContext drawn;
    copy.Draw(drawn, false);
    EXPECT_EQ(drawn.Summary(), original.Summary());
    EXPECT_EQ(copy.bounds, sheet.bounds);

    SelectionManager selection;
    EXPECT_EQ(copy.CreateHandles(&selection, false), 1);
    ASSERT_NE(selection.handles.head, nullptr);
    SelectHandle& handle = *selection.handles.head;
    EXPECT_EQ(handle.next, nullptr);
    EXPECT_EQ(handle.handleType, 1);
    EXPECT_EQ(handle.flags, HandleFlag::WholeObject | HandleFlag::Vertical | HandleFlag::Horizontal);
    EXPECT_EQ(handle.cursor, CursorShape::SizeAll);
    EXPECT_EQ(handle.point, (Point{sheet.bounds.left, sheet.bounds.top}));
    EXPECT_EQ(handle.HitTest(Point{(sheet.bounds.left + sheet.bounds.right) / 2, sheet.bounds.top + 1}), 2);

    // A drag of (150, -75) moves every part of the copy, and nothing of the sheet.
    const Point grab{sheet.bounds.left + 40, sheet.bounds.top + 40};
    handle.BeginMove(grab);
    handle.DragTo({grab.x + 100, grab.y - 50});
    handle.Drop({grab.x + 150, grab.y - 75});
    EXPECT_EQ(copy.bounds, qw::OffsetRect(sheet.bounds, 150, -75));
    EXPECT_EQ(Terminal(*copy.chip, 1),
              (Point{Terminal(*sheet.chip, 1).x + 150, Terminal(*sheet.chip, 1).y - 75}));
    drawn.Clear();
    copy.Draw(drawn, false);
    ASSERT_EQ(drawn.Calls().size(), original.Calls().size());
    for (std::size_t i = 0; i < drawn.Calls().size(); ++i) {
        const auto& a = original.Calls()[i].points;
        const auto& b = drawn.Calls()[i].points;
        ASSERT_EQ(a.size(), b.size()) << i;
        for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(b[k], (Point{a[k].x + 150, a[k].y - 75})) << i;
    }

    const Point chipBefore = Terminal(*sheet.chip, 1);
    EXPECT_TRUE(sheet.AssignFrom(copy, nullptr));
    EXPECT_EQ(Terminal(*sheet.chip, 1), (Point{chipBefore.x + 150, chipBefore.y - 75}));
    EXPECT_EQ(sheet.bounds, copy.bounds);
    EXPECT_FALSE(sheet.AssignFrom(copy, nullptr));
}

TEST_F(DesignSchematic, ArchiveRecordNamesTheCells) {
    QorSchematic sheet(nullptr, &chips, &circuits);
    sheet.UpdateFromSpecification(Spec("ZR401", 4110, SchematicSpecification::kSeparateVco, 3));
    std::vector<std::uint8_t> bytes = drawtest::Stored(sheet);
    std::vector<std::uint8_t> expected;
    drawtest::Put16(expected, 57);
    drawtest::Put16(expected, 4);
    drawtest::Put32(expected, 3);
    drawtest::Put32(expected, 1);
    for (std::string name : {"ZR401", "CPP_3C", "DigLockDetect", "QorTxRxAntenna"}) {
        expected.push_back(static_cast<std::uint8_t>(name.size()));
        expected.insert(expected.end(), name.begin(), name.end());
    }
    EXPECT_EQ(bytes, expected);

    // Loading takes the names and lays the sheet out.
    QorSchematic loaded(nullptr, &chips, &circuits);
    qw::Archive ar(bytes);
    ASSERT_EQ(ar.ReadUInt16(), 57);
    loaded.Serialize(ar);
    EXPECT_TRUE(ar.AtEnd());
    EXPECT_EQ(loaded.lockDetect->name, "DigLockDetect");
    EXPECT_EQ(loaded.antenna->name, "QorTxRxAntenna");
    EXPECT_EQ(Wires(loaded), Wires(sheet));
}

class RecordingViews : public ViewServices {
public:
    RecordingViews() { ViewServices::SetInstance(this); }
    ~RecordingViews() override { ViewServices::SetInstance(nullptr); }
    void InvalidateLogical(CYAView*, const Rect& r) override { rects.push_back(r); }
    void InvalidateAll(CYAView*) override { ++all; }
    std::unique_ptr<qw::DeviceContext> CreateMeasuringContext(CYAView*) override { return nullptr; }
    void TrackPopupMenu(CYAView*, Point, int) override {}
    std::vector<Rect> rects;
    int all = 0;
};

TEST_F(DesignSchematic, RepaintsThroughItsView) {
    RecordingViews views;
    static int token;
    auto* view = reinterpret_cast<CYAView*>(&token);
    QorSchematic sheet(nullptr, &chips, &circuits);
    sheet.UpdateFromSpecification(Spec("ZR401", 4010, 0, 0));
    EXPECT_EQ(views.all, 0); // no view yet
    sheet.SetView(view);
    sheet.UpdateFromSpecification(Spec("ZR401", 4010, 0, 0));
    EXPECT_EQ(views.all, 1);
    qw::RecordingContext dc;
    sheet.Draw(dc, true); // erasing only invalidates
    EXPECT_TRUE(dc.Calls().empty());
    ASSERT_EQ(views.rects.size(), 1u);
    EXPECT_EQ(views.rects[0], sheet.bounds);
}

} // namespace
