// The schematic libraries that the build makes from data/schematics: every
// cell, terminal and designator that the program looks up is there, the cells
// join where the layout puts them, and the design schematic of a transmitter,
// a transceiver with a separate VCO and the chip with the integrated loop
// filter is laid out completely.

#include "drawing/design_schematic.h"
#include "drawing/draw_primitives.h"
#include "drawing/schematic_component.h"
#include "drawing/schematic_library.h"
#include "schematic_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using qw::Point;

// Loads the two built libraries once and shares them across the suite's tests. The tests work on
// copies made by Copy, so calls such as ShowComponent act on the copy, not on the loaded cell.
class BuiltLibraries : public ::testing::Test {
protected:
    // Both files are opened once per suite, not once per test. The raw pointers stay valid until
    // TearDownTestSuite deletes them.
    static void SetUpTestSuite() {
        circuits = new YASchematicLib(drawtest::CircuitLibraryPath().string());
        chips = new YASchematicLib(drawtest::ChipLibraryPath().string());
    }
    static void TearDownTestSuite() {
        delete circuits;
        delete chips;
    }
    // The load checks run before each test so that a failed open is reported with the library's
    // path. Because a fatal failure in SetUp skips the test body, no test reads from a library
    // that did not load.
    void SetUp() override {
        ASSERT_EQ(circuits->openFailed, 0) << circuits->path;
        ASSERT_EQ(chips->openFailed, 0) << chips->path;
        ASSERT_EQ(circuits->LoadError(), "");
        ASSERT_EQ(chips->LoadError(), "");
    }

    // A name the library lacks gives an empty default cell rather than null. The caller's name
    // comparison then reports the miss instead of the test dereferencing a null pointer.
    static std::unique_ptr<YASubSchematic> Copy(const YASchematicLib& lib, const std::string& name) {
        auto cell = std::make_unique<YASubSchematic>();
        const YASubSchematic* source = lib.Find(name);
        if (source) cell->CopyFrom(*source);
        return cell;
    }

    static YASchematicLib* circuits;
    static YASchematicLib* chips;
};
YASchematicLib* BuiltLibraries::circuits = nullptr;
YASchematicLib* BuiltLibraries::chips = nullptr;

// Thirteen names, matching the count expected of the chip library at the Count check below.
const char* const kChipNames[] = {"ZR401",   "ZR402",   "ZR403", "ZR404", "ZR411", "ZR411_1", "ZR412",
                                  "ZR412-N", "ZR412-V", "ZR413", "ZR414", "ZR415", "ZR421"};

TEST_F(BuiltLibraries, EveryCellAndDesignatorTheProgramLooksUp) {
    const std::map<std::string, std::vector<std::string>> circuitCells = {
        // loop filters: their model objects attach these values
        {"CPP_3C", {"R1", "R2", "C1", "C2", "C3"}},
        {"Amplified_P2C", {"R1", "R2", "R3", "R4", "C1", "C2", "C3"}},
        {"Integ_ZR414", {}},
        {"VCO", {"VCO", "Ct"}},
        {"CrystalOsc", {"Crystal"}},
        // output matching: type 1 on the transmitter's network, type 2 on the transceiver's
        {"QorTxAntenna", {"L31", "L32", "C31", "C32"}},
        {"QorTxRxAntenna", {"L31", "L32", "L33", "L34", "C31", "C32", "C33", "C34", "C35", "C36"}},
        {"Qor TxRxZR414", {}},
        {"AnLockDetect", {"R20", "R21", "C20"}},
        {"AnLockDetectOD", {"R20", "R21", "C20"}},
        {"DigLockDetect", {}},
        {"Link01",
         {"Tx Data", "TxFilter", "RxFilter", "TxAntGain", "RxAntGain", "Receiver Mode",
          "Receiver Sensitivity", "TxAntHeight", "RxAntHeight", "Distance", "Ext PA", "ExtPA_gain", "Ext LNA",
          "ExtLNA_gain", "ExtLNA_NF"}},
        {"Link02", {}},
        {"PacketFormat", {"Preamble", "Sync Word", "Payload", "CRC"}},
        {"PC_TxRx", {"Tx", "Idle / Rx", "Sleep Time"}},
        {"PC_TxRx_D", {"Tx", "Idle / Rx", "Sleep Time", "Deep Sleep"}},
        {"PC_RxTxRx", {"Idle / Rx", "Tx", "RxA", "Sleep Time"}},
        {"PC_RxTxRx_D", {"Idle / Rx", "Tx", "RxA", "Sleep Time", "Deep Sleep"}},
        {"PC_Tx", {"Tx", "Sleep Time"}},
        {"PC_Tx_D", {"Tx", "Sleep Time", "Deep Sleep"}},
        {"PC_Rx", {"Idle / Rx", "Sleep Time"}},
        {"PC_Rx_D", {"Idle / Rx", "Sleep Time", "Deep Sleep"}},
        {"SA_CondPower", {}},
        {"SA_FieldStrength", {}},
    };
    // The count equals the number of map entries, and each entry is found by name below. Together
    // these mean the circuit library holds exactly these cells and no extras.
    EXPECT_EQ(circuits->Count(), static_cast<int>(circuitCells.size()));
    for (const auto& [name, keys] : circuitCells) {
        SCOPED_TRACE(name);
        auto cell = Copy(*circuits, name);
        // An ASSERT inside the loop ends the test at the first missing cell. SCOPED_TRACE has
        // already put the cell's name into the message.
        ASSERT_EQ(cell->name, name);
        // A null from ShowComponent means the cell has no component with that designator text. An
        // empty key list only checks that the cell exists.
        for (const std::string& key : keys) EXPECT_NE(cell->ShowComponent(key, 2), nullptr) << key;
    }
    EXPECT_EQ(chips->Count(), 13);
    for (const char* name : kChipNames) {
        auto cell = Copy(*chips, name);
        EXPECT_EQ(cell->name, name);
        // The VCO object shows the inductor of the on-chip VCO's tank.
        bool lext = std::string(name) == "ZR412" || std::string(name) == "ZR412-N";
        // The comparison checks both ways. Lext must be present on ZR412 and ZR412-N, and absent
        // from the other eleven chips.
        EXPECT_EQ(cell->ShowComponent("Lext", 2) != nullptr, lext) << name;
    }
}

TEST_F(BuiltLibraries, TerminalsOnTheGridWhereTheLayoutLooksForThem) {
    const std::map<std::string, std::vector<int>> circuitTerminals = {
        {"CPP_3C", {1, 11}},   {"Amplified_P2C", {1, 11}}, {"Integ_ZR414", {1, 11}}, {"VCO", {1, 2}},
        {"CrystalOsc", {1}},   {"QorTxAntenna", {1}},      {"QorTxRxAntenna", {1}},  {"Qor TxRxZR414", {1}},
        {"AnLockDetect", {1}}, {"AnLockDetectOD", {1}},    {"DigLockDetect", {1}},
    };
    // Each listed terminal id must be found. Then every terminal in the cell, listed or not, must
    // sit on the 25-unit grid.
    auto check = [](const YASubSchematic& cell, const std::vector<int>& ids) {
        for (int id : ids) {
            Point p;
            EXPECT_TRUE(cell.FindTerminalPosition(id, p)) << cell.name << " terminal " << id;
        }
        for (DrawObject* c = cell.children.head; c; c = c->next) {
            if (c->GetTypeCode() != DrawTypeCode::SchTerminal) continue;
            const Point p = static_cast<YASchTerminal*>(c)->position;
            // C++ remainders keep the sign of the dividend, so a negative coordinate such as -75
            // gives -75 % 25 == 0 and passes. A value such as -80 gives -5 and fails.
            EXPECT_TRUE(p.x % 25 == 0 && p.y % 25 == 0) << cell.name << " (" << p.x << ", " << p.y << ")";
        }
    };
    for (const auto& [name, ids] : circuitTerminals) check(*Copy(*circuits, name), ids);
    for (const char* name : kChipNames) {
        // The chip with the loop filter on it joins no filter or lock detect.
        std::vector<int> ids = {1, 2, 20};
        // All chips need terminals 1, 2 and 20. Every chip except ZR414 also needs 11 and 15,
        // where the loop filter and lock detect attach in the design test below.
        if (std::string(name) != "ZR414") ids.insert(ids.end(), {11, 15});
        check(*Copy(*chips, name), ids);
    }
}

// Where a chip pin's lead ends.
bool PinEnd(const YASubSchematic& chip, const std::string& pin, Point& end) {
    // Returns the first chip-pin component whose designator text matches. The lead end is 50 units
    // from the symbol origin, in the step chosen by orientation modulo 4. For example, origin
    // (300, -200) with orientation 2 gives (250, -200). It returns false and leaves end unchanged
    // when no pin matches.
    for (DrawObject* c = chip.children.head; c; c = c->next) {
        if (c->GetTypeCode() != DrawTypeCode::SchematicComponent) continue;
        auto* cpt = static_cast<SchematicComponent*>(c);
        if (cpt->componentType != ComponentType::ChipPin || cpt->designator.text != pin) continue;
        const Point o = cpt->symbol->origin;
        const Point step[] = {{50, 0}, {0, 50}, {-50, 0}, {0, -50}};
        end = {o.x + step[cpt->symbol->orientation % 4].x, o.y + step[cpt->symbol->orientation % 4].y};
        return true;
    }
    return false;
}

// Whether a cell has a wire ending at the point.
bool WireEndsAt(const YASubSchematic& cell, Point p) {
    // Only line children count, and only an exact match with either endpoint. A wire that merely
    // passes over p is not found.
    for (DrawObject* c = cell.children.head; c; c = c->next) {
        if (c->GetTypeCode() != DrawTypeCode::Line) continue;
        auto* l = static_cast<DrawLine*>(c);
        if (l->start == p || l->end == p) return true;
    }
    return false;
}

// One design to lay out: the chip, its code and flags for the specification, the lock detect type
// and loop filter cell, and the antenna network the layout should choose.
struct DesignCase {
    const char* chip;
    int code;
    std::uint32_t designFlags;
    std::uint32_t featureFlags;
    int lockType;
    const char* filter;
    const char* antenna;
};

TEST_F(BuiltLibraries, DesignSchematicsJoinEveryCellAtItsTerminals) {
    const DesignCase cases[] = {
        {"ZR401", 4010, SchematicSpecification::kTransmitterOnly | SchematicSpecification::kSeparateVco, 0, 3,
         "CPP_3C", "QorTxAntenna"},
        {"ZR411", 4110, SchematicSpecification::kSeparateVco, 0, 2, "Amplified_P2C", "QorTxRxAntenna"},
        {"ZR414", 4140, 0, SchematicSpecification::kIntegratedLoopFilter, 3, "Integ_ZR414", "Qor TxRxZR414"},
    };
    // Each case gets a fresh sheet built on the shared libraries. Positions are read only after
    // UpdateFromSpecification and a Layout that returns 1.
    for (const DesignCase& c : cases) {
        SCOPED_TRACE(c.chip);
        QorSchematic sheet(nullptr, chips, circuits);
        SchematicSpecification spec;
        spec.chipName = c.chip;
        spec.chipCode = c.code;
        spec.designFlags = c.designFlags;
        spec.chipFeatureFlags = c.featureFlags;
        spec.lockDetectType = c.lockType;
        spec.loopFilterTypeName = c.filter;
        sheet.UpdateFromSpecification(spec);
        ASSERT_EQ(sheet.Layout(), 1);
        // The antenna network is not set in the specification, so this checks the layout's own
        // choice against the expected cell name.
        EXPECT_EQ(sheet.antenna->name, c.antenna);

        Point chipT1, chipT2, chipT20, p;
        ASSERT_TRUE(sheet.chip->FindTerminalPosition(1, chipT1));
        EXPECT_EQ(chipT1.x, 400);
        EXPECT_EQ(sheet.chip->bounds.bottom, -200);
        ASSERT_TRUE(sheet.chip->FindTerminalPosition(2, chipT2));
        ASSERT_TRUE(sheet.crystal->FindTerminalPosition(1, p));
        // The crystal's terminal 1 must coincide exactly with the chip's terminal 2, so the two
        // cells join without a wire.
        EXPECT_EQ(p, chipT2);
        // The crystal's second lead reaches the second oscillator pin.
        Point xtal2;
        ASSERT_TRUE(PinEnd(*sheet.chip, "XTAL2", xtal2));
        // The XTAL2 lead ends 100 units below chip terminal 2. The crystal cell must draw a wire
        // ending at that exact point.
        EXPECT_EQ(xtal2, (Point{chipT2.x, chipT2.y - 100}));
        EXPECT_TRUE(WireEndsAt(*sheet.crystal, xtal2));
        ASSERT_TRUE(sheet.chip->FindTerminalPosition(20, chipT20));
        ASSERT_TRUE(sheet.antenna->FindTerminalPosition(1, p));
        EXPECT_EQ(p, chipT20);
        // Only the transceiver network connects to RFIN, whose lead ends 100 units right of chip
        // terminal 20.
        if (std::string(c.antenna) == "QorTxRxAntenna") {
            // ... and the transceiver's network the RF input pin.
            Point rfin;
            ASSERT_TRUE(PinEnd(*sheet.chip, "RFIN", rfin));
            EXPECT_EQ(rfin, (Point{chipT20.x + 100, chipT20.y}));
            EXPECT_TRUE(WireEndsAt(*sheet.antenna, rfin));
        }

        // With the loop filter on the chip, the sheet draws no wires of its own and hides the
        // filter and lock detect cells. The placement checks after this do not apply, so the loop
        // moves to the next case.
        if (c.featureFlags & SchematicSpecification::kIntegratedLoopFilter) {
            EXPECT_EQ(sheet.wires.head, nullptr);
            EXPECT_FALSE(sheet.IsCellShown(QorSchematic::kLoopFilterCell));
            EXPECT_FALSE(sheet.IsCellShown(QorSchematic::kLockDetectCell));
            continue;
        }
        Point chipT11, chipT15, filterOut, vcoOut;
        ASSERT_TRUE(sheet.chip->FindTerminalPosition(11, chipT11));
        ASSERT_TRUE(sheet.loopFilter->FindTerminalPosition(1, p));
        // The loop filter input sits 50 units right of chip terminal 11. Below, the lock detect
        // sits 50 right and 100 below terminal 15, and the VCO input sits 50 right of the filter's
        // terminal 11.
        EXPECT_EQ(p, (Point{chipT11.x + 50, chipT11.y}));
        ASSERT_TRUE(sheet.chip->FindTerminalPosition(15, chipT15));
        ASSERT_TRUE(sheet.lockDetect->FindTerminalPosition(1, p));
        EXPECT_EQ(p, (Point{chipT15.x + 50, chipT15.y - 100}));
        ASSERT_TRUE(sheet.loopFilter->FindTerminalPosition(11, filterOut));
        ASSERT_TRUE(sheet.vco->FindTerminalPosition(1, p));
        EXPECT_EQ(p, (Point{filterOut.x + 50, filterOut.y}));
        ASSERT_TRUE(sheet.vco->FindTerminalPosition(2, vcoOut));
        // Dotted feedback from the VCO's output over the top to the chip, at
        // the chip's upper edge + 100.
        std::set<std::pair<int, int>> corners;
        // Only dotted lines are collected, and the set merges shared corners. The path from chipT1
        // to (400, -100), across to (vcoOut.x, -100), then down to the VCO output therefore gives
        // exactly four points. Its first leg is vertical, since chipT1.x is 400.
        for (DrawObject* w = sheet.wires.head; w; w = w->next) {
            auto* l = static_cast<DrawLine*>(w);
            if (l->penStyle != qw::PenDot) continue;
            corners.insert({l->start.x, l->start.y});
            corners.insert({l->end.x, l->end.y});
        }
        EXPECT_EQ(corners, (std::set<std::pair<int, int>>{
                               {chipT1.x, chipT1.y}, {400, -100}, {vcoOut.x, -100}, {vcoOut.x, vcoOut.y}}));
        // The whole sheet on the page.
        EXPECT_GE(sheet.bounds.left, 10);
        // The sheet's bounds must stay within these page limits on the left, right and top.
        EXPECT_LE(sheet.bounds.right, 2600);
        EXPECT_GE(sheet.bounds.top, -1900);
    }
}

} // namespace
